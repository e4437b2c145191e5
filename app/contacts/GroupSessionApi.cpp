/*
 * Posts group management requests as JSON and reduces each reply to a small result. The public
 * methods are plain functions: they trim the ids, answer at once through noData, readyCode or
 * refusedAdd when a needed id or list is empty, and otherwise build a body and return the task of
 * a runner. The runners, runCodeFamily and runDataFamily, do the sending, judge the reply and pick
 * the reason, so a change in how replies are read belongs there. Each call keeps its state in its
 * own task, and calls that overlap share only the client.
 */
#include "contacts/GroupSessionApi.h"

#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"

namespace yorb::contacts {

using Json = nlohmann::json;

namespace {

QString unknownError() {
  return i18n::tr(u"common_unknown_error");
}

// `kind` brings its own spaces and colon, so a line reads "Leave group failed: " and then the
// reason.
void logFailure(const QString& action, const char* kind, const QString& reason) {
  core::writeLog(action + QLatin1String(kind) + reason);
}

// The body's `msg` as text; empty when it has none.
QString messageOf(const Json& body) {
  const Json& msg = json::field(body, "msg");
  if (msg.is_null()) return {};
  // `get<std::string>` throws on a value of another type, so only a string takes that way; a `msg`
  // of 12 goes through textForm instead.
  return msg.is_string() ? QString::fromStdString(msg.get<std::string>()) : json::textForm(msg);
}

// The parameters are taken by value because the coroutine keeps its own copies while it waits,
// long after the caller's locals are gone. The QPointer turns null when the client is deleted and
// is tested before the post. `logUnreadable` decides one thing only: whether an ok reply that
// lacks status 200 or an object body is logged.
core::Task<GroupAddMembersResult> runCodeFamily(QPointer<http::HttpClient> client, QString action,
                                                QString path, http::JsonBody body,
                                                bool logUnreadable) {
  GroupAddMembersResult out;
  if (!client) {
    out.code = kGroupFailureCode;
    out.message = unknownError();
    logFailure(action, " error: ", out.message);
    co_return out;
  }
  const http::HttpResult result = co_await client->post(path, std::move(body));
  if (result.ok()) {
    const http::HttpResponse& response = result.response();
    if (response.statusCode == 200 && response.data.is_object()) {
      const Json& reply = response.data;
      // The code goes through toIntLoose here, while runDataFamily accepts nothing but a number
      // equal to 0.
      const qint64 code = json::toIntLoose(json::field(reply, "code"));
      if (code != 0) {
        const QString msg = messageOf(reply);
        out.code = code;
        out.message = msg.isEmpty() ? unknownError() : msg;
        logFailure(action, " failed: ", out.message);
        co_return out;
      }
      const Json& data = json::field(reply, "data");
      if (data.is_object()) {
        // `out.code` is still 0 from its initialiser, so filling in the data completes a success.
        // It has to be a copy: `data` refers to a reply that ends with this coroutine.
        out.data = data;
        co_return out;
      }
      // A code of 0 alone is not a success. The reply {"code":0} ends here with 50001, also for
      // the setters that drop the data afterwards.
      out.code = kGroupFailureCode;
      out.message = i18n::tr(u"session_error_invalid_response_data");
      co_return out;
    }
    // Only the message of such a body is used; a code in it is not read, and the result is 50001.
    QString reason = response.data.is_object() ? messageOf(response.data) : QString();
    if (reason.isEmpty()) reason = unknownError();
    if (logUnreadable) logFailure(action, " failed: ", reason);
    out.code = kGroupFailureCode;
    out.message = reason;
    co_return out;
  }
  const http::HttpError& error = result.error();
  // The client's own error text is the fallback; a non-empty `msg` in the error's body replaces it
  // below.
  QString reason = text::trimmed(error.message).isEmpty() ? unknownError() : error.message;
  qint64 code = 0;
  if (error.response && error.response->data.is_object()) {
    const Json& reply = error.response->data;
    code = json::toIntLoose(json::field(reply, "code"));
    const QString msg = messageOf(reply);
    if (!msg.isEmpty()) reason = msg;
  }
  // The service's own code wins over the HTTP status: a 403 whose body says 7 gives 7, a 403
  // without a body gives 4003, and a 500 without one gives 50001. A 0 must not leave this branch,
  // since ok() would read it as success.
  if (code == 0) {
    const int status = error.statusCode();
    code = status == 403   ? kGroupForbiddenReplyCode
           : status == 404 ? kGroupNotFoundReplyCode
                           : kGroupFailureCode;
  }
  logFailure(action, " error: ", reason);
  out.code = code;
  out.message = reason;
  co_return out;
}

// Taking the task by value keeps the inner run owned by this frame until it has ended. The message
// and the data are dropped here.
core::Task<qint64> codeOnly(core::Task<GroupAddMembersResult> run) {
  const GroupAddMembersResult result = co_await run;
  co_return result.code;
}

// Wraps an answer known beforehand in a task, so that a setter can return either this or a real
// request without being a coroutine itself.
core::Task<qint64> readyCode(qint64 code) {
  co_return code;
}

// The data family's counterpart of readyCode. The caller gets the same empty answer as for a
// failed request, but nothing is sent or logged.
core::Task<std::optional<Json>> noData() {
  co_return std::nullopt;
}

// Gives the data only when status 200, a numeric code of 0 and an object `data` come together;
// every other end logs a line and gives nothing, so callers cannot tell the failures apart.
core::Task<std::optional<Json>> runDataFamily(QPointer<http::HttpClient> client, QString action,
                                              QString path, http::JsonBody body) {
  if (!client) {
    logFailure(action, " error: ", unknownError());
    co_return std::nullopt;
  }
  const http::HttpResult result = co_await client->post(path, std::move(body));
  if (result.ok()) {
    const http::HttpResponse& response = result.response();
    if (!response.data.is_object()) {
      logFailure(action, " unexpected error: ", QStringLiteral("the reply is not a JSON object"));
      co_return std::nullopt;
    }
    const Json& reply = response.data;
    const Json& code = json::field(reply, "code");
    // Only the number 0 counts: a textual "0" is a malformed success.
    const bool zero = code.is_number() && code.get<double>() == 0.0;
    const Json& data = json::field(reply, "data");
    // `data` refers into `result`, so it is copied into the returned optional before `result`
    // goes.
    if (response.statusCode == 200 && zero && data.is_object()) co_return data;
    const QString msg = messageOf(reply);
    logFailure(action, " failed: ", msg.isEmpty() ? unknownError() : msg);
    co_return std::nullopt;
  }
  const http::HttpError& error = result.error();
  QString reason = text::trimmed(error.message).isEmpty() ? unknownError() : error.message;
  if (error.response && error.response->data.is_object()) {
    // Only a textual `msg` replaces the reason here; a number is ignored, whereas runCodeFamily
    // would turn it into text.
    const Json& msg = json::field(error.response->data, "msg");
    if (msg.is_string()) reason = QString::fromStdString(msg.get<std::string>());
  }
  logFailure(action, " error: ", reason);
  co_return std::nullopt;
}

// The base of all the request bodies. The id is written as given, so callers trim and test it
// first.
http::JsonBody sessionBody(const QString& sessionId) {
  http::JsonBody body = http::JsonBody::object();
  body["session_id"] = sessionId.toStdString();
  return body;
}

http::JsonBody memberBody(const QString& sessionId, const QString& memberId, qint64 memberType) {
  http::JsonBody body = sessionBody(sessionId);
  body["member_id"] = memberId.toStdString();
  body["member_type"] = memberType;
  return body;
}

// Ids and types travel as two separate lists, each in the caller's order, and their lengths are
// not compared. A blank id stays in as "" instead of being skipped, so the ids after it keep their
// positions.
http::JsonBody membersBody(const QString& sessionId, const QStringList& ids,
                           const QList<qint64>& types) {
  http::JsonBody body = sessionBody(sessionId);
  http::JsonBody idList = http::JsonBody::array();
  for (const QString& id : ids)
    idList.push_back(text::trimmed(id).toStdString());
  http::JsonBody typeList = http::JsonBody::array();
  for (qint64 type : types)
    typeList.push_back(type);
  body["member_ids"] = std::move(idList);
  body["member_types"] = std::move(typeList);
  return body;
}

} // namespace

GroupSessionApi::GroupSessionApi(http::HttpClient* client) : client_(client) {}

// ---- Data family
// --------------------------------------------------------------------------------

core::Task<std::optional<Json>> GroupSessionApi::dissolveGroup(QString sessionId) const {
  // Trimming comes before the test, so an id of blanks counts as missing and no request is made.
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return noData();
  // The runner gets its own copy of the client pointer, so the running task does not refer back to
  // this object.
  return runDataFamily(client_, QStringLiteral("Dissolve group"),
                       QStringLiteral("/sessions/dissolve"), sessionBody(id));
}

core::Task<std::optional<Json>> GroupSessionApi::convertToGroup(QString name,
                                                                QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return noData();
  http::JsonBody body = sessionBody(id);
  // Only the session id is required: a blank name is still sent, as "".
  body["name"] = text::trimmed(name).toStdString();
  return runDataFamily(client_, QStringLiteral("Convert to group"),
                       QStringLiteral("/sessions/convert_to_group"), std::move(body));
}

core::Task<std::optional<Json>> GroupSessionApi::transferOwner(QString memberId,
                                                               QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  const QString member = text::trimmed(memberId);
  if (id.isEmpty() || member.isEmpty()) return noData();
  http::JsonBody body = sessionBody(id);
  body["member_id"] = member.toStdString();
  return runDataFamily(client_, QStringLiteral("Transfer group owner"),
                       QStringLiteral("/sessions/owner/transfer"), std::move(body));
}

core::Task<std::optional<Json>> GroupSessionApi::removeMembers(QStringList memberIds,
                                                               QList<qint64> memberTypes,
                                                               QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  // An empty list is treated like a missing id, so the service is not asked to remove nobody.
  if (id.isEmpty() || memberIds.isEmpty()) return noData();
  return runDataFamily(client_, QStringLiteral("Remove group members"),
                       QStringLiteral("/sessions/members/remove"),
                       membersBody(id, memberIds, memberTypes));
}

core::Task<std::optional<Json>> GroupSessionApi::setMemberRole(QString memberId, qint64 role,
                                                               QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  const QString member = text::trimmed(memberId);
  if (id.isEmpty() || member.isEmpty()) return noData();
  http::JsonBody body = memberBody(id, member, 1);
  body["role"] = role;
  return runDataFamily(client_, QStringLiteral("Update group member role"),
                       QStringLiteral("/sessions/members/role"), std::move(body));
}

// ---- Code family
// --------------------------------------------------------------------------------

core::Task<qint64> GroupSessionApi::setMemberInvite(bool allow, QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  // A refusal uses the same channel as a reply: the caller awaits a task and reads 10003.
  if (id.isEmpty()) return readyCode(kGroupIdRequiredCode);
  http::JsonBody body = sessionBody(id);
  body["allow_member_invite"] = allow;
  return codeOnly(runCodeFamily(client_, QStringLiteral("Update group invite setting"),
                                QStringLiteral("/sessions/members/invite_setting"), std::move(body),
                                true));
}

core::Task<qint64> GroupSessionApi::setAllMembersMuted(bool muted, QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return readyCode(kGroupIdRequiredCode);
  http::JsonBody body = sessionBody(id);
  body["all_members_muted"] = muted;
  return codeOnly(runCodeFamily(client_, QStringLiteral("Update group speaking setting"),
                                QStringLiteral("/sessions/speaking/all_muted"), std::move(body),
                                true));
}

core::Task<qint64> GroupSessionApi::setMyGroupNickname(QString sessionId, QString nickname) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return readyCode(kGroupIdRequiredCode);
  http::JsonBody body = sessionBody(id);
  body["nickname"] = nickname.toStdString();
  // The one call that passes false: an ok reply without status 200 or an object body still gives
  // 50001 here, but leaves no log line.
  return codeOnly(runCodeFamily(client_, QStringLiteral("Set group nickname"),
                                QStringLiteral("/sessions/members/nickname"), std::move(body),
                                false));
}

core::Task<qint64> GroupSessionApi::setMemberSpeaking(std::optional<bool> canSpeakWhenAllMuted,
                                                      std::optional<bool> speakMuted,
                                                      QString memberId, qint64 memberType,
                                                      QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  const QString member = text::trimmed(memberId);
  // A blank member id gives the same 10003 as a blank session id; the code does not tell which was
  // missing.
  if (id.isEmpty() || member.isEmpty()) return readyCode(kGroupIdRequiredCode);
  http::JsonBody body = memberBody(id, member, memberType);
  // The test is whether the optional holds a value, not what the value is: a given false is sent,
  // and an unset flag leaves its key out of the body. With neither flag the request still goes
  // out.
  if (speakMuted) body["is_speak_muted"] = *speakMuted;
  if (canSpeakWhenAllMuted) body["can_speak_when_all_muted"] = *canSpeakWhenAllMuted;
  return codeOnly(runCodeFamily(client_, QStringLiteral("Update member speaking"),
                                QStringLiteral("/sessions/members/speaking"), std::move(body),
                                true));
}

core::Task<qint64> GroupSessionApi::leaveGroup(QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return readyCode(kGroupIdRequiredCode);
  return codeOnly(runCodeFamily(client_, QStringLiteral("Leave group"),
                                QStringLiteral("/sessions/leave"), sessionBody(id), true));
}

core::Task<qint64> GroupSessionApi::setMemberAgentReceive(qint64 mode, QString memberId,
                                                          qint64 memberType,
                                                          QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  const QString member = text::trimmed(memberId);
  if (id.isEmpty() || member.isEmpty()) return readyCode(kGroupIdRequiredCode);
  http::JsonBody body = memberBody(id, member, memberType);
  body["agent_receive_mode"] = mode;
  return codeOnly(runCodeFamily(client_, QStringLiteral("Update group member agent receive"),
                                QStringLiteral("/sessions/members/agent_receive"), std::move(body),
                                true));
}

namespace {

// Unlike readyCode this fills a message too, because addMembers hands its whole result to the
// caller.
core::Task<GroupAddMembersResult> refusedAdd() {
  GroupAddMembersResult out;
  out.code = kGroupIdRequiredCode;
  out.message = i18n::tr(u"session_error_session_id_required");
  co_return out;
}

} // namespace

core::Task<GroupAddMembersResult> GroupSessionApi::addMembers(QStringList memberIds,
                                                              QList<qint64> memberTypes,
                                                              QString sessionId) const {
  const QString id = text::trimmed(sessionId);
  // An empty member list is refused with the same code and message as a blank session id.
  if (id.isEmpty() || memberIds.isEmpty()) return refusedAdd();
  // No codeOnly here: the caller receives the reply's data and the reason along with the code.
  return runCodeFamily(client_, QStringLiteral("Add group members"),
                       QStringLiteral("/sessions/members/add"),
                       membersBody(id, memberIds, memberTypes), true);
}

} // namespace yorb::contacts
