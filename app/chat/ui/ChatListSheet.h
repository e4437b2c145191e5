#pragma once

// The parts of the chat menu's list sheets (members, invitations, the delegate picker): a content
// widget that rebuilds its list when what it follows changes, the row pieces they share, and the
// bottom sheet that holds one at most a fraction of the window tall.

#include "core/async/Task.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QTimer>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace yorb::core {
class ElidedLabel;
class LetterAvatar;
class ModalRoute;
} // namespace yorb::core

namespace yorb::chat::sheet {

inline constexpr int kSide = 16;
inline constexpr int kAvatar = 40;

// A small rounded label: a role next to a member's name, the all-muted state in a header.
class Pill : public QWidget {
public:
  Pill(QString text, bool warning, QWidget* parent);
  const QString& text() const { return text_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

private:
  QString text_;
  bool warning_;
};

// A sheet's content; what it follows schedules one rebuild per event-loop turn.
class FollowingSheet : public QWidget {
public:
  explicit FollowingSheet(core::ModalRoute* route);
  // The height the content wants: the chrome plus every row.
  int wantedHeight();
  std::function<void()> onHeightChange;

protected:
  void scheduleRebuild() { rebuild_.start(); }
  virtual void rebuildNow() = 0;
  void follow(QPropertyNotifier notifier) { notifiers_.push_back(std::move(notifier)); }
  void heightChanged() {
    if (onHeightChange) onHeightChange();
  }
  // Adds the search field (a change rebuilds, Return rebuilds at once and leaves the field), the
  // scrolled list and its empty text to `column`, named "<prefix>Search", "<prefix>List",
  // "<prefix>Scroll" and "<prefix>Empty".
  void addSearchableList(QVBoxLayout* column, const QString& prefix, QStringView emptyKey);

  QPointer<core::ModalRoute> route_;
  QScrollArea* scroll_ = nullptr;
  QLineEdit* search_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* empty_ = nullptr;

private:
  QTimer rebuild_;
  std::vector<QPropertyNotifier> notifiers_;
};

Pill* smallPill(const QString& text, bool warning, QWidget* parent);
// 40 x 40: the picture at `url`, else the initial of `name` on the colour of `colorKey`.
core::LetterAvatar* avatarFor(const QString& name, const QString& colorKey, const QString& url,
                              QWidget* parent);
core::ElidedLabel* titleLabel(const QString& text, QWidget* parent);
core::ElidedLabel* subtitleLabel(const QString& text, QWidget* parent);
// Filled, rounded, no border line, a search icon at the start.
QLineEdit* searchField(const QString& name, QWidget* parent);
// The centred text of an empty list, 24 above and below.
QLabel* emptyText(QStringView key, const QString& name, QWidget* parent);
QScrollArea* listScroll(QWidget* list, const QString& name, QWidget* parent);
// Empties a list layout, rows and spacers alike.
void clearRows(QLayout* rows);
// Adds a row to a list layout and shows it at once, so the sheet's height counts it.
void addRow(QBoxLayout* rows, QWidget* row);

// Opens `make`'s content as a bottom sheet at most `maxWidth` wide and `fraction` of the window
// tall; completes with the route's result when it has closed.
core::Task<std::optional<std::any>>
runSheet(const QWidget* context, int maxWidth, qreal fraction, QString name,
         std::function<FollowingSheet*(core::ModalRoute*)> make);

} // namespace yorb::chat::sheet
