/*
 * Gathers what one chat page needs and passes the page's calls on to the parts that do the work.
 * The constructor takes each collaborator from the environment it is given and falls back to the
 * registry, the router or a shared default. The delegates are created on first use, hold a
 * reference back to the controller and work on its fields, so text, focus, timers and session id
 * are shared state. Between onReady and onClose the composer's focus changes are listened to, and
 * onClose ends by setting the closed flag that delayed callbacks test. What is coded here in full
 * is mainly the remote file picking and the keyboard inset rules.
 */
#include "chat/ChatController.h"

#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "chat/ChatAgentDelegate.h"
#include "chat/ChatAttachmentDelegate.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatControllerWorker.h"
#include "chat/ChatForwardDelegate.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatMarkdownWarmup.h"
#include "chat/ChatMentionDelegate.h"
#include "chat/ChatQueueEditDelegate.h"
#include "chat/ChatSessionLink.h"
#include "chat/ChatStatusLineDelegate.h"
#include "chat/ChatViewportDelegate.h"
#include "chat/ForwardTargetProvider.h"
#include "chat/composer/ChatComposerState.h"
#include "contacts/FriendService.h"
#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/HomeTab.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"
#include "richtext/ChatMarkdownPipeline.h"

namespace yorb::chat {

QString chatControllerTag(const QString& sessionId) {
  // The id is trimmed first, so " 42 " and "42" both give "chat:42" and lead to the same
  // controller tag.
  return QStringLiteral("chat:") + text::trimmed(sessionId);
}

// There are just two results: " Group " becomes "group", while an empty or unknown type becomes
// "private". Callers can compare the result without handling a third case.
QString normalizeChatSessionType(const QString& type) {
  return text::trimmed(type).toLower() == u"group" ? QStringLiteral("group")
                                                   : QStringLiteral("private");
}

namespace {

core::ServiceRegistry& registryOf(const ChatController::Environment& env) {
  return env.registry ? *env.registry : core::ServiceRegistry::instance();
}

std::shared_ptr<im::ImScheduler> schedulerOf(const ChatController::Environment& env,
                                             im::ImService* im) {
  // An explicit scheduler wins, then the one the chat service runs on, so that the controller's
  // timers and the service share one clock. The system scheduler is left for a controller without
  // a service.
  if (env.scheduler) return env.scheduler;
  if (im) return im->state().scheduler;
  return im::ImScheduler::system();
}

// A coroutine of its own, so that nothing it uses lives in the caller's lambda.
core::Task<std::shared_ptr<core::Preferences>> openPreferences(QPointer<im::ImService> im) {
  // The QPointer is tested when the body runs, so a service destroyed by then yields a null
  // pointer instead of a call on a dead object.
  co_return im ? im->preferences() : std::shared_ptr<core::Preferences>();
}

// The session id is taken by value because the coroutine can outlive the caller's string. An
// unregistered or absent service gives a default-constructed result, not an error.
core::Task<im::SessionDetailResult> registrySessionDetail(core::ServiceRegistry* registry,
                                                          QString sessionId) {
  if (!registry->isRegistered<im::SessionService>()) co_return im::SessionDetailResult{};
  QPointer<im::SessionService> service = registry->find<im::SessionService>();
  if (!service) co_return im::SessionDetailResult{};
  core::Task<im::SessionDetailResult> fetch = im::fetchSessionDetail(*service, sessionId);
  co_return co_await fetch;
}

} // namespace

// Later members are built from earlier ones: registry_ from env_, im_ from registry_, scheduler_
// from im_, and the timers from *scheduler_. C++ initialises members in the order the class
// declares them, not in the order of this list, so moving a declaration in the header can make one
// of these read an uninitialised member.
ChatController::ChatController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), registry_(&registryOf(env_)),
      im_(env_.chatService ? env_.chatService : registry_->find<im::ImService>()),
      agentService_(registry_->find<agents::AgentService>()),
      friendService_(registry_->isRegistered<contacts::FriendService>()
                         ? registry_->find<contacts::FriendService>()
                         : nullptr),
      scheduler_(schedulerOf(env_, im_)),
      keyboardSource_(env_.keyboard ? env_.keyboard : &KeyboardHeightSource::desktop()),
      composerText_(new ComposerTextController(this)), composerFocus_(new ComposerFocusNode(this)),
      insetSettleTimer_(*scheduler_), insetHoldTimer_(*scheduler_), focusDelayTimer_(*scheduler_),
      focusRestoreTimer_(*scheduler_), resumeRefocusTimer_(*scheduler_),
      composingRefreshTimer_(*scheduler_), draftSaveTimer_(*scheduler_),
      deferredFlushTimer_(*scheduler_), entryStepTimer_(*scheduler_) {
  // The route given in the environment comes before the one the root router currently shows. With
  // neither, the route fields keep their initial values and construction goes on.
  const core::RouteInstance* route = env_.route;
  if (!route && core::Router::root()) route = core::Router::root()->current();
  if (route) {
    routeName_ = route->name;
    routeArguments_ = route->arguments;
    routeParameters_ = route->parameters;
  }
  // The link may stay null when neither a link nor a chat service exists. That is logged but not
  // fatal, so code using sessions_ has to test it, as onClose does.
  sessions_ = env_.sessions;
  if (!sessions_ && im_) sessions_ = makeImChatSessionLink(*im_);
  if (!sessions_)
    core::writeLog(QStringLiteral("⚠️ ChatController: no chat service registered"));
  markdown_ = env_.markdown ? env_.markdown : &richtext::ChatMarkdownPipeline::shared();
  currentUser_ = env_.currentUser;
  if (!currentUser_) {
    core::ServiceRegistry* registry = registry_;
    QPointer<im::ImService> im = im_;
    // The user is looked up at each call, so a change of account after construction is seen. If an
    // auth service is found, its answer is final, even when nobody is signed in; the chat service
    // is asked only without one, and then just the id is filled in. The lambda holds no pointer to
    // the controller.
    currentUser_ = [registry, im]() -> std::optional<auth::AuthUser> {
      if (registry->isRegistered<auth::AuthService>())
        if (auth::AuthService* service = registry->find<auth::AuthService>())
          return service->user();
      if (!im) return std::nullopt;
      const std::optional<QString> id = im->auth().currentUserId();
      if (!id) return std::nullopt;
      auth::AuthUser user;
      user.id = *id;
      return user;
    };
  }
  sessionDetail_ = env_.sessionDetail;
  if (!sessionDetail_) {
    core::ServiceRegistry* registry = registry_;
    sessionDetail_ = [registry](QString id) { return registrySessionDetail(registry, id); };
  }
  preferences_ = env_.preferences;
  if (!preferences_) {
    QPointer<im::ImService> im = im_;
    preferences_ = [im] { return openPreferences(im); };
  }
}

ChatController::ChatController() : ChatController(Environment{}) {}

ChatController::~ChatController() = default;

im::ImService* ChatController::chatService() const {
  return im_.data();
}

// ---- Parts
// ------------------------------------------------------------------------------------

ChatViewportDelegate& ChatController::viewport() {
  // Creation on first use means that even a call made during closing can build the part. Nothing
  // locks the test and the assignment, so the accessors have to be called from one thread.
  if (!viewport_) viewport_ = std::make_unique<ChatViewportDelegate>(*this);
  return *viewport_;
}

ChatComposerDelegate& ChatController::composer() {
  if (!composer_) composer_ = std::make_unique<ChatComposerDelegate>(*this);
  return *composer_;
}

ChatAttachmentDelegate& ChatController::attachments() {
  if (!attachments_) attachments_ = std::make_unique<ChatAttachmentDelegate>(*this);
  return *attachments_;
}

ChatComposerState& ChatController::composerState() {
  if (!composerState_) composerState_ = std::make_unique<ChatComposerState>(*this);
  return *composerState_;
}

// Const readers such as chatTitle need this part too, so it is created from a const method and
// given a mutable controller through the const_cast. That is valid only as long as no
// ChatController object is itself declared const.
ChatNamesDelegate& ChatController::names() const {
  if (!names_) names_ = std::make_unique<ChatNamesDelegate>(const_cast<ChatController&>(*this));
  return *names_;
}

ChatStatusLineDelegate& ChatController::statusLine() const {
  if (!statusLine_)
    statusLine_ = std::make_unique<ChatStatusLineDelegate>(const_cast<ChatController&>(*this));
  return *statusLine_;
}

ChatGroupDelegate& ChatController::group() const {
  if (!group_) group_ = std::make_unique<ChatGroupDelegate>(const_cast<ChatController&>(*this));
  return *group_;
}

ChatAgentDelegate& ChatController::agent() const {
  if (!agent_) agent_ = std::make_unique<ChatAgentDelegate>(const_cast<ChatController&>(*this));
  return *agent_;
}

std::optional<auth::AuthUser> ChatController::currentUser() const {
  return currentUser_ ? currentUser_() : std::nullopt;
}

// An empty string stands for "no user", so callers must not take two empty ids for the same
// person.
QString ChatController::myUserId() const {
  const std::optional<auth::AuthUser> user = currentUser();
  return user ? text::trimmed(user->id) : QString();
}

QString ChatController::boundAgentId() const {
  return agent().boundAgentId();
}

// Returns the normalised type that was stored, not the raw input, so the caller can go on with the
// same value the controller holds.
QString ChatController::setSessionType(const QString& raw) {
  sessionType_ = normalizeChatSessionType(raw);
  return sessionType_.value();
}

// ---- Lifecycle
// --------------------------------------------------------------------------------

void ChatController::onInit() {
  viewport().onInit();
}

void ChatController::onReady() {
  if (closed_) return;
  viewport().onReady();
  // The unique connection keeps a second onReady from connecting the slot twice, which would
  // handle each focus change two times.
  QObject::connect(composerFocus_, &ComposerFocusNode::focusChanged, this,
                   &ChatController::onComposerFocusChanged, Qt::UniqueConnection);
}

// A second call does nothing. The cleanup steps run while closed_ is still false, and the flag is
// set last; from then on a pending refocus from the composer, which tests closed_, returns without
// touching the focus.
void ChatController::onClose() {
  if (closed_) return;
  releaseEditingQueueHold();
  clearSelectionFlags();
  if (sessions_) sessions_->setGroupTargetAgent(sessionId_, QString());
  QObject::disconnect(composerFocus_, &ComposerFocusNode::focusChanged, this,
                      &ChatController::onComposerFocusChanged);
  viewport().onClose();
  senderSnapshots_.clear();
  friendSnapshots_.clear();
  ChatMarkdownWarmup::instance().cancelFor(sessionId_);
  closed_ = true;
}

void ChatController::didChangeAppLifecycleState(im::AppLifecycleState state) {
  // The three background states share one branch that saves the draft, since the app may not come
  // back from them. There is no default branch, so a compiler that checks enum switches can point
  // out a newly added state.
  switch (state) {
  case im::AppLifecycleState::paused:
  case im::AppLifecycleState::inactive:
  case im::AppLifecycleState::hidden: // a desktop window going to the background
    saveDraftNow();
    return;
  case im::AppLifecycleState::resumed:
    if (im_) im_->requestAgentToolbar(sessionId_);
    return;
  case im::AppLifecycleState::detached:
    return;
  }
}

void ChatController::didChangeMetrics() {
  viewport().onWindowMetricsChanged();
}

void ChatController::attachView(ChatInsetView* view) {
  if (view == attachedView_) return;
  attachedView_ = view;
}

void ChatController::setExpandedComposerFocusNode(ComposerFocusNode* node) {
  expandedFocus_ = node;
}

void ChatController::releaseExpandedComposerFocusNode(ComposerFocusNode* node) {
  // Only the node that is still current is cleared. If view A sets its node, view B then sets its
  // own and A is released late, B's node stays in place.
  if (expandedFocus_ == node) expandedFocus_ = nullptr;
}

void ChatController::leaveChat() {
  // The draft is saved before navigation, because popping the route can lead to the closing of
  // this controller.
  saveDraftNow();
  core::Router* router = core::Router::root();
  if (router && router->canPop()) {
    router->pop();
    return;
  }
  // Reached when there is nothing to pop. A page that already is a home tab stays as it is;
  // without a router goHome is still tried.
  if (!router || !core::isHomeTabRoute(router->currentRouteName())) core::goHome();
}

// ---- Forwarders
// -------------------------------------------------------------------------------

void ChatController::saveDraftNow() {
  composer().saveDraft(true);
}

void ChatController::dismissComposerFocus() {
  composer().dismissComposerFocus();
}

void ChatController::closeAttachmentMenu() {
  attachments().closeAttachmentMenu();
}

void ChatController::stageFile(QByteArray bytes, QString contentType, QString fileName) {
  // The delegate reports failure as text, empty on success. The text goes only to the log, so the
  // caller does not learn that staging failed.
  const QString error = attachments().stageFile(std::move(bytes), contentType, fileName);
  if (!error.isEmpty()) core::writeLog(QStringLiteral("stageFile error: ") + error);
}

void ChatController::pickAndSendFile() {
  attachments().pickAndSendFile();
}

// In a group the agent is the one chosen as target in the composer; in a private chat with an
// agent it is the peer. Any other chat gives an empty string, and so does the id "0", which counts
// as no agent. Both remote pickers started from the composer stop on an empty result.
QString ChatController::remoteHostAgentId() {
  QString agentId;
  if (isGroup()) {
    agentId = text::trimmed(composerState().groupTargetAgentId());
  } else if (isPrivateAgentChat() && im_) {
    if (const auto session = im_->findSession(sessionId_)) agentId = text::trimmed(session->peerId);
  }
  return agentId == u"0" ? QString() : agentId;
}

core::Task<void> ChatController::attachRemoteFiles() {
  closeAttachmentMenu();
  if (!im_ || !im_->findSession(sessionId_)) co_return;
  const QString agentId = remoteHostAgentId();
  if (agentId.isEmpty() || !remoteFilePicker_) co_return;
  // The picker stays open as long as the user likes, and the code after it uses members of this
  // controller, so the binding comes before that wait.
  co_await core::bindTo(this);
  // Stays empty when no listed agent has this id; the picker is opened all the same.
  QString baseUrl;
  if (agentService_)
    // Own agents and those shared with the user.
    for (const agents::Agent& agent : agentService_->allAgents())
      if (agent.id == agentId) {
        baseUrl = agent.fileServerBaseUrl();
        break;
      }
  RemoteFilePickerRequest request;
  request.agentId = agentId;
  request.sessionId = sessionId_;
  request.target = connector::RemoteFilePickTarget::both;
  request.mode = connector::RemoteFileSelectionMode::multiple;
  // The key contains the agent id and differs from the one in pickRemoteOutputDirectory, so the
  // last path is kept apart per agent and per purpose.
  request.lastPathKey = QStringLiteral("remote_file_picker_last_path_attach_") + agentId;
  request.fileServerBaseUrl = baseUrl;
  core::Task<std::optional<connector::RemoteFilePickResult>> picking =
      remoteFilePicker_(std::move(request));
  const std::optional<connector::RemoteFilePickResult> result = co_await picking;
  if (!result) co_return;
  QStringList paths;
  // Entry ids serve as the paths. Blank ones are dropped and the rest joined by a comma without a
  // space: "/a", " " and "/b" insert "/a,/b". If nothing is left, the composer's text and focus
  // stay untouched.
  for (const connector::RemoteFileEntry& entry : result->entries)
    if (const QString path = text::trimmed(entry.id); !path.isEmpty()) paths << path;
  if (paths.isEmpty()) co_return;
  composer().insertText(paths.join(u','));
  composerFocus_->requestFocus();
}

// The id is a by-value parameter, so it lives in the coroutine frame while the picker is open and
// can be trimmed in place. A missing agent or picker, a cancelled pick and a blank path all end in
// nullopt, which callers need not tell apart.
core::Task<std::optional<QString>> ChatController::pickRemoteOutputDirectory(QString agentId) {
  agentId = text::trimmed(agentId);
  if (agentId.isEmpty() || !remoteFilePicker_) co_return std::nullopt;
  co_await core::bindTo(this);
  RemoteFilePickerRequest request;
  request.agentId = agentId;
  request.sessionId = sessionId_;
  request.target = connector::RemoteFilePickTarget::directories;
  request.mode = connector::RemoteFileSelectionMode::single;
  request.lastPathKey = QStringLiteral("remote_file_picker_last_path_output_dir_") + agentId;
  core::Task<std::optional<connector::RemoteFilePickResult>> picking =
      remoteFilePicker_(std::move(request));
  const std::optional<connector::RemoteFilePickResult> result = co_await picking;
  if (!result || result->entries.isEmpty()) co_return std::nullopt;
  // The request asks for a single selection, so only the first entry is read; the emptiness test
  // above must stay before first().
  const QString path = text::trimmed(result->entries.first().id);
  if (path.isEmpty()) co_return std::nullopt;
  co_return path;
}

core::Task<void> ChatController::insertRemoteOutputDirectory() {
  closeAttachmentMenu();
  // The agent is fixed before the picker opens; choosing another target in the meantime does not
  // change whose directories are shown.
  const QString agentId = remoteHostAgentId();
  if (agentId.isEmpty()) co_return;
  co_await core::bindTo(this);
  core::Task<std::optional<QString>> picking = pickRemoteOutputDirectory(agentId);
  const std::optional<QString> path = co_await picking;
  if (!path) co_return;
  composer().insertText(*path);
  composerFocus_->requestFocus();
}

void ChatController::removeStagedAttachment(int index) {
  attachments().removeStagedAt(index);
}

void ChatController::editStagedImage(int index) {
  attachments().editStagedImage(index);
}

void ChatController::startReply(const im::MessageModel& message) {
  composer().startReply(message);
}

void ChatController::cancelReply() {
  composer().cancelReply();
}

core::Task<void> ChatController::refreshAgents() {
  if (!agentService_) co_return;
  core::Task<void> refresh = agentService_->refreshAgents();
  co_await refresh;
}

void ChatController::runAfterComposition(
    std::function<TextEditingValue(const TextEditingValue&)> edit, bool refocus) {
  composer().runAfterComposition(std::move(edit), refocus);
}

void ChatController::flushDeferredEdits() {
  composer().flushDeferredEdits();
}

QString ChatController::memberDisplayName(const nlohmann::json& member) const {
  return names().memberDisplayName(member);
}

QString ChatController::senderDisplayName(bool isGroup, bool isSelf, const QString& senderId,
                                          qint64 senderType) const {
  return names().senderDisplayName(isGroup, isSelf, senderId, senderType);
}

QString ChatController::chatTitle() const {
  return names().chatTitle();
}

QString ChatController::privatePeerUserId() const {
  return names().privatePeerUserId();
}

QString ChatController::memberAvatarUrl(const nlohmann::json& member) const {
  return names().memberAvatarUrl(member);
}

QStringList ChatController::memberNamesFor(const QStringList& ids) const {
  return names().memberNamesFor(ids);
}

qint64 ChatController::senderRevision(bool isSelf, const QString& senderId, qint64 senderType) {
  return names().senderRevision(isSelf, senderId, senderType);
}

QString ChatController::displayTextOf(const QString& text) const {
  return names().displayTextOf(text);
}

void ChatController::requestProfile(const QString& userId) {
  names().requestProfile(userId);
}

// Not a coroutine itself: the delegate is created and called at once, and its task is handed to
// the caller to await.
core::Task<void> ChatController::probePrivatePeerId() {
  return names().probePrivatePeerId();
}

void ChatController::refreshPeerName(bool fetchMissing) {
  names().refreshPeerName(fetchMissing);
}

void ChatController::refreshPeerAvatar(bool fetchMissing) {
  names().refreshPeerAvatar(fetchMissing);
}

QStringList ChatController::friendsChanged() {
  return names().friendsChanged();
}

QStringList ChatController::senderNamesChanged() {
  return names().senderNamesChanged();
}

void ChatController::markSent() {
  composer().markSent();
}

void ChatController::clearDraft() {
  composer().clearDraft();
}

// Besides real focus, two short states around a send count as active: holdInset_, set by
// holdInsetForSend, and focusRestorePending_, set by refocusAfterSend. Without them a brief loss
// of focus would drop the inset to 0 and the input area would jump. Each is cleared by its own
// timer.
bool ChatController::isInputActive() const {
  return composerFocused_.value() || focusRestorePending_ || holdInset_;
}

double ChatController::effectiveKeyboardInset() const {
  if (!isInputActive()) return 0.0;
  // The larger of the reported and the measured height wins: with 280 reported and 300 measured,
  // an active input gets 300. An inactive one gets 0, which also makes holdInsetForSend return
  // without holding anything.
  return std::max(keyboardHeight_.value(), measuredInset_);
}

// The counterpart of effectiveKeyboardInset: it returns a height only while the input is inactive,
// so at a given moment at least one of the two is 0 and adding them does not count the keyboard
// twice.
double ChatController::pendingKeyboardInset() const {
  if (isInputActive()) return 0.0;
  return std::max(keyboardHeight_.value(), measuredInsetObservable_.value());
}

} // namespace yorb::chat
