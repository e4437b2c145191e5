#pragma once

#include "core/json/JsonReaders.h"

#include <QHash>
#include <QList>
#include <QString>

namespace yorb::agents {

// How an agent is reached (`provider_type`).
inline constexpr qint64 kRemoteModelAgent = 1;
inline constexpr qint64 kLocalModelAgent = 2;
inline constexpr qint64 kAgentApiAgent = 3;
inline constexpr qint64 kVoiceAgent = 4;

struct AgentProfile {
  QString avatarUrl;
  bool operator==(const AgentProfile&) const = default;
};

// One agent as the service describes it. Records are values that are never changed in place: a
// changed agent is a new record from the service that replaces the old one in its list.
struct Agent {
  QString id;        // trimmed
  QString agentName; // as sent, blanks kept
  QString introduction;
  AgentProfile profile;
  QString modelProvider;
  QString systemPrompt;
  QString ownerId;
  qint64 providerType = kRemoteModelAgent;
  QString agentClientType;
  QString localEndpoint;
  QString localModelName;
  QString contextFile;
  QString apiEndpoint;
  QString apiKey; // a secret: shown masked, never logged
  QString apiKeyHint;
  bool online = false; // as the service saw it when it answered; live presence comes first
  QString categoryId;
  qint64 sortOrder = 0;
  qint64 status = 1;
  QString sessionId;
  bool isMain = false;
  qint64 createdAt = 0;
  QString mediaCapability = QStringLiteral("text"); // "text", "voice" or "multimodal"
  QString voiceProvider;
  QString voiceModel;
  QString voiceEndpoint;
  QString voiceId;
  QString voiceApiKeyHint;
  qint64 voiceMaxCallSeconds = 0;
  qint64 voiceDailyCallLimit = 0;
  bool voiceAllowVisitor = false;
  QHash<QString, QString> voiceWelcomeI18n; // locale -> welcome line
  // Address facts of the machine the agent runs on (`config`.`host_meta`).
  QString hostname;
  QString tailnetIp;
  qint64 fileServerPort = 0;
  qint64 fileServerHttpsPort = 0;

  // Texts, integers and numbers of the wrong JSON type fail the whole record, with the error text
  // "Agent.<key> expects <kind>, got <type>"; flags are true only for the boolean true.
  static json::ReadResult<Agent> fromJson(const json::Json& object);
  // Every element must be an agent object; one bad element fails the list.
  static json::ReadResult<QList<Agent>> listFromJson(const json::Json& array);

  // False for everybody when nobody is signed in (an empty trimmed user id).
  bool isOwnedBy(const QString& userId) const;
  bool isVoiceCapable() const;
  // "https://<tailnet ip>:<https port>" when both are known, else "http://<tailnet ip>:<port>",
  // else empty.
  QString fileServerBaseUrl() const;

  bool operator==(const Agent&) const = default;
};

} // namespace yorb::agents
