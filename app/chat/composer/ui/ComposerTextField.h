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

  static constexpr int kMaxHeight = 120;
  // The text size follows the chat font scale.
  void setFontScale(double scale);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void keyPressEvent(QKeyEvent* event) override;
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
};

} // namespace yorb::chat
