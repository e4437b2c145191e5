#pragma once

// ExpandedComposer: the large editor for long messages, opened from the inline composer's expand
// button. It edits the inline field's own text document (nothing is copied in or out), shows the
// mention suggestions, and sends with its button or Control/Meta+Enter (keypad Enter too), then
// closes; plain Enter makes a new line. On windows at least 700 wide it is a card of at most 720
// by 80 % of the height over the dimmed chat; on narrower ones it fills the page.

#include "core/async/Task.h"
#include "core/ui/DialogParts.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

namespace yorb::core {
class ModalRoute;
}

namespace yorb::chat {

class ChatController;
class ComposerFocusNode;
class ComposerTextField;
class ExpandedComposer;

// Wide (the card) from 700 logical pixels of window width.
bool isExpandedComposerWide(int windowWidth);

// The editor's field: the inline field's document under a focus node of its own.
class ExpandedComposerField : public QPlainTextEdit {
  Q_OBJECT
public:
  ExpandedComposerField(ChatController& controller, ExpandedComposer& owner, QWidget* parent);

  void setFontScale(double scale);
  // Edits `document` (another field's, or a fresh one for none) from now on.
  void adoptDocument(QTextDocument* document);
  void pushValue();
  void pullValue();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void restyle();

  ChatController& c_;
  ExpandedComposer& owner_;
  double scale_ = 1.0;
  bool syncing_ = false;
};

class ExpandedSendButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit ExpandedSendButton(QWidget* parent = nullptr);
  void setUploading(bool uploading);
  bool isUploading() const { return uploading_; }
  QSize sizeHint() const override { return {40, 40}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  bool uploading_ = false;
  qreal angle_ = 0;
};

class ExpandedComposer : public QWidget, public core::WindowFitting {
  Q_OBJECT
public:
  ExpandedComposer(ChatController& controller, ComposerTextField* inlineField, double scale,
                   core::ModalRoute* route);
  ~ExpandedComposer() override;

  ExpandedComposerField* field() const { return field_; }
  ExpandedSendButton* sendButton() const { return send_; }
  QAbstractButton* collapseButton() const { return collapse_; }
  ComposerFocusNode* focusNode() const { return focus_; }
  bool isWide() const { return wide_; }

  // Sends through the chat's submit; closes only when something went.
  void submitAndClose();
  void close();

  void fitWindow(QSize window) override;
  QSize sizeHint() const override { return size_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void refreshControls();

  ChatController& c_;
  QPointer<ChatController> alive_;
  QPointer<ComposerTextField> inline_;
  core::ModalRoute* route_;
  ComposerFocusNode* focus_;
  ExpandedComposerField* field_;
  ExpandedSendButton* send_;
  QAbstractButton* collapse_;
  QSize size_{720, 560};
  bool wide_ = true;
  std::vector<QPropertyNotifier> notifiers_;
};

// Opens the expanded composer over the chat page unless it is open already; completes when it
// has closed.
core::Task<void> openExpandedComposer(ChatController& controller, ComposerTextField* inlineField,
                                      double scale);

} // namespace yorb::chat
