#pragma once

#include "DevAgentQueue.h"
#include "DevHistory.h"
#include "DevHttpServer.h"
#include "DevSocketHub.h"
#include "DevState.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace yorb::devservice {

// What the route and command tables work on. Each family registers its routes and socket
// commands in its own file through one of the functions below.
struct DevContext {
  DevState& state;
  DevSocketHub& hub;
  DevHttpServer& http;
  quint16 port = 0;
  // The demo agent's queue of each session (messages and queue commands share it).
  std::shared_ptr<DevAgentQueue> agentQueue = std::make_shared<DevAgentQueue>();
  // Every session's messages, which the history pages serve and the pushes extend.
  std::shared_ptr<DevHistory> history = std::make_shared<DevHistory>();
  // A service never gives a message id twice, and a client keeps what it stored across the
  // stand-in's launches (a demo profile, a test's store): each launch counts from its start time,
  // a thousand ids per millisecond, above every id an earlier launch can have given.
  qint64 nextMessageId = QDateTime::currentMSecsSinceEpoch() * 1000 + 1;

  // The next id of a message this service makes: sent, pushed, posted, streamed or relayed.
  QString newMessageId() { return QString::number(nextMessageId++); }

  QString wsEndpoint() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(port); }
  // The account of the request's bearer token; null with `rejection` set to the 401 reply.
  const DevAccount* authorize(const HttpCall& call, HttpReply* rejection) const;
};

// The data of a sign-in grant: tokens, lifetime, the user, and the region with its socket
// endpoint when the service runs one.
Json grantJson(const DevContext& context, const DevTokenGrant& grant, const DevAccount& account);

void registerAuthRoutes(DevContext& context);
void registerQrRoutes(DevContext& context);
void registerFeatureRoutes(DevContext& context);
void registerUpdateFeedRoutes(DevContext& context);
// The support page and the legal documents of the service's web site.
void registerSiteDocumentRoutes(DevContext& context);
void registerControlRoutes(DevContext& context);
// Changes to a seeded group: settings, one member, a removal, the detail's answer code.
void registerGroupControlRoutes(DevContext& context);
// The group session requests: settings, nickname, member rights and roles, owner transfer,
// leaving, adding and removing members, dissolving, converting a private session.
void registerGroupRoutes(DevContext& context);
// delegate_start, delegate_stop and delegate_list of the sessions' AI delegates.
void registerDelegateCommands(DevContext& context);
void registerMediaRoutes(DevContext& context);
// Abuse reports: screenshot presigns, their upload target and the filed reports.
void registerReportRoutes(DevContext& context);
void registerLinkRoutes(DevContext& context);
// The bytes of a generated media file of `size` bytes: byte i is (7 i + 13) mod 251.
QByteArray generatedMediaBytes(qint64 size);
void registerConnectionCommands(DevContext& context);
struct DevAgentBook;
// Categories first: their fixed paths must win over the agent routes' "{id}" segments.
void registerAgentCategoryRoutes(DevContext& context, const std::shared_ptr<DevAgentBook>& book);
void registerAgentRoutes(DevContext& context, const std::shared_ptr<DevAgentBook>& book);
// The eggs marketplace: search and install.
void registerEggRoutes(DevContext& context, const std::shared_ptr<DevAgentBook>& book);
void registerSocketControlRoutes(DevContext& context);
// Voice calls: room grants, answers and the control routes that ring and end calls.
void registerCallRoutes(DevContext& context);
// The session reads: list pages, changes since a cursor, one session's detail.
void registerSessionRoutes(DevContext& context);
// Mute, pin, rename, create and open_latest; session_history_reset and its query.
void registerSessionActions(DevContext& context, const std::shared_ptr<DevAgentBook>& agents);
// The user's favorite sessions: add, remove, the ids and the entries.
void registerFavoriteRoutes(DevContext& context);
// The agent notification preferences of each user ("/notification-prefs").
void registerNotificationPrefRoutes(DevContext& context);
// The signed-in devices of each user ("/devices/sessions").
void registerDeviceRoutes(DevContext& context);
// Incoming webhooks ("/api/webhooks", "/api/sessions/{id}/webhooks") and their URLs.
void registerWebhookRoutes(DevContext& context);
// The user's server-kept chat settings and preferred language ("/users/settings").
void registerUserSettingsRoutes(DevContext& context);
// The web chat widget sites ("/widget/sites/"), seeded from an account's "widget_sites".
void registerWidgetSiteRoutes(DevContext& context);
// The relay gateway ("/gateway"): models, relay settings, agents, wallet, credentials, top-ups.
void registerGatewayRoutes(DevContext& context, const std::shared_ptr<DevAgentBook>& agentBook);
// Friend and group codes of share links and QR codes, resolved.
void registerShareCodeRoutes(DevContext& context);
// Captchas, SMS and e-mail codes, phone sign-in and binding, registration and password reset,
// with the control routes that read the issued answers and codes.
void registerVerificationRoutes(DevContext& context);
// The own account: profile, username, avatar upload and deletion.
void registerAccountRoutes(DevContext& context);
// A captcha picture of `answer` (digits) as PNG bytes, drawn without fonts.
QByteArray drawCaptchaPng(const QString& answer);
// agent_file_list and agent_create_folder, answered for the demo agent's seeded host.
struct DevHostTree;
void registerAgentHostCommands(DevContext& context, std::shared_ptr<DevHostTree> tree);
// The user's favourite host paths ("/users/favorites/paths").
void registerFavoritePathRoutes(DevContext& context);
// The friends family, the user search and profiles, friend_sync and the friend controls.
void registerFriendRoutes(DevContext& context);
// The message history pages and the control route that adds messages.
void registerMessageRoutes(DevContext& context);
// Read receipts and presence: session_read, session_activity_set and session_activity_list.
void registerReadAndPresenceCommands(DevContext& context);
// Messages: send_msg with its ack, pushes to the other members and the demo agent's streamed
// replies; control routes that push messages, edits and revokes and script the agent.
void registerMessageCommands(DevContext& context);
// The agent toolbar (get, action with its ack and sync), the agent session bindings and the
// agent hosts' skills (enable, disable, upload, refresh).
void registerAgentToolbarCommands(DevContext& context);
// The user's skill library ("/skills").
void registerSkillRoutes(DevContext& context);
// The demo agent's queue: snapshot query, hold, edit, cancel, clear and reorder.
void registerAgentQueueCommands(DevContext& context);
// The toolbar's stop: ends a running turn that the seed started (a streamed reply ends by itself)
// and starts the next queued one.
void stopSeededTurn(DevContext& context, const QString& sessionId);
// The local inference relay: the start and its acknowledgement, the chunks and finish frames
// kept, the control routes of the local agent's hint.
void registerLocalInferenceCommands(DevContext& context);
// Conversation audits of the seeded messages marked for it: manifest, span pages, content chunks.
void registerAuditCommands(DevContext& context);
// The `local_inference` hint of a send_ack for a message `msgId` to `peerId`; none unless the peer
// is the local agent.
std::optional<Json> localInferenceHint(const QString& sessionId, const QString& peerId,
                                       const QString& msgId);

} // namespace yorb::devservice
