#pragma once

// The attachment part of the chat: its menu and the staging of files.

#include <functional>

namespace yorb::chat {

class ChatController;

class ChatAttachmentDelegate {
public:
  explicit ChatAttachmentDelegate(ChatController& controller) : c_(controller) {}

  void closeAttachmentMenu();
  // The may-attach check that every pick, paste and drop runs first; `uploading` and
  // `checkCanSpeak` are the send rules' upload flag and speaking check.
  bool canStartAttach(bool uploading, const std::function<bool()>& checkCanSpeak);

private:
  ChatController& c_;
};

} // namespace yorb::chat
