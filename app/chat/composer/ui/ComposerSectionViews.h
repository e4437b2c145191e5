#pragma once

// The reactive sections above the composer's input row: the visible-to picker and indicator, the
// queue edit hint, the revoked re-edit hint and the reply preview. Each is hidden (takes no space)
// unless its condition holds and follows the values it reads. ChatComposerDropHint covers the
// chat body while files are dragged over the window.

#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace yorb::core {
class ElidedLabel;
class IconView;
} // namespace yorb::core

namespace yorb::chat {

class ChatController;

// The chat font scale: the registered ChatFontSizeService's, else 1.
double composerFontScale();

// The frame all hint bars share: full width, the surface colour, a faint top border, padding 16 by
// 8, one row centred vertically.
class ComposerHintBar : public QWidget {
  Q_OBJECT
public:
  explicit ComposerHintBar(ChatController& controller, QWidget* parent = nullptr);
  virtual void refresh() = 0;

protected:
  void paintEvent(QPaintEvent*) override;
  QHBoxLayout* row() const { return row_; }
  ChatController& c_;
  std::vector<QPropertyNotifier> notifiers_;

private:
  QHBoxLayout* row_;
};

class ComposerReplyPreview : public ComposerHintBar {
  Q_OBJECT
public:
  explicit ComposerReplyPreview(ChatController& controller, QWidget* parent = nullptr);
  void refresh() override;

private:
  core::ElidedLabel* title_;
  core::ElidedLabel* preview_;
};

class ComposerRevokedHint : public ComposerHintBar {
  Q_OBJECT
public:
  explicit ComposerRevokedHint(ChatController& controller, QWidget* parent = nullptr);
  void refresh() override;

private:
  QLabel* text_;
  QLabel* reedit_;
};

class ComposerQueueEditHint : public ComposerHintBar {
  Q_OBJECT
public:
  explicit ComposerQueueEditHint(ChatController& controller, QWidget* parent = nullptr);
  void refresh() override;

private:
  QLabel* text_;
};

class ComposerVisibleToIndicator : public ComposerHintBar {
  Q_OBJECT
public:
  explicit ComposerVisibleToIndicator(ChatController& controller, QWidget* parent = nullptr);
  void refresh() override;
  QString shownText() const;

private:
  core::ElidedLabel* text_;
};

// The picker of the members a group message is visible to.
class ComposerVisibleToPicker : public QWidget {
  Q_OBJECT
public:
  explicit ComposerVisibleToPicker(ChatController& controller, QWidget* parent = nullptr);
  void refresh();
  // The member ids of the rows, in order.
  QStringList rowIds() const { return rowIds_; }
  // Taps the row of a member (as a pointer would).
  void tapRow(int index);

protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

private:
  void rebuildRows();
  void fitHeight();

  ChatController& c_;
  std::vector<QPropertyNotifier> notifiers_;
  QLabel* title_;
  QLabel* countPill_;
  QWidget* list_;
  QVBoxLayout* rows_;
  QScrollArea* scroll_;
  QStringList rowIds_;
  int rowHeight_ = 48;
};

class ChatComposerDropHint : public QWidget {
  Q_OBJECT
public:
  explicit ChatComposerDropHint(ChatController& controller, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refresh();

  ChatController& c_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::chat
