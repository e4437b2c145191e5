#pragma once

// ChatController: the controller of one open chat, registered under "chat:" followed by the
// session id by the chat route's binding and closed with the route. It holds the chat's screen
// state; its behaviour lives in parts created on first use, each holding a pointer back to it
// and keeping its state here. Views of the chat page and other areas reach the open chat through
// its forwarding operations.
//
// Life: onInit at once when built (route, draft from memory), onReady after the first frame (the
// entry sequence as a step of its own, the observers of the chat service, the composer
// listeners, the draft from the preference store), onClose when the registry deletes it.

#include "cards/ChatCardStateResolver.h"
#include "chat/ChatKeyboard.h"
#include "chat/ChatMessageView.h"
#include "chat/ChatNamesDelegate.h"
#include "chat/ChatSendRules.h"
#include "chat/ChatViewportTypes.h"
#include "chat/ComposerEditing.h"
#include "chat/MentionTokens.h"
#include "chat/MessageForwardRules.h"
#include "chat/RemoteFilePickerRequest.h"
#include "chat/composer/ChatPendingAttachment.h"
#include "core/async/Task.h"
#include "core/state/Observable.h"
#include "core/views/SessionMember.h"
#include "im/connection/ImLifecycleObserver.h"
#include "im/connection/ImScheduler.h"
#include "im/sessions/SessionSnapshot.h"
#include "records/AuthUser.h"
#include "records/MessageModel.h"
#include "records/cards/ChatMessageCardAction.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace yorb::core {
class Preferences;
class ServiceRegistry;
struct RouteInstance;
} // namespace yorb::core

namespace yorb::im {
class ImService;
}
namespace yorb::agents {
class AgentService;
}
namespace yorb::agentrun {
struct AgentQueueEvent;
}
namespace yorb::contacts {
class FriendService;
}
namespace yorb::richtext {
class ChatMarkdownPipeline;
}

namespace yorb::chat {

struct ChatForwardTarget;
class ChatAttachmentDelegate;
class ChatCardActions;
class ChatComposerDelegate;
class ChatAgentDelegate;
class ChatForwardDelegate;
class ForwardTargetProvider;
class ChatMentionDelegate;
class ChatGroupDelegate;
class ChatQueueEditDelegate;
class ChatComposerState;
class ChatSessionLink;
class ChatStatusLineDelegate;
class ChatViewportDelegate;

// "chat:" followed by the trimmed session id.
QString chatControllerTag(const QString& sessionId);
// "group" for a text that is "group" once trimmed and lower-cased, else "private".
QString normalizeChatSessionType(const QString& type);

class ChatController : public QObject {
  Q_OBJECT
public:
  using PreferencesSource = std::function<core::Task<std::shared_ptr<core::Preferences>>()>;

  // What the controller runs on; empty members take the real ones.
  struct Environment {
    core::ServiceRegistry* registry = nullptr; // the process-wide one
    im::ImService* chatService = nullptr;      // the registry's
    // The route the chat was opened with; none: the root router's current route.
    const core::RouteInstance* route = nullptr;
    std::shared_ptr<ChatSessionLink> sessions;  // over the chat service
    std::shared_ptr<im::ImScheduler> scheduler; // the chat service's clock
    PreferencesSource preferences;              // the chat service's preference store
    QString draftAttachmentRoot;                // the profile's cache folder
    KeyboardHeightSource* keyboard = nullptr;   // the desktop's (reports nothing)
    // The signed-in user; none: the registry's AuthService, else the chat service's user id.
    std::function<std::optional<auth::AuthUser>()> currentUser;
    // The session's detail read; none: the registry's SessionService.
    std::function<core::Task<im::SessionDetailResult>(QString sessionId)> sessionDetail;
    richtext::ChatMarkdownPipeline* markdown = nullptr; // the process-wide one
    // What the card actions reach of the other areas; empty members: the defaults noted.
    // The extra data of an outgoing message with the turn audit mark (none: unchanged).
    std::function<std::optional<nlohmann::json>(QString sessionId,
                                                std::optional<nlohmann::json> extra)>
        auditExtra;
    // Starts the agent voice call of a private agent chat when the agent takes calls (none: no
    // call).
    std::function<void(QString sessionId)> agentVoiceCall;
    // Keeps a directory the chat's agent was bound to among the recent ones (none: not kept).
    std::function<void(QString path)> rememberBoundDirectory;
    // Opens a chat (none: the chat route).
    std::function<void(QString sessionId, QString title, QString type)> openChat;
    // Opens the user of a profile card (none: that user's account info page).
    std::function<void(const cards::ChatUserProfileCard& card)> openUserProfile;
    // Pushes a named route, query included (none: the root router's).
    std::function<void(QString name, QVariantMap arguments)> openRoute;
  };

  ChatController();
  explicit ChatController(Environment environment, QObject* parent = nullptr);
  ~ChatController() override;

  // Lifecycle, run by the registry.
  void onInit();
  void onReady();
  void onClose();
  bool isClosed() const { return closed_; }
  // Application lifecycle and window metrics changes.
  void didChangeAppLifecycleState(im::AppLifecycleState state);
  void didChangeMetrics();

  // What the chat is.
  const QString& sessionId() const { return sessionId_; }
  const QString& title() const { return title_; }
  QString tag() const { return chatControllerTag(sessionId_); }
  QString sessionType() const { return sessionType_.value(); }
  QBindable<QString> bindableSessionType() { return &sessionType_; }
  // Stores the normalised type and returns it.
  QString setSessionType(const QString& raw);
  const QList<core::SessionMember>& initialGroupAvatarMembers() const {
    return initialGroupAvatarMembers_;
  }

  // The composer.
  ComposerTextController& composerText() { return *composerText_; }
  ComposerFocusNode& composerFocus() { return *composerFocus_; }
  // The expanded composer's node while it is open (none otherwise); it is the refocus target then.
  void setExpandedComposerFocusNode(ComposerFocusNode* node);
  void releaseExpandedComposerFocusNode(ComposerFocusNode* node);
  bool isExpandedComposerOpen() const { return expandedComposerOpen_; }
  void setExpandedComposerOpen(bool open) { expandedComposerOpen_ = open; }
  const ComposerKeyboardConfig& keyboardConfig() const { return keyboardConfig_; }

  // Observables the page reads.
  QBindable<bool> bindableComposerExpanded() { return &composerExpanded_; }
  QBindable<bool> bindableTooLong() { return &tooLong_; }
  QBindable<bool> bindableComposerFocused() { return &composerFocused_; }
  QBindable<double> bindableComposerBottomInset() { return &composerBottomInset_; }
  QBindable<double> bindableKeyboardHeight() { return &keyboardHeight_; }
  QBindable<double> bindableMeasuredInset() { return &measuredInsetObservable_; }
  QBindable<bool> bindableAttachmentMenuOpen() { return &attachmentMenuOpen_; }
  QBindable<QList<ChatPendingAttachment>> bindableStagedAttachments() {
    return &stagedAttachments_;
  }
  QBindable<std::optional<im::MessageModel>> bindableReplyTarget() { return &replyTarget_; }
  QBindable<bool> bindableLoadingOlder() { return &loadingOlder_; }
  QBindable<bool> bindableHasMoreOlder() { return &hasMoreOlder_; }
  QBindable<bool> bindableIsVisitor() { return &isVisitor_; }
  bool composerExpanded() const { return composerExpanded_.value(); }
  bool tooLong() const { return tooLong_.value(); }
  bool composerFocused() const { return composerFocused_.value(); }
  double composerBottomInset() const { return composerBottomInset_.value(); }
  bool attachmentMenuOpen() const { return attachmentMenuOpen_.value(); }
  const QList<ChatPendingAttachment>& stagedAttachments() const {
    return stagedAttachments_.value();
  }
  void setStagedAttachments(QList<ChatPendingAttachment> list) { stagedAttachments_ = list; }
  // True for the whole of one upload-and-send step; the send and every staging flow wait for it.
  bool isUploadingAttachments() const { return uploadingAttachments_.value(); }
  QBindable<bool> bindableUploadingAttachments() { return &uploadingAttachments_; }
  void setUploadingAttachments(bool uploading) { uploadingAttachments_ = uploading; }
  // The staging forwarders (paste, drop and the drafts use the first).
  void stageFile(QByteArray bytes, QString contentType, QString fileName);
  void pickAndSendFile();
  // Files on the agent's host (the group's target agent, or the agent of a private chat): the
  // remote file picker gives the chosen paths, which go in at the caret, joined with ",".
  core::Task<void> attachRemoteFiles();
  // A folder on the agent's host, for an agent task's output: its path, trimmed; none when the
  // picker cannot be shown, was dismissed or gave a blank path.
  core::Task<std::optional<QString>> pickRemoteOutputDirectory(QString agentId);
  // The attachment menu's entry: the chosen output folder of the chat's agent goes in at the
  // caret.
  core::Task<void> insertRemoteOutputDirectory();
  // The agent the composer's host actions are for: the group's target agent, or the agent peer
  // of a private chat; empty when there is none.
  QString remoteHostAgentId();
  // Installed by the chat screen; an empty opener leaves the pickers without effect.
  void setRemoteFilePickerOpener(RemoteFilePickerOpener opener) {
    remoteFilePicker_ = std::move(opener);
  }
  void removeStagedAttachment(int index);
  void editStagedImage(int index);
  const std::optional<im::MessageModel>& replyTarget() const { return replyTarget_.value(); }
  std::optional<qint64> lastTextSendAtMs() const { return lastTextSendAtMs_; }
  std::optional<qint64> lastTextSendAtMicros() const { return lastTextSendAtMicros_; }
  void setAttachmentMenuOpen(bool open) { attachmentMenuOpen_ = open; }
  void setKeepAttachmentMenuOnBlur(bool keep) { keepAttachmentMenuOnBlur_ = keep; }

  // The window view whose bottom inset the keyboard logic measures (the page gives it on build).
  void attachView(ChatInsetView* view);

  // Sending (ChatComposerSend.cpp). The send button and its shortcuts of both composers call
  // submitComposer: true when a send (or the edit of a queued agent message) was started.
  bool submitComposer();
  bool isImeComposing() const;
  bool hasStagedAttachments() const { return !stagedAttachments_.value().isEmpty(); }

  // The visible-to selection of a group chat: the chosen member ids, a chosen flag per trimmed id
  // (made on first use from the list) and whether the picker is open.
  QBindable<QStringList> bindableVisibleToSelection() { return &visibleToSelection_; }
  const QStringList& visibleToSelection() const { return visibleToSelection_.value(); }
  void setVisibleToSelection(const QStringList& ids) { visibleToSelection_ = ids; }
  core::Observable<bool>& visibleToChosen(const QString& memberId);
  QBindable<bool> bindableVisibleToPickerOpen() { return &visibleToPickerOpen_; }
  void setVisibleToPickerOpen(bool open) { visibleToPickerOpen_ = open; }
  void clearVisibleToSelection();

  // The binding a card's text field gets, so its focus moves the list (ChatViewportIntents.cpp).
  ChatManagedInputBinding managedInputBinding(const QString& messageId);

  // Leaving: the header's back action.
  void leaveChat();

  // Editing a queued agent event in the composer (ChatQueueEditDelegate): while an event id is
  // set the composer's send action submits the edit instead of sending a message.
  QString editingQueueEventId() const;
  QBindable<QString> bindableEditingQueueEventId();
  bool isEditingQueuedEvent() const;
  // True when the edit runs (or already ran) for the event; a refused or unanswered hold shows
  // its toast and changes nothing.
  core::Task<bool> startQueueEdit(agentrun::AgentQueueEvent event);
  // The composer's text (or the given text), trimmed, as the event's new content; blanks send
  // nothing and the edit goes on.
  core::Task<void> submitQueueEdit();
  core::Task<void> submitQueuedEdit(QString text);
  void endQueueEdit(bool restoreDraft);
  // Releases the editing hold and gives the user's draft back (the edit hint's close button, and
  // the first step of onClose).
  void releaseEditingQueueHold();
  void renewQueueEditHold();

  // Forwarders.
  void saveDraftNow();
  void dismissComposerFocus();
  void closeAttachmentMenu();
  void startReply(const im::MessageModel& message);
  void cancelReply();
  core::Task<void> refreshAgents();
  // Changes the composer's value once no input method composes (the only way to change it).
  void runAfterComposition(std::function<TextEditingValue(const TextEditingValue&)> edit,
                           bool refocus = false);
  void flushDeferredEdits();
  void markSent();
  void clearDraft();
  bool isInputActive() const;
  double effectiveKeyboardInset() const;
  double pendingKeyboardInset() const;

  // The signed-in user and its trimmed id (empty when signed out).
  std::optional<auth::AuthUser> currentUser() const;
  QString myUserId() const;
  bool isGroup() const { return sessionType_.value() == u"group"; }

  // The message view (ChatMessageViewBuild.cpp): rebuilt on every change of the open list.
  void rebuildMessageView();
  const ChatMessageView& messageView() const { return messageView_; }
  qint64 messageViewRevision() const { return messageViewRevision_.value(); }
  QBindable<qint64> bindableMessageViewRevision() { return &messageViewRevision_; }
  // A stable number per message key while the message stays in the list, so rows keep their
  // identity across rebuilds.
  quint64 messageKeyFor(const QString& messageKey);
  // The flags a bubble row is drawn with.
  struct BubbleFlags {
    bool streaming = false;
    bool self = false;
    bool sending = false;
    bool failed = false;
    bool delegate = false;
    std::optional<QString> deliveryLabel; // translation key
    bool deliveryFailure = false;
    bool showFailure = false;
    bool sameSenderAsPrevious = false;
    bool showSender = true;
    QString messageKey;
    const cards::ChatMessageCard* replacementCard = nullptr;
  };
  BubbleFlags bubbleFlagsAt(qsizetype index) const;
  // Schedules the Markdown warm-up of the newest texts.
  void warmUpMarkdown(const QList<im::MessageModel>& messages);

  // Members of the open group, in server order; the group part fills them from the session
  // detail (setMembers is its entry point).
  const QList<nlohmann::json>& members() const { return members_.value(); }
  QBindable<QList<nlohmann::json>> bindableMembers() { return &members_; }
  void setMembers(QList<nlohmann::json> members);
  const QSet<QString>& agentMemberIds() const { return agentMemberIds_; }
  qint64 memberCount() const { return memberCount_.value(); }
  QBindable<qint64> bindableMemberCount() { return &memberCount_; }
  void setMemberCount(qint64 count) { memberCount_ = count; }
  const QHash<QString, QString>& memberDisplayNames() const { return memberDisplayNames_; }
  std::optional<nlohmann::json> findMember(const QString& id, qint64 memberType) const;
  std::optional<nlohmann::json> findUserMember(const QString& id) const {
    return findMember(id, 1);
  }

  // The group part (ChatGroupDelegate): settings of the detail, permissions and removal.
  ChatGroupDelegate& group() const;
  bool allMembersMuted() const { return allMembersMuted_.value(); }
  QBindable<bool> bindableAllMembersMuted() { return &allMembersMuted_; }
  bool allowMemberInvite() const { return allowMemberInvite_.value(); }
  QBindable<bool> bindableAllowMemberInvite() { return &allowMemberInvite_; }
  qint64 memberInviteThreshold() const { return memberInviteThreshold_.value(); }
  QBindable<qint64> bindableMemberInviteThreshold() { return &memberInviteThreshold_; }
  // The signed-in user's nickname inside this group; empty when not a member.
  QString myGroupNickname() const;
  // What the side menu showed after its last failed add-members attempt.
  const QString& lastAddMembersError() const { return lastAddMembersError_; }
  void setLastAddMembersError(const QString& text) { lastAddMembersError_ = text; }

  // Group operations (ChatGroupDelegate): each checks the user's role, asks the service and ends
  // after the group refresh that follows a change; a refusal of either is false (-1 for the
  // counts).
  core::Task<bool> convertToGroup();
  core::Task<bool> setMemberInvite(bool allow);
  core::Task<bool> setAllMembersMuted(bool muted);
  core::Task<bool> setMyGroupNickname(QString nickname);
  core::Task<bool> setMemberSpeaking(nlohmann::json member,
                                     std::optional<bool> canSpeakWhenAllMuted,
                                     std::optional<bool> speakMuted);
  core::Task<bool> transferOwner(nlohmann::json member);
  core::Task<bool> leaveGroup();
  // The removed count the service reports.
  core::Task<qint64> removeMember(nlohmann::json member);
  core::Task<bool> setMemberRole(nlohmann::json member, qint64 role);
  core::Task<bool> setMemberAgentReceive(nlohmann::json member, qint64 mode);
  core::Task<void> ensureFriendsLoaded();
  // Friends go as persons, then agents; the added count the service reports.
  core::Task<qint64> addMembers(QStringList agentIds, QStringList friendIds);
  // Set once the user left or was removed: the removal notice does not show (again).
  bool removedFromGroup() const { return removalHandled_; }

  // The agent part (ChatAgentDelegate): the targeted agent, delegation settings, turn audit.
  ChatAgentDelegate& agent() const;
  // Empty when the chat targets no agent.
  QString targetAgentId() const;
  core::Observable<bool>& auditSwitch() const;
  qint64 maxConsecutiveReplies() const { return maxConsecutiveReplies_.value(); }
  QBindable<qint64> bindableMaxConsecutiveReplies() { return &maxConsecutiveReplies_; }
  // The delegation panel's local edit, kept until the service reports that value.
  void editMaxConsecutiveReplies(qint64 value);
  bool maxRepliesEdited() const { return maxRepliesEdited_.value(); }
  QBindable<bool> bindableMaxRepliesEdited() { return &maxRepliesEdited_; }
  // The AI delegate (ChatAgentDelegate): started with 10 replies, stopped, and the banner's
  // count moved by a step (kept within 1 to 50) and saved. A save while the socket is down keeps
  // the edit and says so.
  void startDelegate(const QString& agentId);
  void stopDelegate();
  void adjustDelegateRounds(int step);
  void saveDelegateRounds();

  // Names (ChatNamesDelegate).
  QString memberDisplayName(const nlohmann::json& member) const;
  QString senderDisplayName(bool isGroup, bool isSelf, const QString& senderId,
                            qint64 senderType) const;
  QString chatTitle() const;
  QString privatePeerUserId() const;
  QString memberAvatarUrl(const nlohmann::json& member) const;
  QStringList memberNamesFor(const QStringList& ids) const;
  qint64 senderRevision(bool isSelf, const QString& senderId, qint64 senderType);
  QString displayTextOf(const QString& text) const;
  void requestProfile(const QString& userId);
  core::Task<void> probePrivatePeerId();
  QBindable<QString> bindablePeerName() { return &peerName_; }
  QBindable<QString> bindablePeerUserId() { return &peerUserId_; }
  QBindable<QString> bindablePeerAvatar() { return &peerAvatar_; }
  QString peerAvatar() const { return peerAvatar_.value(); }
  // The trimmed agent id of the session's delegate entry, empty when there is none.
  QString boundAgentId() const;

  // What the page and its header read (ChatPageState.cpp).
  bool isPrivateAgentChat() const;
  // The agent whose working directory an empty private chat offers to bind; empty when none.
  QString quickBindAgentId() const;
  // The signed-in user's role in the group: 1 member, 2 admin, 3 owner, 0 unknown.
  qint64 myRole() const;
  bool canRevokeMessage(bool failed, bool self, bool sending, bool streaming,
                        const im::MessageModel& message) const;
  QString avatarTitleKey() const;
  QString avatarColorKey() const;
  // Up to 9 tiles of the group's members (the route's until the members are known).
  QList<core::SessionMember> headerAvatarMembers() const;
  QString headerSubtitle() const;
  // The visitor information of a visitor chat (the group part fills it from the detail).
  QBindable<QVariantMap> bindableVisitorInfo() { return &visitorInfo_; }
  void setVisitorInfo(bool isVisitor, QVariantMap info);
  QString visitorSiteName() const;
  QString visitorName() const;
  QString visitorEmail() const;
  QString visitorLastPageUrl() const;
  // Multi-select for forwarding (ChatForwardDelegate): the mode, the set of selected message keys
  // and one flag per key, so that a row follows its own flag only.
  QBindable<bool> bindableSelectionMode() { return &selectionMode_; }
  bool selectionMode() const { return selectionMode_.value(); }
  QBindable<qint64> bindableSelectedCount() { return &selectedCount_; }
  qint64 selectedCount() const { return selectedCount_.value(); }
  QBindable<QSet<QString>> bindableSelectedKeys() { return &selectedKeys_; }
  const QSet<QString>& selectedKeys() const { return selectedKeys_.value(); }
  // Starts the selection with this message alone; nothing for a message that cannot be forwarded.
  void enterSelectionMode(const im::MessageModel& message);
  void exitSelectionMode();
  // Selects or unselects a forwardable message; unselecting the last one ends the selection.
  void toggleSelected(const im::MessageModel& message);
  // The key's flag (made false on first use); a binding that reads it follows that flag.
  bool isSelected(const QString& messageKey) const { return selectedFlag(messageKey).value(); }
  core::Observable<bool>& selectedFlag(const QString& messageKey) const;
  // Drops what left the open list from the selection (run by every rebuild of the view).
  void pruneSelection();
  // Files dragged over the page (the drop overlay shows while set) and the delegation panel.
  QBindable<bool> bindableFilesDraggedOver() { return &filesDraggedOver_; }
  bool filesDraggedOver() const { return filesDraggedOver_.value(); }
  void setFilesDraggedOver(bool over) { filesDraggedOver_ = over; }
  QBindable<bool> bindableDelegationPanelOpen() { return &delegationPanelOpen_; }
  bool delegationPanelOpen() const { return delegationPanelOpen_.value(); }
  void setDelegationPanelOpen(bool open) { delegationPanelOpen_ = open; }

  // Message actions (ChatForwardDelegate.cpp): forwarding, its targets, the turn audit mark, and
  // the revoke with its offer to put the revoked text back into the composer.
  ChatForwardDelegate& forwarding() const;
  bool canForwardMessage(const im::MessageModel& message) const;
  QList<im::MessageModel> selectedMessages() const;
  // Every listed session with an id, newest activity first (ForwardTargetProvider).
  QList<ChatForwardTarget> forwardTargets() const;
  core::Task<int> forwardMessages(QList<im::MessageModel> messages, ChatForwardMode mode,
                                  QString targetSessionId);
  core::Task<int> forwardConversationCard(QString targetSessionId);
  core::Task<std::optional<nlohmann::json>> applyAuditExtra(QString targetSessionId,
                                                            std::optional<nlohmann::json> extra);
  QString auditAgentIdFor(const QString& sessionId) const;
  // Pushes a named route from the chat (the account and group info pages).
  void openRoute(const QString& name, const QVariantMap& arguments);
  // Asks the service to revoke the message (removed here once accepted); afterwards, accepted or
  // not, a non-empty re-edit text becomes the revoked text the chat offers back.
  core::Task<void> revokeMessage(QString msgId, QString reeditText);
  const QString& revokedText() const { return revokedText_.value(); }
  QBindable<QString> bindableRevokedText() { return &revokedText_; }
  // The user put the text back or closed the offer.
  void clearRevokedText() { revokedText_ = QString(); }

  // Operations whose bodies come with the chat's other parts (ChatControllerHooks.cpp).
  void syncDelegationSettings();
  core::Task<void> refreshGroupInfo(bool force = false);
  void resetGroupState();
  void applyVisitorInfo(const std::optional<QVariantMap>& info);
  void refreshPeerName(bool fetchMissing = true);
  void refreshPeerAvatar(bool fetchMissing = true);
  // Member-derived state is recomputed; the sender rows of the changed ids (every sender's
  // without a set) are rebuilt.
  void onMembersChanged(const std::optional<QStringList>& changedIds = std::nullopt,
                        bool refreshList = false);
  QStringList friendsChanged();
  QStringList senderNamesChanged();
  void pruneAnsweredApprovals();
  void clearSelectionFlags();
  void onComposerFocusChanged();
  // "composer" with "main" is the composer; any other kind is a card's input by message id.
  void registerActiveInput(const QString& kind, const QString& id);
  void unregisterActiveInput(const QString& kind, const QString& id);
  void syncMentionedAgentTarget();
  void updateMentionSuggestions();
  void onMemberRevisionChanged();
  void onRemovalRevisionChanged();
  void requestUnknownProfiles();
  void requestScrollToBottom(bool force = false, bool animated = false,
                             bool markUserIntent = false);
  // A streamed or long text of a row grew (the text is not needed): the list follows it when it
  // follows the end.
  void onRowContentChanged(const QString& text);
  void scheduleViewportIntent();
  void noteInsetChange(bool wasVisible, bool isVisible);
  // What the send needs of the chat's other parts: whether I may speak in the group, the turn
  // audit switch, the mentions of the composer, and the upload of staged attachments.
  QString speakBlockReason() const;
  bool isTurnAuditOn() const;
  std::optional<nlohmann::json> mentionPayload() const;
  QString encodeMentions(const QString& text) const;
  void resetMentions();
  // Mentions (ChatMentionDelegate): a picked suggestion row, and a mention of a given person
  // inserted at the caret (a message's sender).
  void pickMentionSuggestion(const nlohmann::json& candidate);
  void mentionMember(bool senderIsSelf, const QString& id, const QString& fallbackName,
                     qint64 memberType);
  const QList<MentionEntry>& mentionEntries() const { return mentionEntries_; }
  int mentionAnchor() const { return mentionAnchor_; }
  QBindable<QString> bindableMentionQuery() { return &mentionQuery_; }
  void uploadAndSendAttachments(ChatAttachmentSend send);

  // Parts, created on first use.
  ChatViewportDelegate& viewport();
  ChatComposerDelegate& composer();
  ChatAttachmentDelegate& attachments();
  // The composer area's own values and the actions it calls.
  ChatComposerState& composerState();
  ChatNamesDelegate& names() const;
  ChatStatusLineDelegate& statusLine() const;
  ChatQueueEditDelegate& queueEdit() const;
  ChatMentionDelegate& mentions() const;

  im::ImService* chatService() const;
  core::ServiceRegistry& registry() const { return *registry_; }
  ChatSessionLink& sessions() const { return *sessions_; }

  // Cards (ChatCardActions.cpp): the part every card view of the chat reaches through its card
  // context (set `ChatMarkdownCardContext::actionHandler` to it), and its forwarders.
  ChatCardActions& cardActions();
  core::Task<cards::ChatMessageCardActionResult>
  performCardAction(cards::ChatMessageCardAction action);
  core::Task<void> openCard(cards::ChatMessageCard card);
  core::Task<bool> submitOpenSessionPath(QString path);
  // The answered approvals of this chat, by trimmed approval id.
  bool isApprovalSubmitted(const QString& approvalId) const;
  // False for an empty id, and (with the normal toast) for one already answered.
  bool beginApprovalSubmit(const cards::ChatExecApprovalCard& card);
  void markApprovalSubmitted(const cards::ChatExecApprovalCard& card);
  void releaseApprovalSubmit(const cards::ChatExecApprovalCard& card);
  // The trimmed host name of one of the user's own agents; empty when there is none.
  QString agentHostName(const QString& agentId) const;
  im::ImScheduler& scheduler() const { return *scheduler_; }

Q_SIGNALS:
  // The counter of a sender revision key grew; rows showing that sender redraw.
  void senderRevisionChanged(const QString& key);

private:
  friend class ChatNamesDelegate;
  friend class ChatStatusLineDelegate;
  friend class ChatViewportDelegate;
  friend class ChatComposerDelegate;
  friend class ChatAttachmentDelegate;
  friend class ChatForwardDelegate;
  friend class ChatCardActions;
  friend class ChatMentionDelegate;
  friend class ChatGroupDelegate;
  friend class ChatAgentDelegate;
  friend class ChatActionHandler;

  // The draft text last saved, shared with writes still under way, which compare against it.
  using LatestDraft = std::shared_ptr<std::optional<QString>>;

  Environment env_;
  core::ServiceRegistry* registry_;
  QString routeName_;
  QVariant routeArguments_;
  QMap<QString, QString> routeParameters_;

  // Services, looked up once.
  QPointer<im::ImService> im_;
  QPointer<agents::AgentService> agentService_;
  RemoteFilePickerOpener remoteFilePicker_;
  QPointer<contacts::FriendService> friendService_;
  std::shared_ptr<ChatSessionLink> sessions_;
  std::shared_ptr<im::ImScheduler> scheduler_;
  PreferencesSource preferences_;
  KeyboardHeightSource* keyboardSource_;

  // Parts, in declaration order.
  std::unique_ptr<ChatViewportDelegate> viewport_;
  std::unique_ptr<ChatComposerDelegate> composer_;
  std::unique_ptr<ChatAttachmentDelegate> attachments_;
  std::unique_ptr<ChatComposerState> composerState_;
  mutable std::unique_ptr<ChatNamesDelegate> names_;
  mutable std::unique_ptr<ChatStatusLineDelegate> statusLine_;
  mutable std::unique_ptr<ChatForwardDelegate> forwarding_;
  mutable std::unique_ptr<ForwardTargetProvider> forwardTargetProvider_;
  ChatCardActions* cardActions_ = nullptr; // a child object
  QSet<QString> answeredApprovals_;
  mutable std::unique_ptr<ChatQueueEditDelegate> queueEdit_;
  mutable std::unique_ptr<ChatMentionDelegate> mentions_;
  mutable std::unique_ptr<ChatGroupDelegate> group_;
  mutable std::unique_ptr<ChatAgentDelegate> agent_;

  const ComposerKeyboardConfig keyboardConfig_{};

  // Composer.
  ComposerTextController* composerText_;
  ComposerFocusNode* composerFocus_;
  QPointer<ComposerFocusNode> expandedFocus_;
  bool expandedComposerOpen_ = false;
  core::Observable<bool> composerExpanded_{false};
  core::Observable<bool> tooLong_{false};
  core::Observable<bool> composerFocused_{false};
  std::optional<bool> lastComposingState_;
  std::vector<DeferredComposerEdit> deferredEdits_;
  bool flushScheduled_ = false;
  bool flushing_ = false;
  bool focusRestorePending_ = false;
  qint64 focusGeneration_ = 0;

  // Keyboard inset.
  double measuredInset_ = 0.0;
  double lastNonZeroInset_ = 0.0;
  core::Observable<double> measuredInsetObservable_{0.0};
  core::Observable<double> keyboardHeight_{0.0};
  core::Observable<double> composerBottomInset_{0.0};
  bool holdInset_ = false;
  QPointer<QObject> attachedViewObject_;
  ChatInsetView* attachedView_ = nullptr;
  KeyboardHeightSource::Unsubscribe keyboardSubscription_;

  // Attachments and reply.
  core::Observable<bool> attachmentMenuOpen_{false};
  bool keepAttachmentMenuOnBlur_ = false;
  core::Observable<QList<ChatPendingAttachment>> stagedAttachments_;
  core::Observable<bool> uploadingAttachments_{false};
  core::Observable<std::optional<im::MessageModel>> replyTarget_;

  // Drafts.
  LatestDraft lastSavedDraftText_ = std::make_shared<std::optional<QString>>();
  std::optional<qint64> lastTextSendAtMs_;
  std::optional<qint64> lastTextSendAtMicros_;

  // Sending.
  core::Observable<QStringList> visibleToSelection_;
  QHash<QString, std::shared_ptr<core::Observable<bool>>> visibleToChosen_;
  core::Observable<bool> visibleToPickerOpen_{false};
  QList<MentionEntry> mentionEntries_;
  int mentionAnchor_ = -1; // the active "@" of the input, -1 while none is typed
  core::Observable<QString> mentionQuery_;

  // Viewport (what the entry sequence resets).
  bool pinnedToBottom_ = true;
  bool userDragging_ = false;
  bool wheelScrolling_ = false;
  std::optional<qint64> lastDragEndAtMs_;
  bool initialStick_ = true;
  bool extentSeen_ = false;
  double lastMaxExtent_ = 0.0;
  core::Observable<bool> loadingOlder_{false};
  core::Observable<bool> hasMoreOlder_{true};

  // Session.
  QString sessionId_;
  QString title_;
  core::Observable<QString> sessionType_{QStringLiteral("private")};
  core::Observable<bool> isVisitor_{false};
  QList<core::SessionMember> initialGroupAvatarMembers_;

  // Message view.
  richtext::ChatMarkdownPipeline* markdown_;
  cards::ChatCardStateResolver cardResolver_;
  ChatMessageView messageView_;
  qint64 plainViewCounter_ = 0;
  core::Observable<qint64> messageViewRevision_{0};
  QHash<QString, quint64> messageKeys_;
  quint64 nextMessageKey_ = 0;

  // Visitor and selection.
  core::Observable<QVariantMap> visitorInfo_;
  core::Observable<bool> selectionMode_{false};
  core::Observable<bool> filesDraggedOver_{false};
  core::Observable<bool> delegationPanelOpen_{false};
  core::Observable<qint64> selectedCount_{0};
  core::Observable<QSet<QString>> selectedKeys_;
  mutable QHash<QString, std::shared_ptr<core::Observable<bool>>> selectedFlags_;
  core::Observable<QString> revokedText_;

  // Members and names.
  core::Observable<QList<nlohmann::json>> members_;
  QSet<QString> agentMemberIds_;
  core::Observable<qint64> memberCount_{0};
  QHash<QString, QString> memberDisplayNames_;
  core::Observable<bool> allMembersMuted_{false};
  core::Observable<bool> allowMemberInvite_{false};
  core::Observable<qint64> memberInviteThreshold_{0};
  qint64 memberRevisionSeen_ = 0;
  qint64 removalRevisionSeen_ = 0;
  bool removalHandled_ = false;
  QString lastAddMembersError_;

  // Agent target and delegation.
  mutable QString cachedPrivateTarget_; // kept once found, for the controller's life
  core::Observable<qint64> maxConsecutiveReplies_{10};
  core::Observable<bool> maxRepliesEdited_{false};
  core::Observable<QString> peerName_;
  core::Observable<QString> peerUserId_;
  core::Observable<QString> peerAvatar_;
  bool probingPeer_ = false;
  QSet<QString> profileFetches_;
  QHash<QString, NameSnapshot> senderSnapshots_;
  QHash<QString, NameSnapshot> friendSnapshots_;
  QHash<QString, qint64> senderRevisions_;
  std::function<std::optional<auth::AuthUser>()> currentUser_;
  std::function<core::Task<im::SessionDetailResult>(QString)> sessionDetail_;

  // Timers.
  im::ImTimer insetSettleTimer_;
  im::ImTimer insetHoldTimer_;
  im::ImTimer focusDelayTimer_;
  im::ImTimer focusRestoreTimer_;
  im::ImTimer resumeRefocusTimer_;
  im::ImTimer composingRefreshTimer_;
  im::ImTimer draftSaveTimer_;
  im::ImTimer deferredFlushTimer_;
  im::ImTimer entryStepTimer_;

  // The observers of the chat service (workers); each holds its connections and timer.
  struct Worker;
  static constexpr int kWorkerCount = 12;
  std::array<std::unique_ptr<Worker>, kWorkerCount + 1> workers_; // by number, 1 to 12
  QMetaObject::Connection lifecycleConnection_;

  bool closed_ = false;
};

} // namespace yorb::chat
