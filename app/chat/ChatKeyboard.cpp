/*
 * Gives the desktop one shared keyboard height source whose subscribe drops the callback and
 * returns a do-nothing, still callable unsubscribe.
 */
#include "chat/ChatKeyboard.h"

namespace yorb::chat {

namespace {

class DesktopKeyboardHeightSource final : public KeyboardHeightSource {
public:
  Unsubscribe subscribe(std::function<void(double)>) override {
    return [] {};
  }
};

} // namespace

KeyboardHeightSource& KeyboardHeightSource::desktop() {
  static DesktopKeyboardHeightSource source;
  return source;
}

} // namespace yorb::chat
