// Incoming webhooks: each user's webhooks per session (create, list per session and all, delete)
// and the webhook URL itself, where a JSON POST of {content, msg_type, client_msg_id} appears in
// the session as a pushed message from the webhook.
#include "DevContext.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

#include <memory>

namespace yorb::devservice {

namespace {

// Stores users' webhooks in one shared list and turns a POST to a webhook's URL into a message in
// its session. The management routes authorize the caller and touch only entries with that
// account's id, while the URL route finds its entry by token alone. That route delivers nothing
// itself: it builds a call to the control API's push route and runs its handler directly. Times
// are kept as UTC text, and whether a webhook has expired is worked out whenever it is needed.
struct DevWebhook {
  QString id;
  QString ownerId;
  QString sessionId;
  QString token;
  QString createdAt;
  QString expiresAt; // "" never
  QString lastUsedAt;
};

// Gives text such as "2030-01-02T03:04:05.678Z", the format in which the expiry is stored and
// parsed.
QString isoNow() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The result points into the account's own session array, so it is valid only while that array
// stays unchanged. Null means the account doesn't list the session.
const Json* sessionOf(const DevAccount& account, const QString& sessionId) {
  for (const Json& s : account.sessions)
    if (s.is_object() && QString::fromStdString(s.value("session_id", "")) == sessionId) return &s;
  return nullptr;
}

} // namespace

void registerWebhookRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  auto hooks = std::make_shared<QList<DevWebhook>>();
  // The counter only grows, so the id of a deleted webhook isn't given out again.
  auto nextId = std::make_shared<int>(7001);

  // With an owner, the object also carries the session's title and type; callers that pass null
  // leave these out.
  const auto toJson = [&context](const DevWebhook& hook, const DevAccount* owner) {
    const bool expired =
        !hook.expiresAt.isEmpty() &&
        QDateTime::fromString(hook.expiresAt, Qt::ISODateWithMs) < QDateTime::currentDateTimeUtc();
    Json out{{"id", hook.id.toStdString()},
             {"session_id", hook.sessionId.toStdString()},
             {"url", QStringLiteral("http://127.0.0.1:%1/v1/hooks/%2")
                         .arg(context.port)
                         .arg(hook.token)
                         .toStdString()},
             {"status", expired ? "expired" : "active"},
             {"created_at", hook.createdAt.toStdString()}};
    // Unset times are left out rather than sent as empty strings.
    if (!hook.expiresAt.isEmpty()) out["expires_at"] = hook.expiresAt.toStdString();
    if (!hook.lastUsedAt.isEmpty()) out["last_used_at"] = hook.lastUsedAt.toStdString();
    if (owner) {
      if (const Json* session = sessionOf(*owner, hook.sessionId)) {
        const std::string title = session->value("title", "");
        // A session without a title is shown under the other person's nickname.
        out["session_title"] = title.empty() ? session->value("peer_nickname", "") : title;
        // "group" becomes 2; every other type, or none, becomes 1.
        out["session_type"] = session->value("type", "private") == "group" ? 2 : 1;
      }
    }
    return out;
  };

  routes.add("GET", QStringLiteral("/v1/api/sessions/{id}/webhooks"),
             [&context, hooks, toJson](const HttpCall& call) {
               HttpReply rejection;
               const DevAccount* account = context.authorize(call, &rejection);
               if (!account) return rejection;
               const QString sessionId = call.params.value(QStringLiteral("id"));
               Json items = Json::array();
               // The session itself isn't looked up, so an unknown one gives an empty list rather
               // than an error.
               for (const DevWebhook& hook : *hooks)
                 if (hook.ownerId == account->id && hook.sessionId == sessionId)
                   items.push_back(toJson(hook, nullptr));
               return HttpReply::ok(Json{{"items", std::move(items)}});
             });

  routes.add(
      "GET", QStringLiteral("/v1/api/webhooks"), [&context, hooks, toJson](const HttpCall& call) {
        HttpReply rejection;
        const DevAccount* account = context.authorize(call, &rejection);
        if (!account) return rejection;
        // A missing or non-numeric limit converts to 0 and is raised to 1; 9000 is cut to 500.
        const int limit =
            std::clamp(call.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 500);
        const int offset = std::max(0, call.query.queryItemValue(QStringLiteral("offset")).toInt());
        Json items = Json::array();
        int index = 0;
        for (const DevWebhook& hook : *hooks) {
          if (hook.ownerId != account->id) continue;
          // The index counts the caller's own webhooks, not places in the shared list. With five
          // of them, offset 2 and limit 2, the first two are skipped, the third and fourth
          // returned, and the fifth ends the loop.
          if (index++ < offset) continue;
          if (int(items.size()) >= limit) break;
          items.push_back(toJson(hook, account));
        }
        return HttpReply::ok(Json{{"items", std::move(items)}});
      });

  routes.add("POST", QStringLiteral("/v1/api/webhooks"),
             [&context, hooks, nextId, toJson](const HttpCall& call) {
               HttpReply rejection;
               const DevAccount* account = context.authorize(call, &rejection);
               if (!account) return rejection;
               if (!call.hasJsonObject())
                 return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("bad body"));
               const QString sessionId = jsonText(call.json, "session_id").trimmed();
               if (!sessionOf(*account, sessionId))
                 return HttpReply::fail(404, codes::kInvalidInput,
                                        QStringLiteral("session not found"));
               DevWebhook hook;
               if (call.json.contains("expires_at")) {
                 const QString text = jsonText(call.json, "expires_at");
                 const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
                 // The trailing "Z" is required because a time without a zone would be read as
                 // local time; offsets such as "+02:00" are refused too.
                 if (!at.isValid() || !text.endsWith(u'Z'))
                   return HttpReply::fail(400, codes::kInvalidInput,
                                          QStringLiteral("expires_at must be UTC ISO 8601"));
                 // Normalised to milliseconds: "2030-01-01T00:00:00Z" is stored as
                 // "2030-01-01T00:00:00.000Z".
                 hook.expiresAt = at.toUTC().toString(Qt::ISODateWithMs);
               }
               hook.id = QString::number((*nextId)++);
               hook.ownerId = account->id;
               hook.sessionId = sessionId;
               // The token goes into the URL and admits messages, while the id serves to delete
               // the webhook.
               hook.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
               hook.createdAt = isoNow();
               hooks->push_back(hook);
               return HttpReply::ok(toJson(hook, nullptr));
             });

  routes.add(
      "DELETE", QStringLiteral("/v1/api/webhooks/{id}"), [&context, hooks](const HttpCall& call) {
        HttpReply rejection;
        const DevAccount* account = context.authorize(call, &rejection);
        if (!account) return rejection;
        const QString id = call.params.value(QStringLiteral("id"));
        for (qsizetype i = 0; i < hooks->size(); ++i) {
          // The owner is part of the match, so another user's webhook gives the same 404 as an
          // unknown id.
          if ((*hooks)[i].id == id && (*hooks)[i].ownerId == account->id) {
            hooks->removeAt(i);
            return HttpReply::ok();
          }
        }
        return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("webhook not found"));
      });

  // The webhook URL: no bearer token, the URL's token is the credential.
  routes.add("POST", QStringLiteral("/v1/hooks/{token}"), [&context, hooks](const HttpCall& call) {
    // Points into the shared list, so nothing may add or remove webhooks while it is in use.
    DevWebhook* hook = nullptr;
    for (DevWebhook& h : *hooks)
      if (h.token == call.params.value(QStringLiteral("token"))) hook = &h;
    if (!hook) return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("unknown webhook"));
    // An expired webhook stays in the list and answers 410, whereas a deleted or unknown token
    // gets 404.
    if (!hook->expiresAt.isEmpty() &&
        QDateTime::fromString(hook->expiresAt, Qt::ISODateWithMs) < QDateTime::currentDateTimeUtc())
      return HttpReply::fail(410, codes::kInvalidInput, QStringLiteral("webhook expired"));
    if (!call.hasJsonObject())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("body must be an object"));
    const QString content = jsonText(call.json, "content");
    // Trimming serves just this test; the message keeps its content with the spaces as sent.
    if (content.trimmed().isEmpty())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("content is required"));
    // Set before the push, so a delivery that fails still counts as a use.
    hook->lastUsedAt = isoNow();
    HttpCall push;
    push.method = "POST";
    push.path = QStringLiteral("/_control/messages/push");
    // The sender is derived from the webhook's id, for example "webhook_7001", so messages of
    // different webhooks can be told apart.
    Json message{{"session_id", hook->sessionId.toStdString()},
                 {"sender_id", ("webhook_" + hook->id).toStdString()},
                 {"sender_type", 1},
                 {"msg_type", 1},
                 {"content", content.toStdString()},
                 {"extra", Json::object()}};
    const QString clientId = jsonText(call.json, "client_msg_id").trimmed();
    // Passed on only when given, so a message without a client id doesn't carry an empty one.
    if (!clientId.isEmpty()) message["client_msg_id"] = clientId.toStdString();
    push.json = Json{{"user_id", hook->ownerId.toStdString()}, {"message", std::move(message)}};
    // Looked up at each call, so the push route may be registered after this one; without it the
    // answer is 500. Otherwise the caller gets the push handler's own reply.
    const RouteHandler* handler = context.http.routes().match(push);
    if (!handler) return HttpReply::fail(500, codes::kServerError, QStringLiteral("no push"));
    return (*handler)(push);
  });
}

} // namespace yorb::devservice
