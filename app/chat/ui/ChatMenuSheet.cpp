/*
 * Shows a chat's menu as a bottom sheet and carries out the entry the user picks. openChatMenu
 * finds out whether the chat is a favourite, then opens a ChatMenuList; a tap there closes the
 * menu and passes the entry to runEntry, which starts the matching dialog, sheet, route or
 * delegate call. Much of this work waits on the user or the network, so the controller and page
 * travel as QPointers and are tested again after a wait. A new entry needs a case in runEntry,
 * entryLabel and entryIcon, and one in entryColor if it is tinted.
 */
#include "chat/ui/ChatMenuSheet.h"

#include "chat/ChatAgentDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatGroupActions.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatMenuEntries.h"
#include "chat/ui/ChatGroupPromptDialogs.h"
#include "chat/ui/ForwardTargetSheet.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/DialogParts.h"
#include "core/ui/RootDialog.h"
#include "im/ImService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPropertyNotifier>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace yorb::chat {

namespace {

const QColor kDanger(0xD6, 0x49, 0x49);
const QColor kFavorite(0xE6, 0x39, 0x46);
constexpr int kMenuMaxWidth = 400;

void toast(QStringView key, bool error) {
  core::requestToast(i18n::tr(key), error);
}

// Tells whether this chat has an entry among the delegate states. Without an IM service the answer
// is no, so the menu offers to start.
bool aiDelegateActive(const ChatController& c) {
  im::ImService* im = c.chatService();
  return im && im->delegateStates().contains(c.sessionId());
}

bool voiceDelegateActive(const ChatController& c) {
  im::ImService* im = c.chatService();
  return im && im->voiceDelegates().contains(c.sessionId());
}

// The agent picker of the delegate entries: the chosen agent gets the chat.
core::Task<void> pickDelegateAgent(QPointer<ChatController> c, QPointer<QWidget> page, bool voice) {
  if (!c || !page) co_return;
  core::Task<std::optional<QString>> picking = openDelegateAgentPicker(*c, page, voice);
  const std::optional<QString> chosen = co_await picking;
  // No value or an empty id means that no agent was chosen, and nothing is started.
  if (!c || !chosen || chosen->isEmpty()) co_return;
  if (!voice) {
    // A new delegation starts from the default count, whatever the panel was edited to.
    c->agent().startDelegate(*chosen);
    co_return;
  }
  sendVoiceDelegateStart(*c, *chosen);
}

// Offers notifications on or off, with the current state checked, and stores the choice. The items
// speak of notifications while the setting is about muting, so the values are reversed: enabling
// stores false.
core::Task<void> openNotificationSheet(QPointer<ChatController> c, QPointer<QWidget> page) {
  if (!c || !page) co_return;
  const bool muted = isSessionMuted(*c);
  // Three outcomes are needed: false for unmute, true for mute, and no value when the sheet closes
  // without a pick. A plain bool would turn a cancel into an unmute.
  auto choice = std::make_shared<std::optional<bool>>();
  QList<core::ActionSheetItem> items{
      {i18n::tr(u"chat_notification_enable"),
       muted ? theme::AppIcon::radioButtonUnchecked : theme::AppIcon::checkCircle,
       [choice] { *choice = false; }},
      {i18n::tr(u"chat_notification_disable") + QStringLiteral(" — ") +
           i18n::tr(u"chat_notification_disable_hint"),
       muted ? theme::AppIcon::checkCircle : theme::AppIcon::radioButtonUnchecked,
       [choice] { *choice = true; }}};
  core::Task<void> showing = core::showActionSheet(page, std::move(items));
  co_await showing;
  // For a muted chat, tapping the first item gives choice = false and so a call with muted =
  // false. Closing the sheet leaves no value, and the setting isn't touched.
  if (!c || !choice->has_value()) co_return;
  core::Task<void> setting = chooseSessionMuted(*c, **choice);
  co_await setting;
}

// Sends this chat's card to another chat that the user picks, and reports the outcome in a toast.
// With no possible target it says so at once and opens no picker.
core::Task<void> forwardConversationCard(QPointer<ChatController> c, QPointer<QWidget> page) {
  if (!c || !page) co_return;
  const QList<ChatForwardTarget> targets = c->forwardTargets();
  if (targets.isEmpty()) {
    toast(u"chat_forward_no_target", true);
    co_return;
  }
  core::Task<std::optional<ChatForwardTarget>> picking = showForwardTargetSheet(page, targets);
  const std::optional<ChatForwardTarget> target = co_await picking;
  // Cancelling the picker ends here without a toast, as does losing the chat or the page
  // meanwhile.
  if (!target || !c || !page) co_return;
  core::Task<int> sending = c->forwardConversationCard(target->sessionId);
  const int sent = co_await sending;
  // The controller isn't used any more from here, so only the page is checked: once it has closed,
  // the result goes unreported.
  if (!page) co_return;
  if (sent > 0)
    core::requestToast(
        i18n::tr(u"chat_forward_queued", {{QStringLiteral("count"), QStringLiteral("1")}}), false);
  else
    toast(u"chat_forward_failed", true);
}

// Opens the report page for a group. Other chats and blank ids are ignored, and the trimmed id
// serves as both the target and the source of the report.
void openGroupReport(ChatController& c) {
  const QString id = text::trimmed(c.sessionId());
  if (!c.isGroup() || id.isEmpty()) return;
  c.openRoute(QStringLiteral("/report"),
              {{QStringLiteral("target_type"), QStringLiteral("group")},
               {QStringLiteral("target_user_id"), QString()},
               {QStringLiteral("target_session_id"), id},
               {QStringLiteral("source_session_id"), id},
               {QStringLiteral("title"), c.chatTitle()},
               {QStringLiteral("subtitle"), chatMenuMembersLabel(c.memberCount())},
               {QStringLiteral("avatar_url"), QString()}});
}

// The dialog opens over a fresh read of the group's settings.
core::Task<void> openGroupRuntimeSettings(QPointer<ChatController> c, QPointer<QWidget> page) {
  core::Task<void> refreshing = c->refreshGroupInfo(true);
  co_await refreshing;
  // The read is awaited first, so the dialog starts from the fresh values; the chat or page may
  // have closed in the meantime.
  if (!c || !page) co_return;
  core::Task<void> showing = showGroupRuntimeSettingsDialog(*c, page);
  co_await showing;
}

// What an entry runs once the menu has closed.
void runEntry(ChatMenuEntry entry, QPointer<ChatController> c, QPointer<QWidget> page,
              const ChatMenuHooks& hooks, bool favorite) {
  if (!c || !page) return;
  // Built once for the whole switch and moved out by the case that needs it. This works because a
  // single case runs; no case may fall through to another after the move.
  ChatGroupPrompts prompts = groupPromptDialogs(page);
  // Passed to the entries that end the conversation, dissolving and deleting, so that they can
  // leave the chat. The controller is tested at the time of the call because the action may take a
  // while.
  auto leave = [c] {
    if (c) c->leaveChat();
  };
  auto pageShown = [page] { return !page.isNull(); };
  switch (entry) {
  case ChatMenuEntry::members: {
    core::Task<void> t = openGroupMembersPanel(*c, page);
    return;
  }
  case ChatMenuEntry::groupNickname: {
    core::Task<void> t = runSetMyGroupNickname(*c, std::move(prompts));
    return;
  }
  case ChatMenuEntry::runtimeSettings: {
    core::Task<void> t = openGroupRuntimeSettings(c, page);
    return;
  }
  case ChatMenuEntry::groupQr:
    c->openRoute(QStringLiteral("/group-qr"), {{QStringLiteral("session_id"), c->sessionId()},
                                               {QStringLiteral("title"), c->chatTitle()}});
    return;
  case ChatMenuEntry::forwardCard: {
    core::Task<void> t = forwardConversationCard(c, page);
    return;
  }
  case ChatMenuEntry::convertToGroup: {
    core::Task<bool> t = runConvertToGroup(*c, std::move(prompts), pageShown);
    return;
  }
  case ChatMenuEntry::rename: {
    core::Task<void> t = runRenameChat(*c, std::move(prompts));
    return;
  }
  case ChatMenuEntry::favorite:
    // The hook is optional. It receives the new state, not the old one: a chat that was a
    // favourite when the menu opened is sent with false.
    if (hooks.setFavorite) core::Task<void> t = hooks.setFavorite(c->sessionId(), !favorite);
    return;
  case ChatMenuEntry::aiDelegate:
    // The state is read again at the tap instead of being taken from the row's label, so a
    // delegation that ended in the meantime leads to the picker, not to a second stop.
    if (aiDelegateActive(*c)) {
      c->agent().stopDelegate();
      return;
    } else {
      core::Task<void> t = pickDelegateAgent(c, page, false);
    }
    return;
  case ChatMenuEntry::voiceDelegate:
    if (voiceDelegateActive(*c)) {
      sendVoiceDelegateStop(*c);
    } else {
      core::Task<void> t = pickDelegateAgent(c, page, true);
    }
    return;
  case ChatMenuEntry::notifications: {
    core::Task<void> t = openNotificationSheet(c, page);
    return;
  }
  case ChatMenuEntry::report:
    openGroupReport(*c);
    return;
  case ChatMenuEntry::dissolve: {
    core::Task<void> t = runDissolveGroup(*c, std::move(prompts), leave);
    return;
  }
  case ChatMenuEntry::webhooks:
    if (hooks.openWebhooks) hooks.openWebhooks(c->sessionId());
    return;
  case ChatMenuEntry::deleteConversation: {
    core::Task<void> t = runDeleteConversation(*c, std::move(prompts), leave);
    return;
  }
  }
}

// Gives an entry's text for the present state. The members count and the two delegate labels are
// live, so refreshLive asks for them again; the favourite label rests on the flag passed in.
QString entryLabel(ChatMenuEntry entry, const ChatController& c, bool favorite) {
  switch (entry) {
  case ChatMenuEntry::members:
    return chatMenuMembersLabel(c.memberCount());
  case ChatMenuEntry::groupNickname:
    return i18n::tr(u"chat_set_group_nickname");
  case ChatMenuEntry::runtimeSettings:
    return i18n::tr(u"chat_group_runtime_settings");
  case ChatMenuEntry::groupQr:
    return i18n::tr(u"chat_group_qr_menu");
  case ChatMenuEntry::forwardCard:
    return i18n::tr(u"chat_forward_conversation_card");
  case ChatMenuEntry::convertToGroup:
    return i18n::tr(u"chat_convert_to_group");
  case ChatMenuEntry::rename:
    return i18n::tr(u"chat_rename");
  case ChatMenuEntry::favorite:
    return i18n::tr(favorite ? u"conversations_unfavorite" : u"conversations_favorite");
  case ChatMenuEntry::aiDelegate:
    return i18n::tr(aiDelegateActive(c) ? u"ai_delegate_cancel" : u"ai_delegate_start");
  case ChatMenuEntry::voiceDelegate:
    return i18n::tr(voiceDelegateActive(c) ? u"chat_voice_delegate_cancel"
                                           : u"chat_voice_delegate_start");
  case ChatMenuEntry::notifications:
    return i18n::tr(u"me_notification");
  case ChatMenuEntry::report:
    return i18n::tr(u"chat_report_group");
  case ChatMenuEntry::dissolve:
    return i18n::tr(u"chat_dissolve_group");
  case ChatMenuEntry::webhooks:
    return i18n::tr(u"chat_webhook_manage");
  case ChatMenuEntry::deleteConversation:
    return i18n::tr(u"common_delete");
  }
  // Reached only by a value outside the cases above, which then gets an empty label.
  return {};
}

// Icons depend on the entry alone. A state such as a favourite chat or a running delegate shows in
// the label and colour instead, so refreshLive has no icon to change.
theme::AppIcon entryIcon(ChatMenuEntry entry) {
  switch (entry) {
  case ChatMenuEntry::members:
    return theme::AppIcon::group;
  case ChatMenuEntry::groupNickname:
    return theme::AppIcon::edit;
  case ChatMenuEntry::runtimeSettings:
    return theme::AppIcon::settings;
  case ChatMenuEntry::groupQr:
    return theme::AppIcon::qrCodeScanner;
  case ChatMenuEntry::forwardCard:
    return theme::AppIcon::share;
  case ChatMenuEntry::convertToGroup:
    return theme::AppIcon::groupAdd;
  case ChatMenuEntry::rename:
    return theme::AppIcon::edit;
  case ChatMenuEntry::favorite:
    return theme::AppIcon::starBorder;
  case ChatMenuEntry::aiDelegate:
    return theme::AppIcon::smartToy;
  case ChatMenuEntry::voiceDelegate:
    return theme::AppIcon::recordVoiceOver;
  case ChatMenuEntry::notifications:
    return theme::AppIcon::volumeUp;
  case ChatMenuEntry::report:
    return theme::AppIcon::warningAmber;
  case ChatMenuEntry::dissolve:
    return theme::AppIcon::deleteForever;
  case ChatMenuEntry::webhooks:
    return theme::AppIcon::link;
  case ChatMenuEntry::deleteConversation:
    return theme::AppIcon::deleteForever;
  }
  return theme::AppIcon::info;
}

// An invalid QColor means no special tint. Red marks entries that report or remove something, and
// also a delegate entry while it would stop a running delegate.
QColor entryColor(ChatMenuEntry entry, const ChatController& c, bool favorite) {
  switch (entry) {
  case ChatMenuEntry::report:
  case ChatMenuEntry::dissolve:
  case ChatMenuEntry::deleteConversation:
    return kDanger;
  case ChatMenuEntry::aiDelegate:
    return aiDelegateActive(c) ? kDanger : QColor();
  case ChatMenuEntry::voiceDelegate:
    return voiceDelegateActive(c) ? kDanger : QColor();
  case ChatMenuEntry::favorite:
    return favorite ? kFavorite : QColor();
  default:
    return {};
  }
}

// The menu's rows; the members label and the delegate entries follow their state while open.
class ChatMenuList : public QWidget {
public:
  ChatMenuList(ChatController& c, QWidget* page, ChatMenuHooks hooks, bool favorite)
      : c_(&c), page_(page), hooks_(std::move(hooks)), favorite_(favorite) {
    setObjectName(QStringLiteral("chatMenu"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The set of entries is settled here from the chat's facts at opening. Later changes alter the
    // text and colour of rows but don't add or remove any.
    for (ChatMenuEntry entry : chatMenuEntries(chatMenuFacts(c))) {
      auto* row = new core::ActionRow(entryIcon(entry), entryLabel(entry, c, favorite_), this);
      // The name carries the enum's number, so reordering the enum's values renames the rows.
      row->setObjectName(QStringLiteral("chatMenuEntry%1").arg(int(entry)));
      row->setColor(entryColor(entry, c, favorite_));
      connect(row, &core::ActionRow::clicked, this, [this, entry] { choose(entry); });
      if (entry == ChatMenuEntry::forwardCard) {
        // The desktop's long press: copying the id keeps the menu open.
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The row's click isn't involved here, so choose doesn't run and the menu's route stays
        // open after the copy.
        connect(row, &QWidget::customContextMenuRequested, this, [this] {
          if (!c_) return;
          QGuiApplication::clipboard()->setText(c_->sessionId());
          core::requestToast(QStringLiteral("会话 ID 已复制"), false);
        });
      }
      rows_.append({entry, row});
      column->addWidget(row);
    }
    auto refresh = [this] { refreshLive(); };
    // The handles must be kept: a QPropertyNotifier unregisters its callback when destroyed, so a
    // discarded one would stop the updates at once. Held in a member, they end with the menu, and
    // the captured this can't be called afterwards.
    notifiers_.push_back(c.bindableMemberCount().addNotifier(refresh));
    // Without an IM service there are no delegate states to follow, and just the member count
    // stays live.
    if (im::ImService* im = c.chatService()) {
      notifiers_.push_back(im->bindableDelegateStates().addNotifier(refresh));
      notifiers_.push_back(im->bindableVoiceDelegates().addNotifier(refresh));
    }
  }

private:
  void refreshLive() {
    if (!c_) return;
    for (const auto& [entry, row] : rows_) {
      // Skips the rows whose label and colour can't change while the menu is open. An entry that
      // becomes live must be added here and get a notifier in the constructor.
      if (entry != ChatMenuEntry::members && entry != ChatMenuEntry::aiDelegate &&
          entry != ChatMenuEntry::voiceDelegate)
        continue;
      row->setText(entryLabel(entry, *c_, favorite_));
      row->setColor(entryColor(entry, *c_, favorite_));
    }
  }

  // The menu is closed before the entry runs, so whatever the entry opens comes up over the page
  // and not on top of the menu.
  void choose(ChatMenuEntry entry) {
    // A dialog over the menu takes the taps: the entry does nothing then.
    if (!core::closeRouteIfCurrent(this)) return;
    runEntry(entry, c_, page_, hooks_, favorite_);
  }

  QPointer<ChatController> c_;
  QPointer<QWidget> page_;
  ChatMenuHooks hooks_;
  // The state when the menu opened. It isn't refreshed, so the label, the tint and the value sent
  // to the hook agree with each other.
  bool favorite_;
  // The row widgets are children of this list and are deleted with it; the pointers here don't own
  // them.
  QList<std::pair<ChatMenuEntry, core::ActionRow*>> rows_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace

// Opens the menu and waits for its route to close. The hooks are taken by value, so they stay
// valid in the coroutine across its waits.
core::Task<void> openChatMenu(ChatController& c, QWidget* page, ChatMenuHooks hooks) {
  QPointer<ChatController> chat(&c);
  QPointer<QWidget> over(page);
  // Stays empty without the hook, and the chat then counts as no favourite.
  QStringList favorites;
  if (hooks.favoriteIds) {
    core::Task<QStringList> fetching = hooks.favoriteIds();
    // The fetch is awaited before the menu opens, because the favourite label isn't updated
    // afterwards. The menu therefore appears only once the ids are there.
    favorites = co_await fetching;
  }
  // From here on the QPointers replace the parameters, which may refer to objects destroyed during
  // the fetch.
  if (!chat || !over) co_return;
  const bool favorite = favorites.contains(chat->sessionId());
  core::DialogBuilder builder = [chat, over, hooks,
                                 favorite](core::DialogContext& ctx) -> QWidget* {
    auto* list = new ChatMenuList(*chat, over, hooks, favorite);
    core::BottomSheetPanel* panel =
        core::buildScrolledBottomSheet(ctx.route(), core::makeVerticalScrollArea(list), 0.65);
    panel->setMaximumWidth(kMenuMaxWidth);
    return panel;
  };
  core::ModalRoute* route =
      core::openRootRoute(over, builder, {}, core::ModalRoute::Placement::bottom);
  // The result is dropped: the picked entry has been started by the list itself, so the wait only
  // tells the caller that the menu has closed.
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  co_await closing;
}

} // namespace yorb::chat
