#pragma once

// The group QR card and the personal QR card: pages of their own with a title bar that load a
// code, draw the QR of its share link in a white box and save that box as a PNG file; the group
// card also shows the code and copies the link. Each card owns its QrCardState, so whatever still
// runs when the page closes ends with it.

#include "contacts/QrCardState.h"

#include <QProperty>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace yorb::core {
class PageAppBar;
class QrCodeView;
} // namespace yorb::core

namespace yorb::contacts {

class QrCardPage : public QWidget {
  Q_OBJECT
public:
  ~QrCardPage() override;

  QrCardState& state() const { return *state_; }
  core::PageAppBar* appBar() const { return bar_; }
  // The captured area: the white box around the code.
  QWidget* qrBox() const { return box_; }
  core::QrCodeView* qrCode() const { return qr_; }
  QPushButton* downloadButton() const { return download_; }
  QPushButton* copyButton() const { return copy_; }
  QPushButton* retryButton() const { return retry_; }
  QWidget* progress() const { return progress_; }
  QWidget* failure() const { return failed_; }
  QWidget* content() const { return content_; }
  QString codeText() const;

  // The QR box rendered at the ratio held to 1..4, as PNG; none when the box is not laid out.
  std::optional<QByteArray> captureImage(std::optional<qreal> ratio = std::nullopt) const;

protected:
  QrCardPage(QrCardState::Kind kind, QrCardState::Environment environment, QString sessionId,
             QString groupName, QWidget* parent);

private:
  void refresh();

  QrCardState* state_ = nullptr;
  core::PageAppBar* bar_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* failed_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* box_ = nullptr;
  core::QrCodeView* qr_ = nullptr;
  QLabel* code_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* download_ = nullptr;
  QWidget* downloadBusy_ = nullptr;
  QPushButton* retry_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

// The group's invitation code, opened from the group chat's menu.
class GroupQrCard : public QrCardPage {
  Q_OBJECT
public:
  GroupQrCard(QString sessionId, QString groupName, QrCardState::Environment environment,
              QWidget* parent = nullptr);
};

// The signed-in user's own friend code.
class MyQrCard : public QrCardPage {
  Q_OBJECT
public:
  explicit MyQrCard(QrCardState::Environment environment, QWidget* parent = nullptr);
};

} // namespace yorb::contacts
