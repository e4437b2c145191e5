#pragma once

// The copies of a chat's staged attachments that outlive the chat. They live in a folder of the
// signed-in user's own, readable by the user alone (0700), under the application's cache
// location: never in the shared temporary folder, where another account could plant or read them.
// A copy's name is made of the draft key and the position, with only [A-Za-z0-9_-] kept of the
// key and an extension kept only when it is [a-z0-9]{1,8}, so no key or file name can reach out of
// the folder. Deleting removes only files directly inside that folder.

#include "chat/composer/ChatPendingAttachment.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::chat {

class ChatDraftAttachmentFiles {
public:
  // `root`: the folder the per-user folders go in; empty: the profile's cache folder.
  explicit ChatDraftAttachmentFiles(QString root = {});

  // The user's folder, created (0700) when missing; empty with `error` set when it cannot be.
  QString folderFor(const QString& userId, QString* error = nullptr) const;
  // The copy's file name for the attachment at `index` under the draft key.
  static QString copyName(const QString& attachmentKey, int index, const QString& fileName);
  // Writes the copies (replacing older ones) and gives the stored list; stops at the first error
  // (`error` set) and gives what was written until then.
  nlohmann::json write(const QString& folder, const QString& attachmentKey,
                       const QList<ChatPendingAttachment>& attachments, QString* error) const;
  // Deletes the copies a stored list names that lie directly inside `folder`; others are left.
  static int removeListed(const QString& folder, const nlohmann::json& list);
  // True when `path` names a file directly inside `folder` (links of the path resolved).
  static bool isInside(const QString& folder, const QString& path);

private:
  QString root_;
};

} // namespace yorb::chat
