#pragma once

// The attachment part of the chat: its menu and the staging of files.

namespace yorb::chat {

class ChatController;

class ChatAttachmentDelegate {
public:
  explicit ChatAttachmentDelegate(ChatController& controller) : c_(controller) {}

  void closeAttachmentMenu();

private:
  ChatController& c_;
};

} // namespace yorb::chat
