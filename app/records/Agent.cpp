/*
 * Reads agent records from the service's JSON and answers questions about ownership, voice ability
 * and the file server's address. fromJson sends its strict reads through one AgentReader, which
 * keeps the first type error while the other reads go on. The error is checked once at the end, so
 * a partly read Agent is not returned. Lenient reads turn a value into text or a default and
 * report nothing. listFromJson applies fromJson to the elements in order and stops at the first
 * failure.
 */
#include "records/Agent.h"

#include "core/text/TextTrim.h"

#include <QUrl>

namespace yorb::agents {

namespace {

using json::field;
using json::Json;

// Reads the fields of one agent object; the first type error is kept and later reads give their
// defaults.
struct AgentReader {
  // Held by reference, so the reader must not outlive the JSON it reads.
  const Json& object;
  QString error;

  void fail(const char* key, const char* kind, const Json& value) {
    // Later errors are dropped, so the order of the reads in fromJson decides which key is named
    // when several are wrong.
    if (error.isEmpty())
      error = QStringLiteral("Agent.%1 expects %2, got %3")
                  .arg(QLatin1String(key), QLatin1String(kind), json::typeName(value));
  }

  // Any value as trimmed text; missing or null gives "".
  QString trimmedText(const char* key) const { return json::trimmedOrEmpty(field(object, key)); }

  // A JSON string taken exactly.
  QString text(const char* key, const QString& absent = {}) {
    const Json& v = field(object, key);
    if (v.is_null()) return absent;
    // A number is an error here, while trimmedText and textForm would accept it as text.
    if (!v.is_string()) {
      fail(key, "text", v);
      return absent;
    }
    return QString::fromStdString(v.get<std::string>());
  }

  // Any value in its text form, untrimmed.
  QString textForm(const char* key, const QString& absent = {}) const {
    const Json& v = field(object, key);
    return v.is_null() ? absent : json::textForm(v);
  }

  qint64 integer(const char* key, qint64 absent = 0) { return integerOf(object, key, absent); }

  qint64 integerOf(const Json& from, const char* key, qint64 absent) {
    const Json& v = field(from, key);
    if (v.is_null()) return absent;
    // The JSON type counts, not the value, so 3.0 is refused although it is whole.
    if (!v.is_number_integer()) {
      fail(key, "integer number", v);
      return absent;
    }
    return json::parseIntOr(v, absent);
  }

  // A number of any kind, truncated toward zero.
  qint64 wholeNumber(const Json& from, const char* key) {
    const Json& v = field(from, key);
    if (v.is_null()) return 0;
    // Floating numbers pass here, unlike in integerOf, so 90.5 is read as 90.
    if (!v.is_number()) {
      fail(key, "number", v);
      return 0;
    }
    return json::parseIntOr(v, 0);
  }

  bool flag(const char* key) const {
    const Json& v = field(object, key);
    // The text "true" and the number 1 both read as false, without setting an error.
    return v.is_boolean() && v.get<bool>();
  }
};

QString avatarUrlOf(const Json& object) {
  const Json& profile = field(object, "profile");
  const Json& own = field(profile, "avatar_url");
  // A profile URL that is present wins even when it is empty.
  if (!own.is_null()) return json::trimmedOrEmpty(own);
  return json::trimmedOrEmpty(field(object, "avatar_url"));
}

QHash<QString, QString> welcomeTexts(const Json& value) {
  QHash<QString, QString> out;
  // A value of another type gives no welcome lines and does not fail the record.
  if (!value.is_object()) return out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    // A locale whose value is null keeps its entry, with the word "null" as its text.
    out.insert(QString::fromStdString(it.key()),
               it->is_null() ? QStringLiteral("null") : json::textForm(*it));
  }
  return out;
}

} // namespace

json::ReadResult<Agent> Agent::fromJson(const Json& object) {
  if (!object.is_object())
    return json::ReadResult<Agent>::failure(QStringLiteral("Agent expects a map, got ") +
                                            json::typeName(object));
  AgentReader r{object, {}};
  Agent a;
  a.id = r.trimmedText("id");
  a.agentName = r.text("agent_name");
  a.introduction = r.trimmedText("introduction");
  a.profile.avatarUrl = avatarUrlOf(object);
  a.modelProvider = r.text("model_provider");
  a.systemPrompt = r.text("system_prompt");
  a.ownerId = r.trimmedText("owner_id");
  // A record without this key is taken as a remote model agent. A key of the wrong type still
  // fails the record, since the default only covers missing and null.
  a.providerType = r.integer("provider_type", kRemoteModelAgent);
  a.agentClientType = r.trimmedText("agent_client_type");
  a.localEndpoint = r.text("local_endpoint");
  a.localModelName = r.text("local_model_name");
  a.contextFile = r.text("context_file");
  a.apiEndpoint = r.text("api_endpoint");
  a.apiKey = r.text("api_key");
  a.apiKeyHint = r.text("api_key_hint");
  a.online = r.flag("online");
  a.categoryId = r.trimmedText("category_id");
  a.sortOrder = r.integer("sort_order");
  a.status = r.integer("status", 1);
  a.sessionId = r.text("session_id");
  a.isMain = r.flag("is_main");
  a.createdAt = r.integer("created_at");
  r.integer("updated_at"); // checked, not kept
  // The default keeps isVoiceCapable false for records that do not send the key.
  a.mediaCapability = r.textForm("media_capability", QStringLiteral("text"));
  a.voiceProvider = r.textForm("voice_provider");
  a.voiceModel = r.textForm("voice_model");
  a.voiceEndpoint = r.textForm("voice_endpoint");
  a.voiceId = r.textForm("voice_id");
  a.voiceApiKeyHint = r.textForm("voice_api_key_hint");
  a.voiceMaxCallSeconds = r.wholeNumber(object, "voice_max_call_seconds");
  a.voiceDailyCallLimit = r.wholeNumber(object, "voice_daily_call_limit");
  a.voiceAllowVisitor = r.flag("voice_allow_visitor");
  a.voiceWelcomeI18n = welcomeTexts(field(object, "voice_welcome_i18n"));

  const Json& config = field(object, "config");
  const Json& host = field(config, "host_meta");
  // Host facts are optional, so anything but an object leaves them at their defaults. Inside an
  // object, a port that is not a number still fails the whole record, and the error names it as
  // "Agent.file_server_port" without the path.
  if (host.is_object()) {
    a.hostname = json::trimmedOrEmpty(field(host, "hostname"));
    a.tailnetIp = json::trimmedOrEmpty(field(host, "tailnet_ip"));
    a.fileServerPort = r.wholeNumber(host, "file_server_port");
    a.fileServerHttpsPort = r.wholeNumber(host, "file_server_https_port");
  }

  // Must stay after the last strict read, or an error found later would be lost.
  if (!r.error.isEmpty()) return json::ReadResult<Agent>::failure(r.error);
  return json::ReadResult<Agent>::success(std::move(a));
}

json::ReadResult<QList<Agent>> Agent::listFromJson(const Json& array) {
  using Result = json::ReadResult<QList<Agent>>;
  if (!array.is_array())
    return Result::failure(QStringLiteral("Agent list expects a list, got ") +
                           json::typeName(array));
  QList<Agent> out;
  out.reserve(qsizetype(array.size()));
  for (const Json& element : array) {
    auto agent = fromJson(element);
    // The element's own error is passed on as it is, without its position in the list.
    if (!agent.ok()) return Result::failure(agent.error);
    out.append(std::move(*agent.value));
  }
  return Result::success(std::move(out));
}

bool Agent::isOwnedBy(const QString& userId) const {
  const QString user = text::trimmed(userId);
  // fromJson has already trimmed ownerId, so only the argument is trimmed here. The empty check
  // keeps an agent without an owner from matching a user without an id.
  return !user.isEmpty() && ownerId == user;
}

bool Agent::isVoiceCapable() const {
  // The comparison is exact, and fromJson does not trim this text, so "Voice" or "voice " does not
  // count.
  return mediaCapability == u"voice" || mediaCapability == u"multimodal";
}

QString Agent::fileServerBaseUrl() const {
  // Without a host there is no address, whatever port is known.
  if (tailnetIp.isEmpty()) return {};
  // An HTTPS port out of range counts as unknown. With HTTPS port 70000 and plain port 8080 the
  // result is an http URL on port 8080.
  const bool https = fileServerHttpsPort > 0 && fileServerHttpsPort <= 65535;
  const qint64 port = https ? fileServerHttpsPort : fileServerPort;
  if (port <= 0 || port > 65535) return {};
  QUrl url;
  url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
  url.setHost(tailnetIp, QUrl::StrictMode);
  // A text that is no host name or address is refused, not turned into another address.
  if (url.host().isEmpty()) return {};
  // The range check above makes this cast lossless.
  url.setPort(int(port));
  return url.isValid() ? url.toString(QUrl::FullyEncoded) : QString();
}

} // namespace yorb::agents
