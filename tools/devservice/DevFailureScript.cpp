/*
 * Turns JSON specs into scripted failures and hands them out to matching requests. A spec passes
 * through fromJson, is queued with add, and take then picks the first queued entry that fits a
 * call and uses it up by one. The caller gets a copy, whose reply() says what to answer in place
 * of the route. The delay and the truncation are not applied here but travel as fields of that
 * copy.
 */
#include "DevFailureScript.h"

namespace yorb::devservice {

// A raw body wins over a business code, and a code over a bare status. A code without a status
// goes out as HTTP 200, which lets a test fail a call at the business level only.
std::optional<HttpReply> ScriptedFailure::reply() const {
  if (rawBody) {
    HttpReply r;
    r.status = status.value_or(200);
    r.body = *rawBody;
    return r;
  }
  if (code) {
    return HttpReply::fail(status.value_or(200), *code,
                           msg.isEmpty() ? QStringLiteral("scripted failure") : msg);
  }
  if (status) {
    return HttpReply::fail(*status, 50001,
                           msg.isEmpty() ? QStringLiteral("scripted failure") : msg);
  }
  return std::nullopt;
}

std::optional<ScriptedFailure> DevFailureScript::fromJson(const Json& spec, QString* error) {
  if (!spec.is_object()) {
    *error = QStringLiteral("failure spec must be an object");
    return std::nullopt;
  }
  ScriptedFailure f;
  f.path = jsonText(spec, "path");
  // Upper case, so that a spec with "get" matches a call's "GET".
  f.method = jsonText(spec, "method").toUpper().toLatin1();
  if (!f.path.startsWith(u'/')) {
    *error = QStringLiteral("path must start with /");
    return std::nullopt;
  }
  // An absent or null field passes and leaves the target as it was. A number written as 5.0 is
  // refused because it is not stored as an integer.
  const auto intField = [&](const char* key, std::optional<int>* out, int min, int max) {
    const auto it = spec.find(key);
    if (it == spec.end() || it->is_null()) return true;
    if (!it->is_number_integer() || it->get<qint64>() < min || it->get<qint64>() > max) {
      *error = QStringLiteral("%1 must be an integer in %2..%3")
                   .arg(QLatin1String(key))
                   .arg(min)
                   .arg(max);
      return false;
    }
    *out = it->get<int>();
    return true;
  };
  std::optional<int> count, delay;
  if (!intField("count", &count, 1, 1000000) || !intField("delay_ms", &delay, 0, 600000) ||
      !intField("status", &f.status, 100, 599) ||
      !intField("code", &f.code, -2147483647, 2147483647) ||
      !intField("truncate", &f.truncate, 0, 2147483647)) {
    return std::nullopt;
  }
  f.remaining = count.value_or(1);
  f.delayMs = delay.value_or(0);
  f.msg = jsonText(spec, "msg");
  if (const auto body = spec.find("body"); body != spec.end() && !body->is_null()) {
    // A string is sent as it stands, without JSON quotes, so it can be a non-JSON body; other
    // values are serialized.
    f.rawBody = body->is_string() ? QByteArray::fromStdString(body->get<std::string>())
                                  : QByteArray::fromStdString(body->dump());
  }
  return f;
}

std::optional<ScriptedFailure> DevFailureScript::take(const HttpCall& call) {
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->path != call.path || (!it->method.isEmpty() && it->method != call.method)) continue;
    ScriptedFailure used = *it;
    // An entry with a count of 2 serves two calls and is then erased, after which a later entry
    // for the same path takes over. The copy is made first because erasing destroys the entry.
    if (--it->remaining <= 0) failures_.erase(it);
    return used;
  }
  return std::nullopt;
}

} // namespace yorb::devservice
