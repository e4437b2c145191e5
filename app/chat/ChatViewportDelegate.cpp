/*
 * Takes the open chat from its route to its close, working on the controller's fields through c_.
 * onInit reads the route and the first inset; onReady checks that the chat can open, then sets up
 * the workers and starts the entry sequence, which enters the session and refreshes what surrounds
 * it. From then on the workers react to changes in the services, and both inset sources report
 * here. onClose leaves the session and takes the workers and subscriptions down. The flags
 * initialStick_ and pinnedToBottom_ decide whether a change scrolls the list.
 */
#include "chat/ChatViewportDelegate.h"

#include "agents/AgentService.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatControllerWorker.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatSessionLink.h"
#include "contacts/FriendService.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/log/CrashReporter.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/HomeTab.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

#include <QStringList>
#include <QVariantMap>

#include <cmath>

namespace yorb::chat {

namespace {

constexpr qint64 kEntryLoadDelayMs = 330;
constexpr qint64 kMessagesSettleMs = 80;
constexpr qint64 kActivitySettleMs = 80;
constexpr qint64 kFriendsSettleMs = 16;
constexpr qint64 kStaleRunGapMs = 4999;
constexpr int kInitialAvatarMembers = 9;

// Anything but a map or a hash gives an empty map, so callers can look up keys without checking
// whether the route had arguments.
QVariantMap argumentsMap(const QVariant& arguments) {
  const int type = arguments.typeId();
  if (type == QMetaType::QVariantMap) return arguments.toMap();
  if (type == QMetaType::QVariantHash) {
    QVariantMap map;
    const QVariantHash hash = arguments.toHash();
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
      map.insert(it.key(), it.value());
    return map;
  }
  return {};
}

QString describeMap(const QVariantMap& map) {
  QStringList pairs;
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    pairs << it.key() + QStringLiteral(": ") + it.value().toString();
  return u'{' + pairs.join(QStringLiteral(", ")) + u'}';
}

QString describeParameters(const QMap<QString, QString>& parameters) {
  QStringList pairs;
  for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
    pairs << it.key() + QStringLiteral(": ") + it.value();
  return u'{' + pairs.join(QStringLiteral(", ")) + u'}';
}

// The route's values come as variants; the member reader takes JSON.
nlohmann::json jsonOf(const QVariant& value) {
  // Types not listed, and the invalid variant of a missing key, become JSON null.
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
    return value.toLongLong();
  case QMetaType::Double:
    return value.toDouble();
  case QMetaType::Bool:
    return value.toBool();
  case QMetaType::QString:
    return value.toString().toStdString();
  default:
    return nullptr;
  }
}

// An id may arrive as text or as a whole number: 42 and " 42 " both give "42". Other kinds give an
// empty id.
QString textOfId(const nlohmann::json& value) {
  if (value.is_string()) return text::trimmed(QString::fromStdString(value.get<std::string>()));
  if (value.is_number_integer()) return QString::number(value.get<qint64>());
  return {};
}

} // namespace

// Values from 1 up to just below 10^10 are taken as seconds, so 1700000000 becomes 1700000000000.
// Zero, negative and larger values pass unchanged.
qint64 normalizeEpochMs(qint64 value) {
  return value > 0 && value < 10000000000LL ? value * 1000 : value;
}

// A run is stale when the newest message is not the one that triggered it and was created more
// than 4999 ms after the run's last update. With updated_at 1700000000, a message at 1700000004999
// keeps the run and one at 1700000005000 makes it stale. Without a whole-number updated_at the
// time counts as 0 and the run is never stale.
bool isStaleAgentRun(const nlohmann::json& runState, const QString& newestMsgId,
                     qint64 newestCreatedAt) {
  if (!runState.is_object()) return false;
  const auto trigger = runState.find("trigger_msg_id");
  const QString triggerId = trigger == runState.end() ? QString() : textOfId(*trigger);
  const auto updatedIt = runState.find("updated_at");
  const qint64 updated = updatedIt != runState.end() && updatedIt->is_number_integer()
                             ? normalizeEpochMs(updatedIt->get<qint64>())
                             : 0;
  return updated > 0 && newestMsgId != triggerId &&
         normalizeEpochMs(newestCreatedAt) - updated > kStaleRunGapMs;
}

// Route arguments win over route parameters, and blank values are passed over. The value comes
// back untrimmed, which is why onInit trims the session id itself.
QString ChatViewportDelegate::routeValue(const QString& key, const QString& fallback) const {
  const QString argument = argumentsMap(c_.routeArguments_).value(key).toString();
  if (!text::trimmed(argument).isEmpty()) return argument;
  const QString parameter = c_.routeParameters_.value(key);
  if (!text::trimmed(parameter).isEmpty()) return parameter;
  return fallback;
}

QList<core::SessionMember> ChatViewportDelegate::parseInitialAvatarMembers() const {
  const QVariant raw =
      argumentsMap(c_.routeArguments_).value(QStringLiteral("initial_group_avatar_members"));
  // Only a variant list is read; a value of another type means no initial members.
  if (raw.typeId() != QMetaType::QVariantList) return {};
  QList<core::SessionMember> members;
  for (const QVariant& entry : raw.toList()) {
    if (entry.typeId() != QMetaType::QVariantMap && entry.typeId() != QMetaType::QVariantHash)
      continue;
    const QVariantMap map = argumentsMap(entry);
    nlohmann::json fields = nlohmann::json::object();
    for (const char* key : {"member_id", "member_type", "display_name", "avatar_url"})
      fields[key] = jsonOf(map.value(QString::fromLatin1(key)));
    const core::SessionMember member = core::SessionMember::fromJson(fields);
    // Entries without an id are skipped and do not count toward the limit of nine.
    if (text::trimmed(member.memberId).isEmpty()) continue;
    members.append(member);
    if (members.size() == kInitialAvatarMembers) break;
  }
  return members;
}

// ---- onInit
// ------------------------------------------------------------------------------------

void ChatViewportDelegate::onInit() {
  // The connection is kept so that onClose can end it explicitly.
  c_.lifecycleConnection_ =
      QObject::connect(&im::AppLifecycleEvents::instance(), &im::AppLifecycleEvents::changed, &c_,
                       &ChatController::didChangeAppLifecycleState);
  const double inset = measureViewInset();
  c_.measuredInset_ = inset;
  c_.measuredInsetObservable_ = inset;
  // Only a positive inset is remembered, so the last height survives the inset going back to 0.
  if (inset > 0) c_.lastNonZeroInset_ = inset;
  c_.composer().updateKeyboardInset(inset);

  c_.sessionId_ = text::trimmed(routeValue(QStringLiteral("session_id")));
  c_.title_ = routeValue(QStringLiteral("title"));
  c_.sessionType_ =
      normalizeChatSessionType(routeValue(QStringLiteral("type"), QStringLiteral("private")));
  c_.initialGroupAvatarMembers_ = parseInitialAvatarMembers();
  c_.composer().restoreDraftFromMemory();
}

// ---- onReady
// -----------------------------------------------------------------------------------

void ChatViewportDelegate::onReady() {
  // Each early return below comes before the workers, listeners and keyboard subscription are set
  // up. A chat without a service, a signed-in user or a session id therefore runs none of them.
  if (c_.closed_) return;
  const QVariantMap data{{QStringLiteral("session_id"), c_.sessionId_},
                         {QStringLiteral("title"), c_.title_},
                         {QStringLiteral("type"), c_.sessionType_.value()},
                         {QStringLiteral("route"), c_.routeName_}};
  core::CrashReporter::current().addBreadcrumb(QStringLiteral("chat_ctrl"),
                                               QStringLiteral("onReady ") + describeMap(data));
  core::writeLog(QStringLiteral("[ChatCtrl] onReady: ") + describeMap(data));

  if (!c_.im_) {
    core::writeLog(QStringLiteral("⚠️ [ChatCtrl] onReady: no chat service"));
    return;
  }
  if (!c_.im_->auth().isSignedIn()) {
    core::RootRouteNavigator::resetToLogin();
    return;
  }
  if (c_.sessionId_.isEmpty()) {
    core::CrashReporter::current().captureMessage(
        QStringLiteral("ChatCtrl onReady: sessionId is EMPTY, route=") + c_.routeName_ +
            QStringLiteral(" args=") + describeMap(argumentsMap(c_.routeArguments_)) +
            QStringLiteral(" params=") + describeParameters(c_.routeParameters_),
        core::CrashReporter::Level::error);
    // Goes home only from a route that is not a home tab already; without a root router it stays
    // put.
    const core::Router* router = core::Router::root();
    if (router &&
        !core::isHomeTabRoute(core::RootRouteNavigator::routePath(router->currentRouteName())))
      core::goHome();
    return;
  }
  if (auto* background = c_.registry_->isRegistered<core::ChatBackgroundService>()
                             ? c_.registry_->find<core::ChatBackgroundService>()
                             : nullptr)
    background->reloadForCurrentUser();
  // The chat can close before this timer fires, so runEntrySequence checks closed_ again.
  c_.entryStepTimer_.startOnce(0, [this] { runEntrySequence(); });
  installWorkers();
  c_.syncDelegationSettings();
  c_.composer().attachComposerListeners();
  c_.composer().restoreDraft();
  c_.keyboardHeight_ = 0.0;
  // The keyboard source calls a plain function, not a slot tied to the controller's lifetime, so
  // the callback watches the controller through a QPointer and also checks closed_.
  QPointer<ChatController> self = &c_;
  c_.keyboardSubscription_ = c_.keyboardSource_->subscribe([self](double height) {
    if (self && !self->closed_) self->viewport().onKeyboardHeightChanged(height);
  });
}

// Needs a chat service, which onReady has checked. Each numbered worker owns the connections,
// notifiers and debounce timer of one group of reactions. The debounced reactions hold a reference
// to their worker, so the worker has to be created before they are connected.
void ChatViewportDelegate::installWorkers() {
  im::ImService& im = *c_.im_;
  const QString id = c_.sessionId_;
  auto make = [this] { return std::make_unique<ChatController::Worker>(*c_.scheduler_); };
  // A reaction that runs only while the chat is open.
  auto guarded = [this](std::function<void()> fn) {
    // The closed check is made when the reaction runs. For a debounced one that is when its timer
    // fires, so a chat closed in the meantime is not touched.
    return [this, fn = std::move(fn)] {
      if (!c_.closed_) fn();
    };
  };
  auto debounced = [guarded](ChatController::Worker& w, qint64 ms, std::function<void()> fn) {
    return [&w, ms, fn = guarded(std::move(fn))] { w.debounce.startOnce(ms, fn); };
  };
  auto& workers = c_.workers_;

  // 1: every change of the open list rebuilds the message view; a reply draft waiting for its
  // message looks again.
  workers[1] = make();
  const auto onList = guarded([this] {
    c_.rebuildMessageView();
    if (c_.composer().pendingReplyId()) c_.composer().applyPendingReply();
  });
  workers[1]->connections.push_back(
      QObject::connect(&im.openMessages(), &im::MessageListModel::changed, &c_, onList));
  // The signal reports later changes only; this call builds the view from what the list holds now.
  c_.rebuildMessageView();

  // 2: what settles after the list.
  workers[2] = make();
  workers[2]->connections.push_back(
      QObject::connect(&im.openMessages(), &im::MessageListModel::changed, &c_,
                       debounced(*workers[2], kMessagesSettleMs, [this] { onMessagesSettled(); })));

  // 3: delegation states.
  workers[3] = make();
  workers[3]->notifiers.push_back(
      im.bindableDelegateStates().addNotifier(guarded([this] { c_.syncDelegationSettings(); })));

  // 5 and 6: member and removal revisions of this session (those seen now are not acted on).
  c_.group().noteRevisionsSeen();
  workers[5] = make();
  // The signal names its session, and only this chat's own id gets through; revisions of other
  // groups are ignored.
  workers[5]->connections.push_back(
      QObject::connect(&im, &im::ImService::groupMembersRevisionChanged, &c_,
                       [this, id, fn = guarded([this] { c_.onMemberRevisionChanged(); })](
                           const QString& session, qint64) {
                         if (text::trimmed(session) == id) fn();
                       }));

  workers[6] = make();
  workers[6]->notifiers.push_back(im.bindableSessionRemovalRevisions().addNotifier(
      guarded([this] { c_.onRemovalRevisionChanged(); })));

  // 7: the session list.
  workers[7] = make();
  // The list's own signal and its version property lead to the same refresh, so a change in either
  // updates the peer's name and avatar.
  const auto onSessions = guarded([this] {
    c_.refreshPeerName(false);
    c_.refreshPeerAvatar(false);
  });
  workers[7]->connections.push_back(
      QObject::connect(&im.sessionList(), &im::SessionListModel::changed, &c_, onSessions));
  workers[7]->notifiers.push_back(im.bindableSessionListVersion().addNotifier(onSessions));

  // 8: session activity.
  workers[8] = make();
  workers[8]->notifiers.push_back(im.bindableSessionActivities().addNotifier(
      debounced(*workers[8], kActivitySettleMs, [this] { scrollIfFollowing(); })));

  if (contacts::FriendService* friends = c_.friendService_) {
    // Both are run once before the list is listened to, and their results are dropped. Later calls
    // hand their result to onMembersChanged.
    c_.friendsChanged();
    c_.senderNamesChanged();
    workers[9] = make();
    workers[9]->connections.push_back(
        QObject::connect(&friends->friends, &core::RecordListSignals::listChanged, &c_,
                         debounced(*workers[9], kFriendsSettleMs, [this] {
                           c_.onMembersChanged(c_.friendsChanged());
                           c_.senderNamesChanged();
                           c_.refreshPeerName(false);
                           c_.refreshPeerAvatar(false);
                         })));
    workers[10] = make();
    workers[10]->notifiers.push_back(friends->profileRevision.addNotifier(guarded([this] {
      c_.onMembersChanged(c_.senderNamesChanged());
      c_.refreshPeerName(false);
      c_.refreshPeerAvatar(false);
    })));
  }
  if (agents::AgentService* agents = c_.agentService_) {
    // Own and shared agents share this reaction. It passes an empty set of members, unlike the
    // friend reactions, which pass on what changed.
    const auto onAgents = guarded([this] {
      c_.refreshPeerAvatar(false);
      c_.onMembersChanged({});
    });
    workers[11] = make();
    workers[11]->notifiers.push_back(agents->agents.addNotifier(onAgents));
    workers[12] = make();
    workers[12]->notifiers.push_back(agents->sharedAgents.addNotifier(onAgents));
  }
}

// ---- The entry sequence
// ------------------------------------------------------------------------

void ChatViewportDelegate::resetViewport() {
  // Sets the scroll state of a freshly opened chat: following the bottom, no gesture under way and
  // no extent seen. With initialStick_ set, settled messages scroll down even if the pinned flag
  // is lost.
  c_.pinnedToBottom_ = true;
  c_.userDragging_ = false;
  c_.wheelScrolling_ = false;
  c_.lastDragEndAtMs_.reset();
  c_.initialStick_ = true;
  c_.extentSeen_ = false;
  c_.lastMaxExtent_ = 0.0;
  c_.loadingOlder_ = false;
}

void ChatViewportDelegate::runEntrySequence() {
  if (c_.closed_ || !c_.im_) return;
  im::ImService& im = *c_.im_;
  const QString& id = c_.sessionId_;
  resetViewport();
  syncHasMoreOlder();
  c_.sessionType_ = normalizeChatSessionType(im.sessionTypeOf(id, c_.sessionType_.value()));
  const QString type = c_.sessionType_.value();
  // Read before the title is written below, because that write puts the session into the list and
  // could make an unknown one look known.
  const bool known = im.isSessionKnown(id);
  // The route's title only fills a gap; a title the service already has is not overwritten.
  if (!text::trimmed(c_.title_).isEmpty() && !im.hasSessionTitle(id))
    c_.sessions_->updateSessionLocally(id, c_.title_, type);
  c_.sessions_->enterSession(id, kEntryLoadDelayMs);
  if (im.isConnected())
    im.requestDelegateListIfReady();
  else
    im.reconnectIfConfigured();
  const auto session = im.findSession(id);
  c_.isVisitor_ = session && session->isVisitor;
  // Group info is refreshed for groups, unknown sessions and visitors; a known chat that is none
  // of these has its group state cleared instead. A known private visitor chat gets both this
  // refresh and the peer refresh below, while an unknown private one gets only this.
  if (type == u"group" || !known || c_.isVisitor_.value()) {
    c_.refreshGroupInfo(type != u"group");
  } else {
    c_.applyVisitorInfo(std::nullopt);
    c_.resetGroupState();
  }
  if (type != u"group" && known) {
    c_.refreshPeerName(true);
    c_.refreshPeerAvatar(true);
  }
  c_.refreshAgents();
  c_.requestUnknownProfiles();
  c_.requestScrollToBottom();
}

// ---- After the list settled
// --------------------------------------------------------------------

void ChatViewportDelegate::syncHasMoreOlder() {
  if (!c_.im_) return;
  c_.hasMoreOlder_ = c_.im_->state().messages.hasMoreOlder;
}

// Runs once the list has been quiet for the settle time. A stale run is dropped before the scroll
// is requested. With neither flag set, no scroll is requested and a reader further up keeps their
// place.
void ChatViewportDelegate::onMessagesSettled() {
  syncHasMoreOlder();
  c_.pruneAnsweredApprovals();
  if (c_.friendService_) c_.requestUnknownProfiles();
  dropStaleAgentRun();
  if (c_.initialStick_)
    c_.requestScrollToBottom(true);
  else if (c_.pinnedToBottom_)
    c_.requestScrollToBottom();
}

void ChatViewportDelegate::scrollIfFollowing() {
  if (c_.initialStick_ || c_.pinnedToBottom_) c_.requestScrollToBottom();
}

void ChatViewportDelegate::dropStaleAgentRun() {
  if (!c_.im_ || !c_.sessions_) return;
  const im::MessageListModel& list = c_.im_->openMessages();
  // last() needs an element, and without a message there is nothing to compare the run with.
  if (list.isEmpty()) return;
  const std::optional<nlohmann::json> run = c_.sessions_->agentRunState(c_.sessionId_);
  if (!run) return;
  if (isStaleAgentRun(*run, list.last().msgId, list.last().createdAt))
    c_.sessions_->removeAgentRunState(c_.sessionId_);
}

// ---- Insets
// ------------------------------------------------------------------------------------

double ChatViewportDelegate::measureViewInset() const {
  // Without an attached view the inset counts as 0, as with a closed keyboard.
  return c_.attachedView_ ? c_.attachedView_->bottomViewInset() : 0.0;
}

void ChatViewportDelegate::onWindowMetricsChanged() {
  // Visibility has to be read before the new inset is stored and the composer updated;
  // noteInsetChange needs both the old and the new state.
  const bool wasVisible = c_.effectiveKeyboardInset() > 0 || c_.pendingKeyboardInset() > 0;
  const double inset = measureViewInset();
  // Compares with the last accepted value, not the last reported one, so small steps add up: from
  // 300.0, a report of 300.4 is ignored, and 300.8 is then accepted.
  if (std::abs(inset - c_.measuredInset_) < 0.5) return;
  c_.measuredInset_ = inset;
  c_.measuredInsetObservable_ = inset;
  if (inset > 0) c_.lastNonZeroInset_ = inset;
  c_.composer().updateKeyboardInset();
  const bool isVisible = c_.effectiveKeyboardInset() > 0 || c_.pendingKeyboardInset() > 0;
  c_.noteInsetChange(wasVisible, isVisible);
}

// The second source of the inset, filtered like the window's. It changes keyboardHeight_ only and
// leaves the measured inset and lastNonZeroInset_ alone.
void ChatViewportDelegate::onKeyboardHeightChanged(double height) {
  const bool wasVisible = c_.effectiveKeyboardInset() > 0 || c_.pendingKeyboardInset() > 0;
  if (std::abs(height - c_.keyboardHeight_.value()) < 0.5) return;
  c_.keyboardHeight_ = height;
  c_.composer().updateKeyboardInset();
  const bool isVisible = c_.effectiveKeyboardInset() > 0 || c_.pendingKeyboardInset() > 0;
  c_.noteInsetChange(wasVisible, isVisible);
}

// ---- onClose
// -----------------------------------------------------------------------------------

void ChatViewportDelegate::onClose() {
  ++wheelScrollGeneration_;
  QObject::disconnect(c_.lifecycleConnection_);
  // A chat that never named a session never entered one, so it leaves none (not the open one).
  if (!c_.sessionId_.isEmpty() && c_.sessions_) c_.sessions_->leaveSession(c_.sessionId_);
  // installWorkers fills no slot 4, and slots 9 to 12 only when their services exist; resetting an
  // empty slot does nothing.
  for (int n : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 8})
    c_.workers_[n].reset();
  // The subscription handle is itself the call that ends it. Clearing it afterwards keeps a second
  // onClose from calling it again.
  if (c_.keyboardSubscription_) {
    c_.keyboardSubscription_();
    c_.keyboardSubscription_ = nullptr;
  }
  c_.composer().onClose();
}

} // namespace yorb::chat
