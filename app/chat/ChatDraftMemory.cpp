#include "chat/ChatDraftMemory.h"

namespace yorb::chat {

ChatDraftMemory& ChatDraftMemory::instance() {
  static ChatDraftMemory* memory = new ChatDraftMemory; // lives for the process
  return *memory;
}

void ChatDraftMemory::resetForTesting() {
  instance() = ChatDraftMemory();
}

} // namespace yorb::chat
