#pragma once

// The composer's text field: a multi-line field without a border that mirrors the chat's composer
// value and focus, grows with its lines up to 120 logical pixels and scrolls beyond, and lets the
// composer's key handler see every key before it does.

#include <QPlainTextEdit>

namespace yorb::chat {

class ChatController;

class ComposerTextField : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit ComposerTextField(ChatController& controller, QWidget* parent = nullptr);
  ~ComposerTextField() override;

  static constexpr int kMaxHeight = 120;
  // The text size follows the chat font scale.
  void setFontScale(double scale);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // While another editor (the expanded composer) edits this field's document, that editor keeps
  // the composer's value; this field neither reads nor writes it and lays its text out anew when
  // it takes over again.
  void setSuspended(bool suspended);
  bool isSuspended() const { return suspended_; }

Q_SIGNALS:
  // Sent while the field and its document still exist, before they go.
  void retiring();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

private:
  void pullValue();
  void pushValue();
  void restyle();
  void refitHeight();
  bool overflowing() const;
  qreal linesHeight() const;

  ChatController& c_;
  double scale_ = 1.0;
  bool syncing_ = false;
  bool suspended_ = false;
};

} // namespace yorb::chat
