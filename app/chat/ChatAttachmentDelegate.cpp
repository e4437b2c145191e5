#include "chat/ChatAttachmentDelegate.h"

#include "chat/ChatController.h"

namespace yorb::chat {

void ChatAttachmentDelegate::closeAttachmentMenu() {
  if (c_.attachmentMenuOpen()) c_.setAttachmentMenuOpen(false);
}

} // namespace yorb::chat
