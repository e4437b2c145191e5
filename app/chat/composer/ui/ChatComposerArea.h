#pragma once

// ChatComposerArea: the bottom of the chat page. From top to bottom the reactive sections
// (visible-to picker and indicator, queue edit hint, revoked re-edit hint, reply preview), the
// agent toolbar row's host, and the input area: the staged attachment strip's slot, the input row
// (attachment toggle, text field with its expand button, send button) and the attachment menu
// panel. While messages are multi-selected the whole area is the forward bar instead.

#include "chat/composer/ComposerRules.h"

#include <QAbstractButton>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;
class QVBoxLayout;

namespace yorb::chat {

class ChatAttachmentMenuPanel;
class ChatController;
class ChatForwardBar;
class ComposerTextField;
class ComposerVisibleToPicker;

// The send button: a 40 by 40 circle in the accent colour with a white send icon; disabled, the
// disabled fill; while an upload runs, a progress ring.
class ComposerSendButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit ComposerSendButton(QWidget* parent = nullptr);
  void setUploading(bool uploading);
  bool isUploading() const { return uploading_; }
  QSize sizeHint() const override { return {40, 42}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  bool uploading_ = false;
  QVariantAnimation* spin_;
};

// The attachment toggle: a 28 pixel icon, or a progress ring while an upload runs.
class ComposerAttachToggle : public QAbstractButton {
  Q_OBJECT
public:
  explicit ComposerAttachToggle(QWidget* parent = nullptr);
  void setUploading(bool uploading);
  void setOpen(bool open);
  QSize sizeHint() const override { return {40, 42}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  bool uploading_ = false;
  bool open_ = false;
  QVariantAnimation* spin_;
};

// The expand button at the field's top right corner.
class ComposerExpandButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit ComposerExpandButton(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {24, 24}; }

protected:
  void paintEvent(QPaintEvent*) override;
};

class ChatComposerArea : public QWidget {
  Q_OBJECT
public:
  // `dismissFocus` is what a tap outside the field calls (the page's dismissComposerFocus).
  ChatComposerArea(ChatController& controller, std::function<void()> dismissFocus,
                   QWidget* parent = nullptr);
  ~ChatComposerArea() override;

  ComposerTextField* textField() const { return field_; }
  ComposerSendButton* sendButton() const { return send_; }
  ComposerAttachToggle* attachToggle() const { return toggle_; }
  ComposerExpandButton* expandButton() const { return expand_; }
  ChatAttachmentMenuPanel* menuPanel() const { return menu_; }
  ChatForwardBar* forwardBar() const { return forward_; }
  ComposerVisibleToPicker* visibleToPicker() const { return picker_; }
  QWidget* inputArea() const { return inputArea_; }
  // The host of the agent toolbar row (key "chat_agent_toolbar_container"); its content comes
  // from the toolbar, which shows the row by giving it a child.
  QWidget* toolbarHost() const { return toolbarHost_; }
  // The slot of the staged attachment strip, above the input row.
  QWidget* stagedStripSlot() const { return stripSlot_; }
  // Ends the menu panel's size animation at once.
  void finishMenuAnimation();
  ComposerInsets insets() const { return insets_; }

protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refreshMode();
  void refreshControls();
  void refreshMenu();
  void refreshInsets();
  void placeExpandButton();
  void animateMenu(bool open);
  void chooseSource(bool video);

  ChatController& c_;
  std::function<void()> dismissFocus_;
  QWidget* column_;
  QWidget* toolbarHost_;
  QWidget* inputArea_;
  QVBoxLayout* inputColumn_;
  QWidget* stripSlot_;
  QWidget* fieldStack_;
  ComposerTextField* field_;
  ComposerExpandButton* expand_;
  ComposerAttachToggle* toggle_;
  ComposerSendButton* send_;
  QWidget* menuClip_;
  ChatAttachmentMenuPanel* menu_;
  QVariantAnimation* menuAnimation_;
  ChatForwardBar* forward_;
  ComposerVisibleToPicker* picker_;
  ComposerInsets insets_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::chat
