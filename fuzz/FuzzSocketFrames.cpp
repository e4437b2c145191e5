// Socket frames as the inbound router decodes them ({cmd, seq, payload} JSON text), their payload
// maps and the inbox sequence keys read from them. A frame that decodes writes out to text that
// decodes to the same frame; a payload coerced to a map stays that map when coerced again; a
// sequence key is never past the largest plausible one, and taking it from a message leaves no
// implausible key behind.
#include "FuzzSupport.h"

#include "core/json/JsonReaders.h"
#include "im/connection/InboxSeqRange.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace yorb::fuzz {

namespace {

using Json = nlohmann::json;

void checkSeq(const Json& message) {
  const qint64 read = im::inboxSeqOrZero(json::field(message, "inbox_seq"), u"fuzz");
  YORB_FUZZ_CHECK(read <= im::kMaxInboxSeq, "a sequence key is never past the largest one");
  Json taken = message;
  const qint64 seq = im::takeInboxSeq(taken, u"fuzz");
  YORB_FUZZ_CHECK(seq == (message.is_object() ? read : 0),
                  "taking a message's sequence key reads the key");
  YORB_FUZZ_CHECK(json::toIntOrZero(json::field(taken, "inbox_seq")) <= im::kMaxInboxSeq,
                  "no implausible sequence key stays in a message");
  Json again = taken;
  YORB_FUZZ_CHECK(im::takeInboxSeq(again, u"fuzz") == seq && again == taken,
                  "taking a sequence key twice changes nothing more");
}

} // namespace

void socketFrames(const std::uint8_t* data, std::size_t size) {
  const std::string utf8 = inputText(data, size).toStdString();
  if (!json::jsonNestingWithin(utf8)) return; // refused before decoding, as the router does
  const Json frame = Json::parse(utf8, nullptr, false);
  if (frame.is_discarded()) return;
  const std::string written = frame.dump(-1, ' ', false, Json::error_handler_t::replace);
  YORB_FUZZ_CHECK(json::jsonNestingWithin(written), "a frame's text nests as its source did");
  const Json reread = Json::parse(written, nullptr, false);
  YORB_FUZZ_CHECK(!reread.is_discarded() &&
                      reread.dump(-1, ' ', false, Json::error_handler_t::replace) == written,
                  "a frame written out decodes to the same frame", QString::fromStdString(written));
  if (!frame.is_object()) return;
  (void)json::textForm(json::field(frame, "cmd"));
  (void)json::tryParseIntValue(json::field(frame, "seq"));
  const Json& payload = json::field(frame, "payload");
  const Json map = json::coercePayloadMap(payload);
  YORB_FUZZ_CHECK(map.is_object(), "a coerced payload is a map");
  YORB_FUZZ_CHECK(json::coercePayloadMap(map) == map, "a coerced payload stays as it is");
  checkSeq(map);
  for (const char* list : {"messages", "items", "list"}) {
    const Json& messages = json::field(map, list);
    if (!messages.is_array()) continue;
    for (const Json& message : messages)
      checkSeq(message);
  }
}

} // namespace yorb::fuzz
