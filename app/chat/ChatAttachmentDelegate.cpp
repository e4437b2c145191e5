#include "chat/ChatAttachmentDelegate.h"

#include "chat/ChatController.h"
#include "chat/composer/AttachmentRules.h"

namespace yorb::chat {

void ChatAttachmentDelegate::closeAttachmentMenu() {
  if (c_.attachmentMenuOpen()) c_.setAttachmentMenuOpen(false);
}

bool ChatAttachmentDelegate::canStartAttach(bool uploading,
                                            const std::function<bool()>& checkCanSpeak) {
  AttachCheck check;
  check.sessionId = c_.sessionId();
  check.uploading = uploading;
  check.checkCanSpeak = checkCanSpeak;
  check.closeAttachmentMenu = [this] { closeAttachmentMenu(); };
  return chat::canStartAttach(check);
}

} // namespace yorb::chat
