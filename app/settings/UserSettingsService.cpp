/*
 * Holds the signed-in user's settings in bindable properties and syncs them with one service path.
 * Replies to GET and PUT both pass through acceptedSettingsData and then applySettingsReply, so
 * the properties take on only what the service returned or the defaults. loadedUserId_ ties the
 * values to a user: it is set before a load starts and compared once a reply is in, so a late
 * reply for someone else is not applied. The language travels both ways: a reply may switch the
 * application, and the installed sync sends the application's choice to the service.
 */
#include "settings/UserSettingsService.h"

#include "auth/AuthService.h"
#include "core/http/HttpClient.h"
#include "core/i18n/AppLocaleChange.h"
#include "core/i18n/LocalePreferences.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"

#include <QPointer>

namespace yorb::settings {

namespace {

using core::Task;
using http::Json;

const QString kPath = QStringLiteral("/users/settings");

http::HttpClientOptions defaultOptions() {
  http::HttpClientOptions o = http::HttpClientOptions::serviceDefaults();
  o.connectTimeoutMs = UserSettingsService::kTimeoutMs;
  o.receiveTimeoutMs = UserSettingsService::kTimeoutMs;
  return o;
}

// The `chat` object of `data`, or none.
const Json* chatOf(const Json& data) {
  // The result points into `data`, so it is valid only as long as that value is.
  if (!data.is_object()) return nullptr;
  const auto chat = data.find("chat");
  return chat != data.end() && chat->is_object() ? &*chat : nullptr;
}

// Passes a missing `chat` on as a missing member, so the rules below need one check for both. A
// member that is present but null is returned, not treated as absent.
const Json* member(const Json* chat, const char* key) {
  if (!chat) return nullptr;
  const auto it = chat->find(key);
  return it != chat->end() ? &*it : nullptr;
}

QString textRule(const Json* chat, const char* key) {
  const Json* value = member(chat, key);
  return value ? json::trimmedOrEmpty(*value) : QString();
}

// Leans to true: only a boolean false or a text form of "false" or "0" turns the setting off. "
// False " reads as false, "no" as true, and a missing member as true.
bool booleanRule(const Json* chat, const char* key) {
  const Json* value = member(chat, key);
  if (!value) return true;
  if (value->is_boolean()) return value->get<bool>();
  const QString text = json::textForm(*value).trimmed().toLower();
  return text != u"false" && text != u"0";
}

// Gives a value from 1 to 3 whatever arrives: 2 stays 2, while 4, unreadable text or a missing
// member becomes 1. The range is checked before the cast, so a large number cannot wrap into it.
int integerRule(const Json* chat, const char* key) {
  const Json* value = member(chat, key);
  if (!value) return 1;
  const std::optional<qint64> n = json::parseDecimalInt(json::textForm(*value));
  return n && *n >= 1 && *n <= 3 ? int(*n) : 1;
}

// The body's `msg` when the body is an object holding one.
std::optional<QString> bodyMessage(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto msg = body.find("msg");
  if (msg == body.end() || msg->is_null()) return std::nullopt;
  return json::textForm(*msg);
}

// The agent id sent for a choice: trimmed, or null for none.
http::JsonBody agentIdValue(const std::optional<QString>& agentId) {
  // Blank text counts as no choice, so "  " is sent as null just like an empty optional.
  const QString id = agentId ? agentId->trimmed() : QString();
  return id.isEmpty() ? http::JsonBody(nullptr) : http::JsonBody(id.toStdString());
}

// Wraps one setting for a PUT, for example {"chat": {"friend_add_setting": 2}}; settings that are
// not being changed are not mentioned.
http::JsonBody chatBody(const char* key, http::JsonBody value) {
  http::JsonBody chat = http::JsonBody::object();
  chat[key] = std::move(value);
  return http::JsonBody{{"chat", std::move(chat)}};
}

// The saved locale, read without holding up the reply that asked for it: only a device where no
// language was ever chosen takes the service's.
Task<void> switchUnlessChosen(i18n::AppLocale locale) {
  Task<std::optional<i18n::AppLocale>> reading = i18n::loadSavedLocale();
  const std::optional<i18n::AppLocale> saved = co_await reading;
  if (saved) co_return;
  Task<bool> changing = i18n::changeAppLocale(std::move(locale));
  co_await changing;
}

Task<bool> sendPreferredLanguage(core::ServiceRegistry* services, QString tag) {
  UserSettingsService* settings = services->find<UserSettingsService>();
  if (!settings) co_return false;
  Task<bool> sending = settings->updatePreferredLanguage(std::move(tag));
  co_return co_await sending;
}

} // namespace

// Absent or misshapen data does not fail, it yields the defaults. The language is read from the
// top level of `data`, not from `chat`, and the presence of its key alone sets
// hasPreferredLanguage.
UserSettingsValues UserSettingsValues::fromData(const Json& data) {
  UserSettingsValues v;
  const Json* chat = chatOf(data);
  v.autoDelegateAgentId = textRule(chat, "auto_delegate_agent_id");
  v.voiceAutoDelegateAgentId = textRule(chat, "voice_auto_delegate_agent_id");
  v.voiceBrainAgentId = textRule(chat, "voice_brain_agent_id");
  v.voiceBrainRealtime = booleanRule(chat, "voice_brain_realtime");
  if (data.is_object()) {
    const auto language = data.find("preferred_language");
    if (language != data.end()) {
      v.hasPreferredLanguage = true;
      v.preferredLanguage = normalizeLanguageCode(json::textForm(*language));
    }
  }
  v.friendAddSetting = integerRule(chat, "friend_add_setting");
  v.allowGroupInvite = booleanRule(chat, "allow_group_invite");
  return v;
}

QString normalizeLanguageCode(const std::optional<QString>& tag) {
  const QString text = tag.value_or(QString()).trimmed().toLower().replace(u'-', u'_');
  static const char* const codes[] = {"zh", "en", "ja", "ko", "de", "fr",
                                      "es", "pt", "ru", "ar", "hi"};
  for (const char* code : codes) {
    const QString c = QString::fromLatin1(code);
    // The underscore keeps longer words from matching: "zh-Hant-TW" becomes "zh_hant_tw" and gives
    // "zh", while "eng" is neither "en" nor begins with "en_" and falls through to the default.
    if (text == c || text.startsWith(c + u'_')) return c;
  }
  return QStringLiteral("zh");
}

// `message` is written only on failure. An accepted body without `data` returns a JSON null, not
// an empty optional, so callers still see it as accepted.
std::optional<Json> acceptedSettingsData(const http::HttpResult& result, QString* message) {
  const auto unknown = [] { return i18n::tr(u"common_unknown_error"); };
  if (!result.ok()) {
    // When the failed request did bring back an object body, its `msg` is preferred and the
    // transport's own message is not used, even if `msg` is missing.
    const http::HttpError& error = result.error();
    if (error.response && error.response->data.is_object())
      *message = bodyMessage(error.response->data).value_or(unknown());
    else
      *message = error.message.isEmpty() ? unknown() : error.message;
    return std::nullopt;
  }
  const http::HttpResponse& response = result.response();
  const Json& body = response.data;
  // The order matters: `code` is read only once the body is known to be an object that has it. A
  // `code` of "0" as text is refused.
  const bool accepted = response.statusCode == 200 && body.is_object() && body.contains("code") &&
                        body.at("code").is_number() && body.at("code") == 0;
  if (!accepted) {
    *message = bodyMessage(body).value_or(unknown());
    return std::nullopt;
  }
  const auto data = body.find("data");
  return data != body.end() ? *data : Json(nullptr);
}

UserSettingsService::UserSettingsService(QObject* parent)
    : UserSettingsService(defaultOptions(), parent) {}

// The client is a child of this object and is deleted with it.
UserSettingsService::UserSettingsService(const http::HttpClientOptions& options, QObject* parent)
    : QObject(parent), client_(new http::HttpClient(options, this)) {}

UserSettingsService::~UserSettingsService() = default;

UserSettingsService* UserSettingsService::bindAuth(Session session) {
  session_ = std::move(session);
  if (session_.bindHttpClient) session_.bindHttpClient(client_);
  return this;
}

// Before bindAuth has supplied the hook this is empty, which the callers treat as nobody signed
// in.
QString UserSettingsService::signedInUserId() const {
  return session_.currentUserId ? session_.currentUserId().trimmed() : QString();
}

// Leaves loadedUserId_ alone. After a failed load the user is therefore still known, but
// hasLoadedValues_ is false, and that makes the next ensureLoaded ask again.
void UserSettingsService::restoreDefaultValues() {
  const UserSettingsValues defaults;
  autoDelegateAgentId_ = defaults.autoDelegateAgentId;
  voiceAutoDelegateAgentId_ = defaults.voiceAutoDelegateAgentId;
  voiceBrainAgentId_ = defaults.voiceBrainAgentId;
  voiceBrainRealtime_ = defaults.voiceBrainRealtime;
  preferredLanguage_ = defaults.preferredLanguage;
  friendAddSetting_ = defaults.friendAddSetting;
  allowGroupInvite_ = defaults.allowGroupInvite;
  hasLoadedValues_ = false;
}

// Clearing loadedUserId_ makes a load still in flight discard its reply. runs_ is not reset, so a
// caller still waiting on an old run cannot mistake a later one for its own.
void UserSettingsService::resetToDefaults() {
  restoreDefaultValues();
  loadedUserId_.clear();
  pendingLoad_ = Task<void>();
  pendingRun_ = 0;
  isLoading_ = false;
  isSaving_ = false;
  Q_EMIT stateReset();
}

// Replaces the values rather than merging them: a reply without `allow_group_invite` sets it to
// true. hasLoadedValues_ is set after the values, so whoever reacts to it finds them in place.
void UserSettingsService::applySettingsReply(const Json& data) {
  const UserSettingsValues v = UserSettingsValues::fromData(data);
  autoDelegateAgentId_ = v.autoDelegateAgentId;
  voiceAutoDelegateAgentId_ = v.voiceAutoDelegateAgentId;
  voiceBrainAgentId_ = v.voiceBrainAgentId;
  voiceBrainRealtime_ = v.voiceBrainRealtime;
  // A reply that names no language says nothing about it: reading that as Chinese would switch
  // the device and write "zh" back over the user's real choice.
  if (v.hasPreferredLanguage) preferredLanguage_ = v.preferredLanguage;
  friendAddSetting_ = v.friendAddSetting;
  allowGroupInvite_ = v.allowGroupInvite;
  hasLoadedValues_ = true;
  if (v.hasPreferredLanguage) applyPreferredLanguageToApp(v.preferredLanguage);
}

void UserSettingsService::applyPreferredLanguageToApp(const QString& code) {
  const QList<i18n::SupportedLanguage>& languages = i18n::supportedLanguages();
  const auto entry = std::find_if(languages.begin(), languages.end(),
                                  [&](const auto& l) { return l.locale.languageCode == code; });
  // A code the application has no language for leaves it as it is.
  if (entry == languages.end()) return;
  const std::optional<i18n::AppLocale> current = i18n::currentAppLocale();
  // Only the language code is compared, so a current locale that differs in other parts is kept.
  if (current && current->languageCode == code) return;
  switchUnlessChosen(entry->locale);
}

Task<void> UserSettingsService::ensureLoaded(bool force) {
  co_await core::bindTo(this);
  const QString id = signedInUserId();
  if (id.isEmpty()) {
    resetToDefaults();
    co_return;
  }
  if (!force && loadedUserId_ == id) {
    if (pendingRun_ != 0) {
      // A copy of the handle, because a reset or a forced load may replace pendingLoad_ while this
      // caller waits.
      Task<void> joined = pendingLoad_;
      co_await joined;
      co_return;
    }
    if (hasLoadedValues_.value()) co_return;
    // The last load of this user failed: the defaults are not the user's, so ask again.
  }
  // Set before load() is called, since load() takes the user it works for from here.
  loadedUserId_ = id;
  // Numbers start at 1, which leaves 0 free to mean that no load is running.
  const quint64 run = ++runs_;
  pendingRun_ = run;
  pendingLoad_ = load();
  Task<void> loading = pendingLoad_;
  co_await loading;
  // Only the newest run clears the handle. If a forced call starts run 4 while run 3 is waiting,
  // run 3 finds 4 here and leaves the newer load joinable.
  if (pendingRun_ == run) {
    pendingRun_ = 0;
    pendingLoad_ = Task<void>();
  }
}

Task<void> UserSettingsService::load() {
  co_await core::bindTo(this);
  isLoading_ = true;
  const QString forUser = loadedUserId_;
  Task<http::HttpResult> asking = client_->get(kPath);
  const http::HttpResult result = co_await asking;
  // Signed out or switched meanwhile: this reply is not the state's user's any more.
  if (loadedUserId_ != forUser) co_return;
  QString message;
  if (const std::optional<Json> data = acceptedSettingsData(result, &message)) {
    applySettingsReply(*data);
  } else {
    core::writeLog(QStringLiteral("[UserSettingsService][load] ") + message);
    restoreDefaultValues();
  }
  isLoading_ = false;
}

// The shared path of the setters. With nobody signed in it returns false without sending anything.
Task<bool> UserSettingsService::update(QString operation, http::JsonBody body, bool logRefusals) {
  co_await core::bindTo(this);
  const QString id = signedInUserId();
  if (id.isEmpty()) co_return false;
  // Makes loadedUserId_ this user before the PUT, as the reply is applied only if the two match.
  // The result of that load is not checked; the PUT is sent either way.
  if (loadedUserId_ != id) {
    Task<void> loading = ensureLoaded(true);
    co_await loading;
  }
  isSaving_ = true;
  http::HttpRequestOptions request;
  request.method = "PUT";
  request.path = kPath;
  request.body = std::move(body);
  Task<http::HttpResult> sending = client_->request(std::move(request));
  const http::HttpResult result = co_await sending;
  QString message;
  const std::optional<Json> data = acceptedSettingsData(result, &message);
  // The reply is the settings of the user who sent it; another user's state keeps its own.
  if (data && loadedUserId_ == id) applySettingsReply(*data);
  // The two voice agents stay quiet about a refusal and log only what went wrong on the way.
  else if (logRefusals || !result.ok())
    core::writeLog(QStringLiteral("[UserSettingsService][") + operation + QStringLiteral("] ") +
                   message);
  isSaving_ = false;
  // True says that the service accepted the change, even when the user switched meanwhile and the
  // reply was not applied here.
  co_return data.has_value();
}

Task<bool> UserSettingsService::updatePreferredLanguage(QString tagOrCode) {
  // Sent at the top level, not under `chat`, and reduced to a bare code first: "pt-BR" goes out as
  // "pt".
  http::JsonBody body{{"preferred_language", normalizeLanguageCode(tagOrCode).toStdString()}};
  return update(QStringLiteral("updatePreferredLanguage"), std::move(body));
}

Task<bool> UserSettingsService::updateAllowGroupInvite(bool allow) {
  return update(QStringLiteral("updateAllowGroupInvite"), chatBody("allow_group_invite", allow));
}

Task<bool> UserSettingsService::updateFriendAddSetting(int setting) {
  if (setting < 1 || setting > 3) {
    // This function is not a coroutine itself, so the refusal needs one to produce a finished
    // Task. The lambda captures nothing, so its task does not depend on the lambda staying alive.
    auto refused = []() -> Task<bool> { co_return false; };
    return refused();
  }
  return update(QStringLiteral("updateFriendAddSetting"), chatBody("friend_add_setting", setting));
}

Task<bool> UserSettingsService::updateVoiceBrainRealtime(bool realtime) {
  return update(QStringLiteral("updateVoiceBrainRealtime"),
                chatBody("voice_brain_realtime", realtime));
}

Task<bool> UserSettingsService::updateVoiceBrainAgentId(std::optional<QString> agentId) {
  return update(QStringLiteral("updateVoiceBrainAgentId"),
                chatBody("voice_brain_agent_id", agentIdValue(agentId)), false);
}

Task<bool> UserSettingsService::updateVoiceAutoDelegateAgentId(std::optional<QString> agentId) {
  return update(QStringLiteral("updateVoiceAutoDelegateAgentId"),
                chatBody("voice_auto_delegate_agent_id", agentIdValue(agentId)), false);
}

// Unlike the two voice agents, this one keeps the default logRefusals, so a refusal by the service
// is logged.
Task<bool> UserSettingsService::updateAutoDelegateAgentId(std::optional<QString> agentId) {
  return update(QStringLiteral("updateAutoDelegateAgentId"),
                chatBody("auto_delegate_agent_id", agentIdValue(agentId)));
}

bool canSyncPreferredLanguage(core::ServiceRegistry& registry) {
  if (!registry.isRegistered<auth::AuthService>() || !registry.isRegistered<UserSettingsService>())
    return false;
  const auth::AuthService* auth = registry.find<auth::AuthService>();
  // A missing id and one of only spaces both count as not signed in.
  return auth && !auth->currentUserId().value_or(QString()).trimmed().isEmpty();
}

void installPreferredLanguageSync(core::ServiceRegistry& registry) {
  // The hooks keep this raw pointer, so the registry must outlive the installed sync. Services are
  // looked up at each call, so they need not be registered yet when this runs.
  core::ServiceRegistry* services = &registry;
  i18n::PreferredLanguageSync sync;
  sync.canSync = [services] { return canSyncPreferredLanguage(*services); };
  sync.update = [services](QString tag) { return sendPreferredLanguage(services, std::move(tag)); };
  i18n::setPreferredLanguageSync(std::move(sync));
}

} // namespace yorb::settings
