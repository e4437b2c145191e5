#pragma once

// The rules of a send that need no chat: the one-send-per-1.2-seconds rule, the length limit of a
// text and the audit mark of the extra map, and what the upload of staged attachments is given.

#include "chat/MessageForwardRules.h"
#include "chat/composer/ChatPendingAttachment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::chat {

// A text send waits this long after the previous one (strictly less is refused).
inline constexpr qint64 kSendIntervalMicros = 1200000;
// A text may have this many Unicode code points (an emoji counts once).
inline constexpr qsizetype kMaxSendCodePoints = 100000;

// "发送过于频繁，请稍后再试" when the text is not empty and the last text send was less than
// 1.2 s before `nowMicros`; none otherwise (also when the clock now reads before the last send).
std::optional<QString> sendRateLimitText(const QString& text, std::optional<qint64> lastSendMicros,
                                         qint64 nowMicros);

// What the upload of staged attachments sends with them.
struct ChatAttachmentSend {
  QList<ChatPendingAttachment> attachments;
  QString wireText; // the caption, mentions encoded; empty without text
  std::optional<nlohmann::json> mentionPayload;
  std::optional<QString> replyId;
  std::optional<QStringList> visibleTo;
  bool audit = false;
};

} // namespace yorb::chat
