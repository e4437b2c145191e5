// One reply body of the conversation pages. A body reads the same twice; a refused one names the
// integer field that failed; a page read is written back as the service sends it and reads back
// to the same conversations, flag and cursor.
#include "FuzzSupport.h"

#include "conversations/ConversationPage.h"
#include "core/text/TextTrim.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace yorb::fuzz {

namespace {

using Json = nlohmann::json;
using conversations::Conversation;
using conversations::ConversationPage;

Json optionalJson(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json();
}

// The flat form of an entry; its times in milliseconds, as a fresh reply carries them.
Json written(const Conversation& c) {
  return Json{{"group_key", c.groupKey.toStdString()},
              {"conversation_type", optionalJson(c.conversationType)},
              {"latest_session_id", c.latestSessionId.toStdString()},
              {"title", optionalJson(c.title)},
              {"peer_id", optionalJson(c.peerId)},
              {"peer_type", c.peerType},
              {"peer_nickname", optionalJson(c.peerNickname)},
              {"peer_username", optionalJson(c.peerUsername)},
              {"session_type", c.sessionType},
              {"is_visitor", c.isVisitor},
              {"last_msg", optionalJson(c.lastMessage)},
              {"last_msg_time", c.lastMessageTime},
              {"unread", c.unread},
              {"badge_unread", c.badgeUnread},
              {"updated_at", c.updatedAt},
              {"latest_active_at", c.latestActiveAt},
              {"is_pinned", c.isPinned},
              {"pinned_at", c.pinnedAt},
              {"is_muted", c.isMuted},
              {"thread_count", c.threadCount}};
}

// A time is read as milliseconds once scaled; a scaled time below 10^11 reads as seconds again.
Conversation rereadTimes(Conversation c) {
  for (qint64* time : {&c.lastMessageTime, &c.updatedAt, &c.latestActiveAt, &c.pinnedAt})
    *time = Conversation::normalizeTime(*time);
  return c;
}

bool isTime(qint64 value) {
  return value == 0 || value >= 1000;
}

void checkPage(const ConversationPage& page) {
  YORB_FUZZ_CHECK(page.statusCode == 200, "a read page is a 200");
  // A body without a data object and its list reads as an unsuccessful page with nothing in it.
  if (!page.success) {
    YORB_FUZZ_CHECK(page.items.isEmpty() && !page.hasMore && page.nextCursor.isEmpty(),
                    "an unsuccessful page is empty");
    return;
  }
  Json list = Json::array();
  for (const Conversation& c : page.items) {
    YORB_FUZZ_CHECK(!text::isBlank(c.groupKey) && !text::isBlank(c.latestSessionId),
                    "a kept conversation has a group key and a latest session", c.groupKey);
    YORB_FUZZ_CHECK(isTime(c.lastMessageTime) && isTime(c.updatedAt) && isTime(c.latestActiveAt) &&
                        isTime(c.pinnedAt),
                    "a read time is none or in milliseconds", c.groupKey);
    const im::SessionModel model = c.toSessionModel();
    YORB_FUZZ_CHECK(model.lastMessageTime >= 0, "a session's last message time is not negative");
    list.push_back(written(c));
  }
  const Json body{{"data",
                   {{"list", list},
                    {"has_more", page.hasMore},
                    {"next_cursor", page.nextCursor.toStdString()}}}};
  const json::ReadResult<ConversationPage> again = conversations::readConversationPage(body);
  YORB_FUZZ_CHECK(again.ok(), "a written page is read", again.error);
  YORB_FUZZ_CHECK(again->hasMore == page.hasMore && again->nextCursor == page.nextCursor,
                  "a written page keeps its flag and cursor", page.nextCursor);
  YORB_FUZZ_CHECK(again->items.size() == page.items.size(), "a written page keeps its entries");
  for (qsizetype i = 0; i < page.items.size(); ++i)
    YORB_FUZZ_CHECK(again->items[i] == rereadTimes(page.items[i]),
                    "a written conversation reads back the same", page.items[i].groupKey);
}

} // namespace

void conversationPages(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Json body = Json::parse(bytes, nullptr, false);
  if (body.is_discarded()) return;
  const json::ReadResult<ConversationPage> read = conversations::readConversationPage(body);
  const json::ReadResult<ConversationPage> twice = conversations::readConversationPage(body);
  YORB_FUZZ_CHECK(read.ok() == twice.ok() && read.error == twice.error,
                  "a body reads the same twice", read.error);
  if (!read.ok()) {
    YORB_FUZZ_CHECK(read.error.startsWith(u"Conversation.") &&
                        read.error.contains(u" expects integer number, got "),
                    "a refused page names the integer field and its type", read.error);
    return;
  }
  YORB_FUZZ_CHECK(read->items == twice->items && read->hasMore == twice->hasMore &&
                      read->nextCursor == twice->nextCursor,
                  "a body reads the same twice");
  checkPage(*read);
}

} // namespace yorb::fuzz
