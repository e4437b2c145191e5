// The keyboard half of the composer part: text inserted at the caret, and the inset and the focus
// around a send from the keyboard, so that the input area neither jumps nor loses the focus while
// the sent text leaves the field.
#include "chat/ChatComposerDelegate.h"

#include "chat/ChatController.h"
#include "chat/composer/ComposerRules.h"
#include "core/text/TextTrim.h"

namespace yorb::chat {

void ChatComposerDelegate::insertText(const QString& text) {
  runAfterComposition([text](const TextEditingValue& value) { return insertTextEdit(value, text); },
                      true);
}

void ChatComposerDelegate::sendFromKeyboard(const std::function<bool()>& send) {
  holdInsetForSend();
  if (send && send()) refocusAfterSend();
}

} // namespace yorb::chat
