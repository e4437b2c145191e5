#pragma once

// What the composer knows of the keyboard and the window below it: the fixed keyboard
// configuration, the source of the on-screen keyboard's height and the view whose bottom inset
// the chat keeps free.

#include <QtGlobal>

#include <functional>

namespace yorb::chat {

enum class ChatKeyboardPlatformKind { desktop, mobile };

struct ComposerKeyboardConfig {
  ChatKeyboardPlatformKind platform = ChatKeyboardPlatformKind::desktop;
  qint64 insetHoldMs = 300;      // the inset stays while a send takes the focus away
  qint64 focusRevealDelayMs = 0; // positive: the inset stays after focus without a keyboard yet
  bool refocusAfterSend = true;
};

// Reports the on-screen keyboard's height in logical pixels. A desktop has none and reports
// nothing.
class KeyboardHeightSource {
public:
  using Unsubscribe = std::function<void()>;
  virtual ~KeyboardHeightSource() = default;
  virtual Unsubscribe subscribe(std::function<void(double)> onHeight) = 0;
  // The desktop's source: it never reports.
  static KeyboardHeightSource& desktop();
};

// A window view as the composer measures it.
class ChatInsetView {
public:
  virtual ~ChatInsetView() = default;
  // The bottom view inset in logical pixels (the physical inset over the device pixel ratio).
  virtual double bottomViewInset() const = 0;
};

} // namespace yorb::chat
