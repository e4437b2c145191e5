/*
 * Holds friend links, requests and blocks in memory and turns changes to them into numbered
 * events. The constructor fills the book from the accounts' seed entries. A request runs from
 * sendRequest through handle to befriend, which writes one link on each side; unfriend and block
 * take links away again. Events go through record, which numbers, stores and then pushes them.
 * Lookups hand out references and pointers into the containers, so these hold only until the next
 * change to the same container.
 */
#include "DevFriendBook.h"

#include <QDateTime>

#include <algorithm>

namespace yorb::devservice {

namespace {

// Handed out by reference for accounts without an entry, so a const lookup neither inserts an
// empty list nor returns a temporary.
const std::vector<DevFriendBook::Link> kNoLinks;
const std::vector<Json> kNoEvents;

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

QString textOf(const Json& user, const char* key) {
  return jsonText(user, key);
}

} // namespace

DevFriendBook::DevFriendBook(const DevState& state,
                             std::function<void(const QString&, const Json&)> push)
    : state_(state), push_(std::move(push)) {
  for (const DevAccount& account : state_.accounts())
    if (account.seedEntry.value("accepts_friend_requests", false) == true)
      autoAccept_.insert(account.id);
  // Seeding records events, so push_ is called from here and must work before the constructor
  // returns. seed() stores requests directly instead of calling sendRequest, so a seeded pending
  // request stays pending even for an account in autoAccept_.
  for (const DevAccount& account : state_.accounts())
    seed(account);
}

void DevFriendBook::seed(const DevAccount& owner) {
  const Json friends = owner.seedEntry.value("friends", Json::array());
  // A friend is an id, or {user_id, is_pinned, pinned_at} for one the owner has pinned.
  for (const Json& entry : friends.is_array() ? friends : Json::array()) {
    const QString other =
        (entry.is_object() ? jsonText(entry, "user_id") : jsonText(entry)).trimmed();
    if (!account(other) || other == owner.id) continue;
    // When A lists B and B lists A, the second entry finds both links in place and adds no row or
    // event.
    if (!areFriends(owner.id, other)) befriend(owner.id, other);
    if (entry.is_object() && entry.value("is_pinned", false) == true) {
      // Not null, as the friendship exists by now. Only the owner's side is pinned.
      Link* pinned = link(owner.id, other);
      pinned->pinned = true;
      const Json at = entry.value("pinned_at", Json(0));
      // A pinned link needs a time above 0, because 0 means not pinned: 1700000000000 is kept,
      // while 0, -5 or text becomes the current time.
      pinned->pinnedAt =
          at.is_number_integer() && at.get<qint64>() > 0 ? at.get<qint64>() : nowMs();
    }
  }
  const Json requests = owner.seedEntry.value("friend_requests", Json::array());
  for (const Json& entry : requests.is_array() ? requests : Json::array()) {
    const QString from = jsonText(entry, "from_user_id").trimmed();
    if (!account(from) || from == owner.id) continue;
    // A seeded request may already be handled (1 accepted, 2 rejected, 3 refused by the service).
    const Json status = entry.value("status", Json(0));
    // 2 is kept; 7, -1 or the text "2" count as pending. A seeded 1 only marks the request and
    // creates no friendship.
    const qint64 seededStatus =
        status.is_number_integer() && status.get<qint64>() >= 0 && status.get<qint64>() <= 3
            ? status.get<qint64>()
            : 0;
    requests_.push_back(Request{QStringLiteral("fr_%1").arg(nextRequestId_++), from, owner.id,
                                jsonText(entry, "message"), static_cast<int>(seededStatus),
                                nowMs()});
    record(owner.id,
           Json{{"event", "friend_request_received"}, {"request", requestJson(requests_.back())}});
  }
}

const std::vector<DevFriendBook::Link>& DevFriendBook::friendsOf(const QString& owner) const {
  const auto it = friends_.constFind(owner);
  return it == friends_.constEnd() ? kNoLinks : *it;
}

// The pointer leads into the owner's vector, so adding or removing a friend can leave it dangling.
DevFriendBook::Link* DevFriendBook::link(const QString& owner, const QString& friendId) {
  const auto it = friends_.find(owner);
  if (it == friends_.end()) return nullptr;
  for (Link& l : *it)
    if (l.friendId == friendId) return &l;
  return nullptr;
}

bool DevFriendBook::areFriends(const QString& a, const QString& b) const {
  const std::vector<Link>& links = friendsOf(a);
  return std::any_of(links.begin(), links.end(), [&b](const Link& l) { return l.friendId == b; });
}

// One direction only: after block(A, B), blocked(A, B) is true but blocked(B, A) is not.
bool DevFriendBook::blocked(const QString& owner, const QString& other) const {
  return blocks_.value(owner).contains(other);
}

DevFriendBook::Request* DevFriendBook::request(const QString& id) {
  for (Request& r : requests_)
    if (r.id == id) return &r;
  return nullptr;
}

std::vector<DevFriendBook::Request> DevFriendBook::requestsTo(const QString& userId) const {
  std::vector<Request> out;
  // Requests are appended as they arrive, so walking backwards gives the newest first. Handled
  // ones are included.
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
    if (it->toUserId == userId) out.push_back(*it);
  return out;
}

Json DevFriendBook::userJson(const DevAccount& account) const {
  const Json& user = account.user;
  return Json{{"id", toStd(account.id)},
              {"username", toStd(account.username)},
              {"nickname", toStd(textOf(user, "nickname"))},
              {"avatar_url", toStd(textOf(user, "avatar_url"))},
              {"introduction", toStd(textOf(user, "introduction"))}};
}

Json DevFriendBook::friendJson(const QString&, const Link& link) const {
  const DevAccount* other = account(link.friendId);
  // The fallback names username and nickname because user[...] below would insert null for a
  // missing key; the other fields are read with a default.
  Json user = other ? userJson(*other) : Json{{"username", ""}, {"nickname", ""}};
  return Json{{"id", link.rowId},
              {"user_id", toStd(link.friendId)},
              {"username", user["username"]},
              {"nickname", user["nickname"]},
              {"remark_name", toStd(link.remarkName)},
              {"introduction", user.value("introduction", "")},
              {"avatar_url", user.value("avatar_url", "")},
              {"is_pinned", link.pinned}};
}

Json DevFriendBook::requestJson(const Request& r) const {
  const DevAccount* from = account(r.fromUserId);
  Json user = from ? userJson(*from) : Json{{"username", ""}, {"nickname", ""}};
  return Json{{"id", toStd(r.id)},
              {"from_user_id", toStd(r.fromUserId)},
              {"username", user["username"]},
              {"nickname", user["nickname"]},
              {"introduction", user.value("introduction", "")},
              {"avatar_url", user.value("avatar_url", "")},
              {"message", toStd(r.message)},
              {"status", r.status},
              {"created_at", r.createdAtMs}};
}

void DevFriendBook::befriend(const QString& a, const QString& b) {
  // Each direction is a link with its own row id: the first friendship in an empty book takes 1
  // for a's side and 2 for b's.
  for (const auto& [owner, other] : {std::pair{a, b}, std::pair{b, a}}) {
    if (areFriends(owner, other)) continue;
    friends_[owner].push_back(Link{other, QString(), false, nextRowId_++});
    // The link must be stored first, since link() is dereferenced here without a null check.
    record(owner,
           Json{{"event", "friend_added"}, {"friend", friendJson(owner, *link(owner, other))}});
  }
}

const DevFriendBook::Request& DevFriendBook::sendRequest(const QString& from, const QString& to,
                                                         const QString& message) {
  // One pending request per pair: a repeat updates its note.
  for (Request& r : requests_) {
    if (r.fromUserId == from && r.toUserId == to && r.status == 0) {
      // The id and creation time stay. Only status 0 matches, so asking again after a rejection
      // creates a new request.
      r.message = message;
      record(to, Json{{"event", "friend_request_received"}, {"request", requestJson(r)}});
      return r;
    }
  }
  requests_.push_back(
      Request{QStringLiteral("fr_%1").arg(nextRequestId_++), from, to, message, 0, nowMs()});
  Request& r = requests_.back();
  record(to, Json{{"event", "friend_request_received"}, {"request", requestJson(r)}});
  // If the two are not yet friends, the receiver's log gets received, handled and friend_added in
  // that order, the sender's only friend_added, and the returned request has status 1.
  if (autoAccept_.contains(to)) handle(r, true);
  return requests_.back();
}

// Does not look at the old status, so callers must pass a pending request. The handled event goes
// to the receiver alone.
void DevFriendBook::handle(Request& r, bool accept) {
  r.status = accept ? 1 : 2;
  record(
      r.toUserId,
      Json{{"event", "friend_request_handled"}, {"request_id", toStd(r.id)}, {"status", r.status}});
  if (accept) befriend(r.toUserId, r.fromUserId);
}

void DevFriendBook::unfriend(const QString& a, const QString& b) {
  for (const auto& [owner, other] : {std::pair{a, b}, std::pair{b, a}}) {
    auto it = friends_.find(owner);
    if (it == friends_.end() || !areFriends(owner, other)) continue;
    std::erase_if(*it, [&other](const Link& l) { return l.friendId == other; });
    record(owner, Json{{"event", "friend_deleted"}, {"friend_user_id", toStd(other)}});
  }
}

void DevFriendBook::block(const QString& owner, const QString& other) {
  blocks_[owner].insert(other);
  unfriend(owner, other);
  // Requests of every status go, in both directions. Erasing moves the remaining ones, so Request
  // pointers taken earlier no longer hold.
  std::erase_if(requests_, [&](const Request& r) {
    return (r.fromUserId == other && r.toUserId == owner) ||
           (r.fromUserId == owner && r.toUserId == other);
  });
}

void DevFriendBook::setRemark(const QString& owner, Link& l, const QString& remark) {
  l.remarkName = remark;
  record(owner, Json{{"event", "friend_remark_updated"}, {"friend", friendJson(owner, l)}});
}

void DevFriendBook::record(const QString& userId, Json event) {
  std::vector<Json>& log = events_[userId];
  // The log is only appended to, so with two events stored the next gets 3, replacing any
  // event_seq the caller set. latestSeq depends on this when it returns the size.
  event["event_seq"] = qint64(log.size()) + 1;
  log.push_back(event);
  // Pushed after storing, so a client that reacts with friend_sync finds the event in the log.
  if (push_) push_(userId, event);
}

const std::vector<Json>& DevFriendBook::eventsOf(const QString& userId) const {
  const auto it = events_.constFind(userId);
  return it == events_.constEnd() ? kNoEvents : *it;
}

qint64 DevFriendBook::latestSeq(const QString& userId) const {
  return qint64(eventsOf(userId).size());
}

} // namespace yorb::devservice
