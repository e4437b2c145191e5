// QR sign-in: a desktop asks for a code, another signed-in device scans and confirms (or
// cancels) it (through "/auth/qr/scan" and "/auth/qr/confirm", or here the control API), and the
// desktop exchanges its session for a grant, once. A code names the service's region ("rg"); a
// scanned code of the other region is refused with 10011, an expired or unknown one with 10004.
#include "DevContext.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <memory>

namespace yorb::devservice {

namespace {

const QString kApi = QStringLiteral("/v1");
constexpr qint64 kQrLifetimeS = 120;

struct QrSession {
  QString pollToken;
  QString qrToken; // what the scanning device reads from the code, beside the session id
  QString status = QStringLiteral("pending_scan");
  QString userId; // who scanned it, and whom the grant is for once confirmed
  qint64 expiresAtMs = 0;
};

using QrSessions = QHash<QString, QrSession>;

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

QString newId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

HttpReply invalid(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

// The session the id and poll token name, refreshed for expiry; null with `rejection` set.
QrSession* sessionFor(QrSessions& sessions, const QString& id, const QString& pollToken,
                      HttpReply* rejection) {
  const auto it = sessions.find(id);
  if (id.isEmpty() || it == sessions.end() || it->pollToken != pollToken) {
    *rejection = invalid(QStringLiteral("unknown qr session"));
    return nullptr;
  }
  if (it->expiresAtMs <= nowMs() && it->status != QLatin1String("consumed"))
    it->status = QStringLiteral("expired");
  return &*it;
}

// The phone's step on a code it read: the session must be open (not expired, exchanged or
// cancelled), the QR token must match when given, and the user must exist.
HttpReply scannedBy(DevContext& context, QrSessions& sessions, const HttpCall& call,
                    const QString& status) {
  const auto it = sessions.find(jsonText(call.json, "qr_session_id"));
  const QString userId = jsonText(call.json, "user_id");
  const QString qrToken = jsonText(call.json, "qt");
  if (it == sessions.end() || !context.state.findById(userId))
    return invalid(QStringLiteral("qr_session_id and a known user_id are required"));
  if (!qrToken.isEmpty() && qrToken != it->qrToken) return invalid(QStringLiteral("wrong qt"));
  if (it->expiresAtMs <= nowMs()) it->status = QStringLiteral("expired");
  const bool open =
      it->status == QLatin1String("pending_scan") || it->status == QLatin1String("scanned");
  if (!open) return invalid(QStringLiteral("qr session is ") + it->status);
  it->status = status;
  it->userId = userId;
  return HttpReply::ok();
}

HttpReply invalidCode(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidQrCode, msg);
}

bool isOpen(const QrSession& session) {
  return session.status == QLatin1String("pending_scan") ||
         session.status == QLatin1String("scanned");
}

} // namespace

void registerQrRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  auto sessions = std::make_shared<QrSessions>();

  routes.add("POST", kApi + "/auth/qr/create", [&context, sessions](const HttpCall&) {
    const QString id = newId();
    QrSession session;
    session.pollToken = newId();
    session.qrToken = newId();
    session.expiresAtMs = nowMs() + kQrLifetimeS * 1000;
    sessions->insert(id, session);
    const QString text = QStringLiteral("yorb://auth/qr-login?sid=") + id + QStringLiteral("&qt=") +
                         session.qrToken + QStringLiteral("&rg=") + context.state.region();
    return HttpReply::ok(Json{{"qr_session_id", toStd(id)},
                              {"poll_token", toStd(session.pollToken)},
                              {"qr_text", toStd(text)},
                              {"expires_in", kQrLifetimeS},
                              {"poll_interval_ms", 1000}});
  });

  routes.add("GET", kApi + "/auth/qr/status", [&context, sessions](const HttpCall& call) {
    HttpReply rejection;
    QrSession* session =
        sessionFor(*sessions, call.query.queryItemValue(QStringLiteral("session_id")),
                   call.query.queryItemValue(QStringLiteral("poll_token")), &rejection);
    if (!session) return rejection;
    Json data{{"status", toStd(session->status)},
              {"expires_in", qMax<qint64>(0, (session->expiresAtMs - nowMs()) / 1000)}};
    // The seed's user names carry the nickname, or the user name when it has none.
    if (const DevAccount* scanner = context.state.findById(session->userId)) {
      data["scanner_user"] = Json{{"user_id", toStd(scanner->id)},
                                  {"nickname", scanner->user.value("nickname", Json())},
                                  {"avatar_url", scanner->user.value("avatar_url", Json())}};
    }
    return HttpReply::ok(data);
  });

  routes.add("POST", kApi + "/auth/qr/exchange", [&context, sessions](const HttpCall& call) {
    HttpReply rejection;
    QrSession* session = sessionFor(*sessions, jsonText(call.json, "qr_session_id").trimmed(),
                                    jsonText(call.json, "poll_token").trimmed(), &rejection);
    if (!session) return rejection;
    if (session->status != QLatin1String("confirmed"))
      return invalid(QStringLiteral("qr session is ") + session->status);
    const DevAccount* account = context.state.findById(session->userId);
    if (!account) return invalid(QStringLiteral("unknown account"));
    session->status = QStringLiteral("consumed");
    return HttpReply::ok(grantJson(context, context.state.mintTokens(account->id), *account));
  });

  // A signed-in device read a login code: the whole text names the session, its QR token and the
  // region. The scanner is remembered, and only it may answer.
  routes.add("POST", kApi + "/auth/qr/scan", [&context, sessions](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* caller = context.authorize(call, &rejection);
    if (!caller) return rejection;
    const QUrl link(jsonText(call.json, "raw_payload").trimmed());
    const QUrlQuery query(link);
    if (link.scheme() != QLatin1String("yorb") || link.host() != QLatin1String("auth") ||
        link.path() != QLatin1String("/qr-login"))
      return invalidCode(QStringLiteral("not a login qr code"));
    const QString region = query.queryItemValue(QStringLiteral("rg")).trimmed().toLower();
    if (!region.isEmpty() && region != context.state.region().toLower())
      return HttpReply::fail(400, codes::kQrOtherRegion,
                             QStringLiteral("qr code of another region"));
    const auto it = sessions->find(query.queryItemValue(QStringLiteral("sid")).trimmed());
    if (it == sessions->end() ||
        it->qrToken != query.queryItemValue(QStringLiteral("qt")).trimmed())
      return invalidCode(QStringLiteral("invalid or expired qr code"));
    if (it->expiresAtMs <= nowMs()) it->status = QStringLiteral("expired");
    if (!isOpen(*it)) return invalidCode(QStringLiteral("qr session is ") + it->status);
    it->status = QStringLiteral("scanned");
    it->userId = caller->id;
    return HttpReply::ok(Json{{"qr_session_id", toStd(it.key())},
                              {"status", "scanned"},
                              {"expires_in", qMax<qint64>(0, (it->expiresAtMs - nowMs()) / 1000)}});
  });

  routes.add("POST", kApi + "/auth/qr/confirm", [&context, sessions](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* caller = context.authorize(call, &rejection);
    if (!caller) return rejection;
    const auto it = sessions->find(jsonText(call.json, "qr_session_id").trimmed());
    const auto approve = call.json.find("approve");
    if (approve == call.json.end() || !approve->is_boolean())
      return invalid(QStringLiteral("approve must be a boolean"));
    if (it == sessions->end() || it->userId != caller->id)
      return invalid(QStringLiteral("qr session was not scanned by this user"));
    if (it->expiresAtMs <= nowMs()) it->status = QStringLiteral("expired");
    if (it->status != QLatin1String("scanned"))
      return invalidCode(QStringLiteral("qr session is ") + it->status);
    it->status = approve->get<bool>() ? QStringLiteral("confirmed") : QStringLiteral("canceled");
    return HttpReply::ok();
  });

  // What a signed-in phone does with the code: "scan" shows who scanned it, "confirm" (scanning
  // first when needed) lets the desktop sign in as that user, "cancel" refuses it. The phone
  // names the code as it read it: the session id and the QR token of the code's text.
  routes.add("POST", QStringLiteral("/_control/qr/scan"),
             [&context, sessions](const HttpCall& call) {
               return scannedBy(context, *sessions, call, QStringLiteral("scanned"));
             });
  routes.add("POST", QStringLiteral("/_control/qr/confirm"),
             [&context, sessions](const HttpCall& call) {
               return scannedBy(context, *sessions, call, QStringLiteral("confirmed"));
             });
  routes.add("POST", QStringLiteral("/_control/qr/cancel"),
             [&context, sessions](const HttpCall& call) {
               return scannedBy(context, *sessions, call, QStringLiteral("canceled"));
             });
}

} // namespace yorb::devservice
