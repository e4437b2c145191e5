// The friends family ("/friends/…"), the user search and public profiles ("/users/…"), the
// friend_sync socket command answered page by page from the user's friend event log, and the
// controls tests use to make another user act ("/_control/friends/…").
#include "DevContext.h"
#include "DevFriendBook.h"

#include <QDateTime>

#include <memory>

namespace yorb::devservice {

namespace {

const QString kFriends = QStringLiteral("/v1/friends");
const QString kUsers = QStringLiteral("/v1/users");
const QString kControl = QStringLiteral("/_control/friends");

// Codes for the reply body, sent along with the HTTP status: notFound pairs this one with 404, and
// a blocked request pairs the next with 403.
constexpr int kNotFoundCode = 40004;
constexpr int kForbiddenCode = 40003;

HttpReply invalid(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

HttpReply notFound(const QString& msg) {
  return HttpReply::fail(404, kNotFoundCode, msg);
}

Json listOf(Json items) {
  return Json{{"list", std::move(items)}};
}

// A key of the body as trimmed text (a number is taken as its decimal form).
QString bodyId(const HttpCall& call, const char* key) {
  return jsonText(call.json, key).trimmed();
}

// The conversations with the friend list the friend's pin.
void showFriendPin(DevContext& context, const DevAccount& me, const DevFriendBook::Link& link) {
  // Walks the account's seeded sessions to find the session ids, but writes to the entry the state
  // holds for each. Group sessions are skipped, as is a session the state has no entry for. Call
  // it after the link's pin fields are set, since it copies them.
  for (const Json& seeded : me.sessions) {
    if (jsonText(seeded, "type") == u"group" || jsonText(seeded, "peer_id") != link.friendId)
      continue;
    if (Json* entry = context.state.sessionEntryOf(me.id, jsonText(seeded, "session_id"))) {
      (*entry)["friend_is_pinned"] = link.pinned;
      (*entry)["friend_pinned_at"] = link.pinned ? link.pinnedAt : 0;
    }
  }
}

// The id must match in full, names only in part and in any case: "ann" finds "Joanna", while "100"
// does not find the id "1001". An empty keyword would match every account, so the caller has to
// rule it out.
bool matches(const DevAccount& account, const QString& keyword) {
  const QString nickname = jsonText(account.user, "nickname");
  return account.id == keyword || account.username.contains(keyword, Qt::CaseInsensitive) ||
         nickname.contains(keyword, Qt::CaseInsensitive);
}

// Takes the cursor as an integer or as text, so 12 and " 12 " both give 12. Text that is not a
// number gives 0, which makes a sync start at the beginning of the log.
qint64 seqOf(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  bool ok = false;
  const qint64 n = jsonText(value).trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

void registerFriendList(DevContext& context, const std::shared_ptr<DevFriendBook>& book,
                        const auto& signedIn) {
  // The handlers capture the book's shared pointer by value, which keeps the book alive in the
  // route table after registration has returned.
  DevRouteTable& routes = context.http.routes();
  routes.add("GET", kFriends + "/list", signedIn([book](const HttpCall&, const DevAccount& me) {
               Json list = Json::array();
               for (const DevFriendBook::Link& link : book->friendsOf(me.id))
                 list.push_back(book->friendJson(me.id, link));
               return HttpReply::ok(listOf(std::move(list)));
             }));
  routes.add("GET", kFriends + "/requests", signedIn([book](const HttpCall&, const DevAccount& me) {
               Json list = Json::array();
               for (const DevFriendBook::Request& r : book->requestsTo(me.id))
                 list.push_back(book->requestJson(r));
               return HttpReply::ok(listOf(std::move(list)));
             }));
  routes.add("POST", kFriends + "/request",
             signedIn([book](const HttpCall& call, const DevAccount& me) {
               const QString to = bodyId(call, "to_user_id");
               if (!call.hasJsonObject() || to.isEmpty())
                 return invalid(QStringLiteral("to_user_id is required"));
               if (to == me.id) return invalid(QStringLiteral("you cannot add yourself"));
               if (!book->account(to)) return notFound(QStringLiteral("user not found"));
               // A block in either direction stops the request, and the reply does not say which
               // side set it.
               if (book->blocked(to, me.id) || book->blocked(me.id, to))
                 return HttpReply::fail(403, kForbiddenCode, QStringLiteral("blocked"));
               // Existing friends get a success reply with no request id and status 1; nothing is
               // stored and no event is recorded.
               if (book->areFriends(me.id, to))
                 return HttpReply::ok(Json{{"request_id", nullptr}, {"status", 1}});
               // The reference leads into the book's vector, so it is read at once and not kept.
               // The status is 0 for a waiting request and 1 if the receiver accepts at once.
               const DevFriendBook::Request& r =
                   book->sendRequest(me.id, to, jsonText(call.json, "message"));
               return HttpReply::ok(Json{{"request_id", toStd(r.id)}, {"status", r.status}});
             }));
  routes.add(
      "POST", kFriends + "/handle", signedIn([book](const HttpCall& call, const DevAccount& me) {
        // A body that is not an object and an object without the key both end up at end(), so one
        // check below covers them. The iterator is dereferenced only after that check.
        const auto accept = call.hasJsonObject() ? call.json.find("accept") : call.json.end();
        if (accept == call.json.end() || !accept->is_boolean())
          return invalid(QStringLiteral("accept must be a boolean"));
        DevFriendBook::Request* r = book->request(bodyId(call, "request_id"));
        // A request addressed to someone else gets the same answer as an unknown id. The sender
        // cannot handle it either, only the receiver.
        if (!r || r->toUserId != me.id) return notFound(QStringLiteral("request not found"));
        // handle() does not check the status itself; without this line a second call would
        // overwrite the first decision and record another event.
        if (r->status != 0) return invalid(QStringLiteral("request already handled"));
        book->handle(*r, accept->get<bool>());
        return HttpReply::ok();
      }));
}

void registerFriendChanges(DevContext& context, const std::shared_ptr<DevFriendBook>& book,
                           const auto& signedIn) {
  DevRouteTable& routes = context.http.routes();
  routes.add("POST", kFriends + "/block",
             signedIn([book](const HttpCall& call, const DevAccount& me) {
               const QString other = bodyId(call, "blocked_user_id");
               if (other.isEmpty()) return invalid(QStringLiteral("blocked_user_id is required"));
               if (!book->account(other)) return notFound(QStringLiteral("user not found"));
               // Works on strangers too: the block is stored and unfriend finds nothing to remove.
               // Blocking again changes nothing in the set.
               book->block(me.id, other);
               return HttpReply::ok();
             }));
  routes.add(
      "POST", kFriends + "/remark", signedIn([book](const HttpCall& call, const DevAccount& me) {
        const auto remark = call.hasJsonObject() ? call.json.find("remark_name") : call.json.end();
        // Empty text is accepted and clears the remark. Other types are refused, since
        // get<std::string>() would throw on them.
        if (remark == call.json.end() || !remark->is_string())
          return invalid(QStringLiteral("remark_name must be text"));
        DevFriendBook::Link* link = book->link(me.id, bodyId(call, "friend_user_id"));
        if (!link) return notFound(QStringLiteral("not a friend"));
        // setRemark changes the link in place and leaves the list alone, so the pointer still
        // holds for the reply, which shows the new remark.
        book->setRemark(me.id, *link, toQString(remark->get<std::string>()));
        return HttpReply::ok(book->friendJson(me.id, *link));
      }));
  routes.add("POST", kFriends + "/pin",
             signedIn([book, &context](const HttpCall& call, const DevAccount& me) {
               const auto pinned =
                   call.hasJsonObject() ? call.json.find("is_pinned") : call.json.end();
               if (pinned == call.json.end() || !pinned->is_boolean())
                 return invalid(QStringLiteral("is_pinned must be a boolean"));
               const QString friendId = bodyId(call, "friend_user_id");
               DevFriendBook::Link* link = book->link(me.id, friendId);
               if (!link) return notFound(QStringLiteral("not a friend"));
               // Changed directly on the link, so unlike a remark a pin records no friend event.
               // Pinning an already pinned friend renews the time; unpinning sets it back to 0.
               link->pinned = pinned->get<bool>();
               link->pinnedAt = link->pinned ? QDateTime::currentMSecsSinceEpoch() : 0;
               // Must follow the two assignments above, or the session entries would show the
               // former pin.
               showFriendPin(context, me, *link);
               return HttpReply::ok();
             }));
  // Fixed paths first: "{user_id}" would match them too.
  routes.add("DELETE", kFriends + "/{user_id}",
             signedIn([book](const HttpCall& call, const DevAccount& me) {
               const QString other = call.params.value(QStringLiteral("user_id"));
               // unfriend would pass over strangers silently, so the 404 has to be decided here.
               if (!book->areFriends(me.id, other)) return notFound(QStringLiteral("not a friend"));
               book->unfriend(me.id, other);
               return HttpReply::ok();
             }));
}

void registerUserRoutes(DevContext& context, const std::shared_ptr<DevFriendBook>& book,
                        const auto& signedIn) {
  DevRouteTable& routes = context.http.routes();
  routes.add(
      "GET", kUsers + "/search",
      signedIn([book, &context](const HttpCall& call, const DevAccount& me) {
        const QString keyword =
            call.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded).trimmed();
        Json list = Json::array();
        // A missing or blank keyword gives an empty list instead of all accounts. The caller is
        // left out of the results as well.
        if (!keyword.isEmpty()) {
          for (const DevAccount& account : context.state.accounts())
            if (account.id != me.id && matches(account, keyword))
              list.push_back(book->userJson(account));
        }
        return HttpReply::ok(listOf(std::move(list)));
      }));
  routes.add("GET", kUsers + "/{id}/profile",
             signedIn([book](const HttpCall& call, const DevAccount&) {
               const QString id = call.params.value(QStringLiteral("id"));
               // Checked before the account lookup, so the visitor id gets a blank profile marked
               // is_visitor even if no account has it.
               if (id == DevFriendBook::visitorId())
                 return HttpReply::ok(Json{{"user_id", toStd(id)},
                                           {"nickname", ""},
                                           {"username", ""},
                                           {"introduction", ""},
                                           {"avatar_url", ""},
                                           {"is_visitor", true}});
               const DevAccount* account = book->account(id);
               if (!account) return notFound(QStringLiteral("user not found"));
               Json profile = book->userJson(*account);
               // The profile keeps "id" from userJson and repeats it as "user_id", the key the
               // visitor profile uses too.
               profile["user_id"] = profile["id"];
               profile["is_visitor"] = false;
               return HttpReply::ok(profile);
             }));
}

void registerFriendSync(DevContext& context, const std::shared_ptr<DevFriendBook>& book) {
  DevSocketHub& hub = context.hub;
  hub.addCommand(
      QStringLiteral("friend_sync"), [book, &hub](SocketClient& client, const Json& frame) {
        const Json payload = frame.value("payload", Json::object());
        // A payload that is missing or not an object counts as no cursor, so the client gets the
        // log from its first event.
        const qint64 since =
            seqOf(payload.is_object() ? payload.value("last_event_seq", Json()) : Json());
        Json events = Json::array();
        bool more = false;
        qint64 last = since;
        for (const Json& event : book->eventsOf(client.userId)) {
          if (event.value("event_seq", qint64(0)) <= since) continue;
          // Tested before adding, so has_more is set only when a further event really exists. With
          // a page size of 50, a log of exactly 50 gives one page and has_more false.
          if (qsizetype(events.size()) >= book->syncPageSize) {
            more = true;
            break;
          }
          events.push_back(event);
          last = event.value("event_seq", last);
        }
        // With more to come, the cursor must stop at the last event sent, or the client would skip
        // the rest. For 120 events and pages of 50, the replies carry 50, 100 and 120. A client
        // already past the end of the log keeps its own number.
        const qint64 maxSeq = more ? last : std::max(since, book->latestSeq(client.userId));
        // The frame's seq is echoed, null if it had none, so the client can match the reply to its
        // command.
        hub.send(
            client,
            Json{{"cmd", "friend_sync_resp"},
                 {"seq", frame.value("seq", Json())},
                 {"payload",
                  {{"events", std::move(events)}, {"has_more", more}, {"max_event_seq", maxSeq}}}});
      });
}

// Another user acts: a request sent to the user (pushed as friend_event), any event appended to
// a user's log (a malformed one included), the size of friend_sync pages.
void registerFriendControls(DevContext& context, const std::shared_ptr<DevFriendBook>& book) {
  DevRouteTable& routes = context.http.routes();
  routes.add("POST", kControl + "/request", [book](const HttpCall& call) {
    // The sender is named in the body instead of coming from a sign-in. From here on the request
    // takes the same path as a user's own, including acceptance at once.
    const QString from = bodyId(call, "from_user_id");
    const QString to = bodyId(call, "to_user_id");
    if (!book->account(from) || !book->account(to) || from == to)
      return invalid(QStringLiteral("from_user_id and to_user_id must be two accounts"));
    const DevFriendBook::Request& r = book->sendRequest(from, to, jsonText(call.json, "message"));
    return HttpReply::ok(Json{{"request_id", toStd(r.id)}, {"status", r.status}});
  });
  routes.add("POST", kControl + "/event", [book](const HttpCall& call) {
    const QString user = bodyId(call, "user_id");
    // contains() has to come first: the body is const, and operator[] on a const object must not
    // be asked for a missing key.
    if (!book->account(user) || !call.json.contains("event") || !call.json["event"].is_object())
      return invalid(QStringLiteral("user_id (an account) and event (an object) are required"));
    // The event is stored as given apart from event_seq, which record() sets. It is also pushed to
    // the user's sockets.
    book->record(user, call.json["event"]);
    // The event was just appended, so the latest number is its own.
    return HttpReply::ok(Json{{"event_seq", book->latestSeq(user)}});
  });
  routes.add("POST", kControl + "/sync_page_size", [book](const HttpCall& call) {
    const Json size = call.hasJsonObject() ? call.json.value("size", Json()) : Json();
    if (!size.is_number_integer() || size.get<int>() < 1)
      return invalid(QStringLiteral("size must be a positive integer"));
    // The book is shared, so the new size holds for every user from the next friend_sync on.
    book->syncPageSize = size.get<int>();
    return HttpReply::ok();
  });
}

} // namespace

void registerFriendRoutes(DevContext& context) {
  DevSocketHub& hub = context.hub;
  // The event goes out as the payload of a friend_event frame, to the sockets selected by the
  // user's id.
  auto push = [&hub](const QString& userId, const Json& event) {
    SocketSelector selector;
    selector.userId = userId;
    hub.inject(selector, Json{{"cmd", "friend_event"}, {"payload", event}}, std::nullopt);
  };
  // Building the book seeds it and already calls push, so the hub must be ready to take frames
  // here.
  const auto book = std::make_shared<DevFriendBook>(context.state, push);
  // Friends the seed pinned are pinned in the session lists from the start.
  for (const DevAccount& account : context.state.accounts())
    for (const DevFriendBook::Link& link : book->friendsOf(account.id))
      if (link.pinned) showFriendPin(context, account, link);
  // Wraps a handler so that it runs only for an authorized account; otherwise authorize's
  // rejection is the reply. The handler is copied into the route, but the context is held by
  // reference and must outlive the routes. Handlers must return HttpReply, as both branches of the
  // conditional need one type.
  const auto signedIn = [&context](auto handler) {
    return [&context, handler](const HttpCall& call) {
      HttpReply rejection;
      const DevAccount* account = context.authorize(call, &rejection);
      return account ? handler(call, *account) : rejection;
    };
  };
  registerFriendList(context, book, signedIn);
  registerFriendChanges(context, book, signedIn);
  registerUserRoutes(context, book, signedIn);
  registerFriendSync(context, book);
  registerFriendControls(context, book);
}

} // namespace yorb::devservice
