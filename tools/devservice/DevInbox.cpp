/*
 * Numbers what is delivered to each user and keeps it in a list per user that is read back in
 * pages. nextSeq has to come first, since keep stores the payload's own inbox_seq and pageAfter
 * selects by it. Entries are only ever appended, so pages follow the order of the keep calls.
 */
#include "DevInbox.h"

#include "DevState.h"

namespace yorb::devservice {

qint64 DevInbox::nextSeq(DevState& state, const QString& userId) {
  auto it = seqs_.find(userId);
  if (it == seqs_.end()) {
    const DevAccount* account = state.findById(userId);
    // With a seeded 7 the first number handed out is 8.
    it = seqs_.insert(userId, account ? account->latestInboxSeq : 0);
  }
  state.noteInboxSeq(userId, ++it.value());
  return it.value();
}

void DevInbox::keep(const QString& userId, const QString& cmd, const Json& payload) {
  if (onKept) onKept(userId, cmd, payload);
  std::vector<Json>& entries = entries_[userId];
  Json entry = payload;
  if (cmd == u"push_edit") {
    entry["sync_event"] = "edit";
  } else if (cmd == u"push_revoke") {
    // The revoked message as the user got it, when the inbox still has it.
    const QString msgId = jsonText(payload, "msg_id");
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (jsonText(*it, "msg_id") != msgId || it->contains("is_revoked")) continue;
      entry = *it;
      entry.erase("sync_event");
      // The payload's fields win, so the copy carries the revoke's inbox_seq, not the message's
      // old one.
      for (const auto& [key, value] : payload.items())
        entry[key] = value;
      break;
    }
    entry["is_revoked"] = true;
  }
  entries.push_back(std::move(entry));
}

DevInboxPage DevInbox::pageAfter(const QString& userId, qint64 since) const {
  DevInboxPage page;
  const auto found = entries_.constFind(userId);
  if (found == entries_.constEnd()) return page;
  const std::size_t limit = std::size_t(qMax(1, pageSize));
  for (const Json& entry : *found) {
    if (entry.value("inbox_seq", qint64(0)) <= since) continue;
    // One more match beyond a full page proves there is more: with size 2, since 3 and entries 4,
    // 5, 6, the page holds 4 and 5.
    if (page.messages.size() == limit) {
      page.hasMore = true;
      break;
    }
    page.messages.push_back(entry);
  }
  return page;
}

} // namespace yorb::devservice
