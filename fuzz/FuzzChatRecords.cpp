// The readers of messages, sessions, presence entries and host file entries as the service, the
// socket and the store hand them over. A record that reads must read back equal from the map it
// writes, and message rows come out sorted.
#include "FuzzSupport.h"

#include "connector/remote/RemoteFileEntry.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "records/MessageModel.h"
#include "records/MessageRows.h"
#include "records/SessionActivity.h"
#include "records/SessionModel.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace yorb::fuzz {

namespace {

using Json = nlohmann::json;
using namespace yorb::im;

void checkMessage(const Json& map) {
  const auto m = MessageModel::fromMap(map);
  YORB_FUZZ_CHECK(m.ok() != !m.error.isEmpty(), "a message reads or says why not");
  (void)toMessageRow(map);
  (void)readVisibleTo(yorb::json::field(map, "visible_to"));
  const auto known = [](const QString&) { return std::optional<qint64>(1700000000000); };
  (void)MessageModel::fromStreamFrame(map, QStringLiteral("m"), QStringLiteral("s"), known);
  if (!m.ok()) return;
  const auto again = MessageModel::fromMap(Json(m->toMap()));
  // The map holds milliseconds already; reading scales a time that looks like seconds again.
  MessageModel expected = *m;
  expected.createdAt = yorb::json::normalizeEpochMillis(m->createdAt);
  YORB_FUZZ_CHECK(again.ok() && *again == expected, "a message reads back from its map",
                  QString::fromStdString(Json(m->toMap()).dump()));
}

void checkSession(const Json& map) {
  const auto s = SessionModel::fromDbRow(map);
  YORB_FUZZ_CHECK(s.ok() != !s.error.isEmpty(), "a session reads or says why not");
  (void)normalizeSessionRow(map);
  if (s.ok()) {
    SessionModel expected = *s;
    expected.isVisitor = false; // never stored
    const auto again = SessionModel::fromDbRow(Json(s->toMap()));
    YORB_FUZZ_CHECK(again.ok() && *again == expected, "a session reads back from its map");
  }
  const SessionActivity a = SessionActivity::fromMap(map);
  YORB_FUZZ_CHECK(SessionActivity::fromMap(Json(a.toMap())) == a,
                  "a presence entry reads back from its map");
}

void checkFileEntry(const Json& file) {
  const auto entry = yorb::connector::RemoteFileEntry::fromJson(file);
  YORB_FUZZ_CHECK(entry.ok() != !entry.error.isEmpty(), "a file entry reads or says why not");
  if (entry.ok())
    YORB_FUZZ_CHECK(entry->id == yorb::text::trimmed(entry->id), "a file entry's id is trimmed");
}

void checkRows(const Json& list) {
  std::vector<Json> rows(list.begin(), list.end());
  const auto sorted = sortMessageRows(rows);
  if (!sorted.ok()) return;
  YORB_FUZZ_CHECK(sorted->size() == rows.size(), "sorting keeps every row");
  for (std::size_t i = 1; i < sorted->size(); ++i) {
    const Json& a = (*sorted)[i - 1];
    const Json& b = (*sorted)[i];
    const qint64 ta = a["created_at"].get<qint64>();
    const qint64 tb = b["created_at"].get<qint64>();
    YORB_FUZZ_CHECK(ta < tb ||
                        (ta == tb && yorb::json::textForm(yorb::json::field(a, "msg_id")) <=
                                         yorb::json::textForm(yorb::json::field(b, "msg_id"))),
                    "rows are sorted by time, then id");
  }
}

} // namespace

void chatRecords(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // What the socket and the store do before they decode: deeper text is malformed.
  if (!yorb::json::jsonNestingWithin(bytes)) return;
  const Json value = Json::parse(bytes, nullptr, false);
  if (value.is_discarded()) return;
  if (value.is_array()) {
    checkRows(value);
    for (const Json& element : value) {
      checkMessage(element);
      checkFileEntry(element);
    }
    return;
  }
  checkMessage(value);
  checkSession(value);
  checkFileEntry(value);
}

} // namespace yorb::fuzz
