// The chat controller's message view and what is derived from the member list: the view rebuilt
// on every change of the open list, the flags each bubble row is drawn with, the Markdown warm-up
// of the newest texts, and the member list's lookups.
#include "chat/ChatController.h"

#include "chat/ChatMarkdownWarmup.h"
#include "chat/ChatNamesDelegate.h"
#include "chat/MessageRowLabels.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "records/MessageIdentityKey.h"
#include "richtext/ChatMarkdownPipeline.h"

namespace yorb::chat {

void ChatController::rebuildMessageView() {
  const QList<im::MessageModel> messages =
      im_ ? im_->openMessages().items() : QList<im::MessageModel>();
  messageView_ = buildChatMessageView(messages, myUserId(), cardResolver_);
  // Before the view is announced, so that no row is drawn for a selection already gone.
  pruneSelection();
  ++plainViewCounter_;
  messageViewRevision_ = messageViewRevision_.value() + 1;
  // Must come after the new view is in place, whose keys decide what stays. A message that leaves
  // the list loses its number here.
  for (auto it = messageKeys_.begin(); it != messageKeys_.end();)
    it = messageView_.indexByKey.contains(it.key()) ? std::next(it) : messageKeys_.erase(it);
  names().pruneAfterRebuild();
}

// A key gets the next number on first sight and keeps it until rebuildMessageView drops it; if the
// message returns later, it gets a new number.
quint64 ChatController::messageKeyFor(const QString& messageKey) {
  auto it = messageKeys_.find(messageKey);
  if (it == messageKeys_.end()) it = messageKeys_.insert(messageKey, ++nextMessageKey_);
  return *it;
}

ChatController::BubbleFlags ChatController::bubbleFlagsAt(qsizetype index) const {
  BubbleFlags flags;
  if (index < 0 || index >= messageView_.size()) return flags;
  const im::MessageModel& m = messageView_.messages.at(index);
  const QString me = myUserId();
  const QString status = m.status.value_or(QString());
  flags.streaming = im_ && im_->isStreamingMessage(m.msgId);
  flags.self = isSelfMessage(m, me);
  flags.sending = status.startsWith(u"sending");
  flags.failed = status.startsWith(u"failed");
  flags.delegate = status.contains(u"delegate");
  // The label is worked out for own messages only, and deliveryFailure below needs one, whatever
  // the delivery status says.
  if (flags.self) {
    DeliveryLabelContext context;
    context.isGroup = isGroup();
    context.agentMemberIds = agentMemberIds_;
    context.agentRun = im_ ? im_->agentOutputStateOf(sessionId_) : std::nullopt;
    context.answeredLater = messageView_.answeredLater.value(index);
    context.nowMs = scheduler_->nowMs();
    flags.deliveryLabel = deliveryLabelKey(m, context);
  }
  flags.deliveryFailure =
      flags.deliveryLabel &&
      isFailedDeliveryStatus(text::trimmed(m.agentDeliveryStatus.value_or(QString())));
  flags.showFailure = flags.deliveryFailure || flags.failed;
  // Hidden rows and type 3 rows have -1 here, so they count as a change of sender, like the first
  // bubble after a type 3 row.
  const qsizetype previous = messageView_.previousShownIndex.value(index, -1);
  flags.sameSenderAsPrevious =
      previous >= 0 &&
      senderContinuityKey(messageView_.messages.at(previous), me) == senderContinuityKey(m, me);
  flags.showSender = !flags.sameSenderAsPrevious;
  flags.messageKey = im::messageIdentityKey(m);
  flags.replacementCard = messageView_.cardStates.replacementAt(index);
  return flags;
}

void ChatController::warmUpMarkdown(const QList<im::MessageModel>& messages) {
  QPointer<im::ImService> im = im_;
  WarmUpBatch batch = collectWarmUpTexts(
      messages, [im](const QString& id) { return im && im->isStreamingMessage(id); },
      [this](const QString& content) {
        // The same choice as ChatNamesDelegate::displayTextOf: preview first, mention names
        // otherwise. If the two drift apart, the warmed texts no longer match that method's.
        const QString preview = messagePlainPreview(content);
        return preview.isEmpty() ? names().resolveMentionNames(content) : preview;
      },
      *markdown_);
  ChatMarkdownWarmup::instance().schedule(sessionId_, std::move(batch), scheduler_, *markdown_);
}

// ---- Members
// --------------------------------------------------------------------------------------

void ChatController::setMembers(QList<nlohmann::json> members) {
  members_ = std::move(members);
  onMembersChanged();
}

std::optional<nlohmann::json> ChatController::findMember(const QString& id,
                                                         qint64 memberType) const {
  // Type and id must both match, so a user and an agent with equal ids stay apart. A blank id
  // finds nobody, not even a member record without an id.
  const QString wanted = text::trimmed(id);
  if (wanted.isEmpty()) return std::nullopt;
  for (const nlohmann::json& member : members_.value())
    if (memberTypeOf(member) == memberType && memberIdOf(member) == wanted) return member;
  return std::nullopt;
}

void ChatController::onMembersChanged(const std::optional<QStringList>& changedIds,
                                      bool refreshList) {
  // Without `changedIds` the revision of every keyed sender in the open messages goes up; an empty
  // list raises none.
  names().bumpSenderRevisions(changedIds);
  agentMemberIds_.clear();
  for (const nlohmann::json& member : members_.value())
    if (memberTypeOf(member) == 2) agentMemberIds_.insert(memberIdOf(member));
  agentMemberIds_.remove(QString());
  // For an empty list the method stops here: the visible-to selection, the display names and the
  // mention state stay as they were.
  if (members_.value().isEmpty()) return;
  // Observers redraw from the same list (a member's names changed elsewhere).
  if (refreshList) members_.bindingData().notifyObservers(&members_);
  // A member who left can no longer be among those a message is shown to.
  QSet<QString> ids;
  for (const nlohmann::json& member : members_.value()) {
    const QString id = memberIdOf(member);
    if (!id.isEmpty()) ids.insert(id);
  }
  QStringList kept;
  // Selection a, b with only a still a member keeps a, in its original spelling, and sets b's
  // entry to false. Blank entries are dropped without touching an entry.
  for (const QString& selected : visibleToSelection_.value()) {
    const QString id = text::trimmed(selected);
    if (ids.contains(id)) {
      kept << selected;
    } else if (!id.isEmpty()) {
      visibleToChosen(id) = false;
    }
  }
  // `kept` is the selection minus the dropped entries, so equal sizes mean nothing was dropped and
  // no write is needed.
  if (kept.size() != visibleToSelection_.value().size()) visibleToSelection_ = kept;
  // Runs after the loop above has set the leavers to false, because an entry still true is kept
  // even when its id is no longer a member.
  for (auto it = visibleToChosen_.begin(); it != visibleToChosen_.end();) {
    if (!ids.contains(it.key()) && !(*it)->value())
      it = visibleToChosen_.erase(it);
    else
      ++it;
  }
  memberDisplayNames_.clear();
  for (const nlohmann::json& member : members_.value()) {
    const QString id = memberIdOf(member);
    if (!id.isEmpty()) memberDisplayNames_.insert(id, names().memberDisplayName(member));
  }
  updateMentionSuggestions();
  syncMentionedAgentTarget();
}

// The members are assigned without a call to onMembersChanged, which would stop at an empty list
// before clearing the names; the derived agent ids and display names are therefore cleared here by
// hand.
void ChatController::resetGroupState() {
  memberCount_ = 0;
  initialGroupAvatarMembers_.clear();
  members_ = QList<nlohmann::json>();
  agentMemberIds_.clear();
  allMembersMuted_ = false;
  allowMemberInvite_ = false;
  memberInviteThreshold_ = 0;
  memberDisplayNames_.clear();
}

QString ChatController::myGroupNickname() const {
  // Empty when the user is not found among the members or the field is no string.
  const std::optional<nlohmann::json> me = findUserMember(myUserId());
  if (!me) return {};
  const nlohmann::json& nickname = json::field(*me, "group_nickname");
  return nickname.is_string() ? text::trimmed(QString::fromStdString(nickname.get<std::string>()))
                              : QString();
}

} // namespace yorb::chat
