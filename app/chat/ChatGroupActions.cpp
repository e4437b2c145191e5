/*
 * Builds the menu of actions for a group member and runs those actions, together with the other
 * group flows, as coroutines on the chat controller. groupMemberMenuEntries turns the delegate's
 * permission answers into entries, and their value strings come back to runGroupMemberAction,
 * which compares them literally, so the two must change together. A flow asks through the supplied
 * callbacks where a question is needed, awaits the controller's operation and words its result as
 * a toast. No state is kept here: permissions and current settings are read from the controller,
 * and callbacks tell whether the originating page, dialog or panel is still there.
 */
#include "chat/ChatGroupActions.h"

#include "chat/ChatController.h"
#include "chat/ChatGroupDelegate.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

namespace yorb::chat {

using Json = nlohmann::json;

namespace {

void toast(QStringView key, bool error) {
  core::requestToast(i18n::tr(key), error);
}

// An empty callback counts as still shown, so a caller with nothing to track can pass none. The
// flows call it after an await, because the answer may have changed meanwhile.
bool stillShown(const std::function<bool()>& shown) {
  return !shown || shown();
}

// Without a confirm callback the answer is no, so an action that needs consent never runs unasked.
core::Task<bool> ask(const ChatGroupPrompts& prompts, ChatGroupPrompts::Confirm question) {
  if (!prompts.confirm) co_return false;
  core::Task<bool> answer = prompts.confirm(std::move(question));
  co_return co_await answer;
}

ChatGroupPrompts::Confirm destructiveConfirm(QString message, QString confirmText) {
  return ChatGroupPrompts::Confirm{i18n::tr(u"common_confirm"), std::move(message),
                                   std::move(confirmText), true};
}

i18n::TranslationParams named(const QString& name) {
  return {{QStringLiteral("name"), name}};
}

bool flag(const Json& member, const char* key) {
  return json::toBoolLoose(json::field(member, key));
}

} // namespace

// Each entry is appended behind its own permission check, so the order of the checks is the menu
// order. For example, an owner opening the row of an admin who is not muted and has no editable
// agent mode gets transfer, demote, mute and remove.
QList<GroupMemberMenuEntry> groupMemberMenuEntries(const ChatController& c, const Json& member) {
  ChatGroupDelegate& g = c.group();
  QList<GroupMemberMenuEntry> entries;
  // Both modes are offered whichever one is active now.
  if (g.canEditAgentReceive(member)) {
    entries << GroupMemberMenuEntry{QStringLiteral("agent_receive_normal"),
                                    QStringLiteral("chat_agent_receive_mode_full")};
    entries << GroupMemberMenuEntry{QStringLiteral("agent_receive_mention_only"),
                                    QStringLiteral("chat_agent_receive_mode_mention_only")};
  }
  if (g.canTransferOwnerTo(member))
    entries << GroupMemberMenuEntry{QStringLiteral("transfer"),
                                    QStringLiteral("chat_transfer_owner")};
  // Promote and demote exclude each other: the first needs a target with role 1, the second one
  // with role 2.
  if (g.canMakeAdmin(member))
    entries << GroupMemberMenuEntry{QStringLiteral("promote"), QStringLiteral("chat_set_admin")};
  if (g.canRevokeAdmin(member))
    entries << GroupMemberMenuEntry{QStringLiteral("demote"), QStringLiteral("chat_cancel_admin")};
  const bool speakMuted = flag(member, "is_speak_muted");
  if (g.canSetMemberSpeaking(member)) {
    entries << (speakMuted ? GroupMemberMenuEntry{QStringLiteral("unmute"),
                                                  QStringLiteral("chat_group_member_unmute")}
                           : GroupMemberMenuEntry{QStringLiteral("mute"),
                                                  QStringLiteral("chat_group_member_mute")});
    // The exemption matters only to a plain member of a muted group: speakBlockReason lets admins
    // and owners past the group mute anyway, and an individual mute wins over the exemption.
    if (g.allMembersMuted() && json::toIntLoose(json::field(member, "role")) == kMemberRole &&
        !speakMuted)
      entries << (flag(member, "can_speak_when_all_muted")
                      ? GroupMemberMenuEntry{QStringLiteral("remove_allow_speaking"),
                                             QStringLiteral("chat_group_member_whitelist_remove")}
                      : GroupMemberMenuEntry{QStringLiteral("allow_speaking"),
                                             QStringLiteral("chat_group_member_whitelist_add")});
  }
  if (g.canRemoveMember(member))
    entries << GroupMemberMenuEntry{QStringLiteral("remove"), QStringLiteral("chat_remove_member")};
  const QString me = c.myUserId();
  const qint64 role = g.myRole();
  // Leaving is offered on the user's own row alone, and not to an owner, whose role is neither of
  // the two. The test for an empty id keeps a member without an id from matching a user who is not
  // known yet.
  if (memberTypeOf(member) == kUserMember && !me.isEmpty() && memberIdOf(member) == me &&
      (role == kMemberRole || role == kAdminRole))
    entries << GroupMemberMenuEntry{QStringLiteral("leave"), QStringLiteral("chat_leave_group"),
                                    true};
  return entries;
}

// The callbacks are taken by value so that they live in the coroutine frame across the awaits.
core::Task<bool> runConvertToGroup(ChatController& c, ChatGroupPrompts prompts,
                                   std::function<bool()> pageShown) {
  co_await core::bindTo(&c);
  core::Task<bool> confirmed =
      ask(prompts, ChatGroupPrompts::Confirm{i18n::tr(u"chat_convert_to_group"),
                                             i18n::tr(u"chat_convert_to_group_confirm"),
                                             i18n::tr(u"chat_convert_to_group"), false});
  const bool yes = co_await confirmed;
  // A page that closed while the question was open counts as a no, even if the answer was yes.
  if (!yes || !stillShown(pageShown)) co_return false;
  core::Task<bool> convert = c.convertToGroup();
  const bool ok = co_await convert;
  // The page is not checked again here: once the conversion has been tried, its outcome is told
  // wherever the user is now.
  toast(ok ? u"chat_convert_to_group_success" : u"chat_convert_to_group_failed", !ok);
  co_return ok;
}

core::Task<bool> saveGroupRuntimeSettings(ChatController& c, bool allMembersMuted,
                                          bool allowMemberInvite,
                                          std::function<bool()> dialogShown) {
  co_await core::bindTo(&c);
  bool ok = true;
  // Only settings that differ from the controller's current value are sent. With a dialog holding
  // muted on and invites off, and a controller holding both off, just the mute request goes out.
  if (allMembersMuted != c.allMembersMuted()) {
    core::Task<bool> mute = c.setAllMembersMuted(allMembersMuted);
    ok = co_await mute;
  }
  // The controller's value is read after the first await, so it is the one current by then. If
  // this second change fails, the first is not rolled back, although the result is false.
  if (ok && allowMemberInvite != c.allowMemberInvite()) {
    core::Task<bool> invite = c.setMemberInvite(allowMemberInvite);
    ok = co_await invite;
  }
  if (!stillShown(dialogShown)) co_return ok;
  toast(ok ? u"chat_group_runtime_settings_saved" : u"chat_group_runtime_settings_save_failed",
        !ok);
  co_return ok;
}

core::Task<void> runSetMyGroupNickname(ChatController& c, ChatGroupPrompts prompts) {
  // Calling an empty std::function would throw, so a missing input dialog ends the flow first.
  if (!prompts.textInput) co_return;
  co_await core::bindTo(&c);
  core::Task<std::optional<QString>> input = prompts.textInput(ChatGroupPrompts::TextInput{
      i18n::tr(u"chat_set_group_nickname"), i18n::tr(u"chat_group_nickname_input_hint"),
      c.myGroupNickname(), i18n::tr(u"chat_group_nickname_empty_hint"), kGroupNicknameMaxLength});
  const std::optional<QString> text = co_await input;
  // Only a cancelled dialog stops here; an empty string is a typed answer and goes on to be saved.
  if (!text) co_return;
  // A dialog that did not hold the limit still sends no more than the service takes.
  core::Task<bool> save = c.setMyGroupNickname(text->left(kGroupNicknameMaxLength));
  const bool ok = co_await save;
  toast(ok ? u"chat_group_nickname_set_success" : u"chat_group_nickname_set_failed", !ok);
}

// Each branch that matches ends the coroutine, which is why every one may move the member away.
// Only remove, transfer and leave use the prompts, and only leave uses the panel.
core::Task<void> runGroupMemberAction(ChatController& c, QString value, Json member,
                                      QString displayName, ChatGroupPrompts prompts,
                                      GroupMemberPanel panel) {
  co_await core::bindTo(&c);
  if (value == u"agent_receive_normal" || value == u"agent_receive_mention_only") {
    core::Task<bool> run =
        c.setMemberAgentReceive(std::move(member), value == u"agent_receive_normal" ? 1 : 3);
    const bool ok = co_await run;
    toast(ok ? u"chat_agent_receive_saved" : u"chat_agent_receive_save_failed", !ok);
    co_return;
  }
  if (value == u"promote" || value == u"demote") {
    core::Task<bool> run =
        c.setMemberRole(std::move(member), value == u"promote" ? kAdminRole : kMemberRole);
    const bool ok = co_await run;
    toast(ok ? u"chat_member_role_updated" : u"chat_member_action_failed", !ok);
    co_return;
  }
  if (value == u"mute" || value == u"unmute" || value == u"allow_speaking" ||
      value == u"remove_allow_speaking") {
    // Exactly one of the two optionals gets a value, and the empty one marks the setting that is
    // not being changed: "unmute" gives speakMuted false and no allowed, "allow_speaking" gives
    // allowed true and no speakMuted.
    std::optional<bool> speakMuted;
    std::optional<bool> allowed;
    if (value == u"mute" || value == u"unmute")
      speakMuted = value == u"mute";
    else
      allowed = value == u"allow_speaking";
    core::Task<bool> run = c.setMemberSpeaking(std::move(member), allowed, speakMuted);
    const bool ok = co_await run;
    toast(ok ? u"chat_group_member_speaking_updated" : u"chat_member_action_failed", !ok);
    co_return;
  }
  if (value == u"remove") {
    core::Task<bool> confirmed =
        ask(prompts, destructiveConfirm(i18n::tr(u"chat_remove_member_confirm", named(displayName)),
                                        i18n::tr(u"common_delete")));
    const bool yes = co_await confirmed;
    if (!yes) co_return;
    core::Task<qint64> run = c.removeMember(std::move(member));
    const qint64 removed = co_await run;
    // The operation answers with a count, -1 on failure. Zero removed is a failure too, unlike in
    // confirmAddMembers, where zero passes.
    const bool ok = removed > 0;
    toast(ok ? u"chat_member_removed" : u"chat_member_action_failed", !ok);
    co_return;
  }
  if (value == u"transfer") {
    core::Task<bool> confirmed = ask(
        prompts, destructiveConfirm(i18n::tr(u"chat_transfer_owner_confirm", named(displayName)),
                                    i18n::tr(u"common_confirm")));
    const bool yes = co_await confirmed;
    if (!yes) co_return;
    core::Task<bool> run = c.transferOwner(std::move(member));
    const bool ok = co_await run;
    toast(ok ? u"chat_owner_transferred" : u"chat_member_action_failed", !ok);
    co_return;
  }
  if (value == u"leave") {
    core::Task<bool> confirmed =
        ask(prompts, destructiveConfirm(i18n::tr(u"chat_leave_group_confirm"),
                                        i18n::tr(u"chat_leave_group")));
    const bool yes = co_await confirmed;
    if (!yes) co_return;
    core::Task<bool> run = c.leaveGroup();
    const bool left = co_await run;
    // A failed leave is reported even when the panel has gone, since the user is still in the
    // group.
    if (!left) {
      toast(u"chat_leave_group_failed", true);
      co_return;
    }
    // With the panel gone the user may already be on another page, and the pop below would close
    // that one instead.
    if (!stillShown(panel.shown)) co_return;
    toast(u"chat_left_group", false);
    if (panel.close) panel.close();
    // Then the chat page itself closes.
    if (core::Router* router = core::Router::root(); router && router->canPop()) router->pop();
  }
}

// False keeps the dialog open, which is also the answer when nothing was picked; no request is
// sent then.
core::Task<bool> confirmAddMembers(ChatController& c, QStringList friendIds, QStringList agentIds,
                                   std::function<bool()> dialogShown) {
  if (friendIds.isEmpty() && agentIds.isEmpty()) co_return false;
  co_await core::bindTo(&c);
  // The agents come first here but second in this function's own parameters. Both are QStringList,
  // so the compiler would not notice a swap.
  core::Task<qint64> run = c.addMembers(std::move(agentIds), std::move(friendIds));
  const qint64 added = co_await run;
  // Without the dialog there is no toast, but the caller still gets the real result.
  if (!stillShown(dialogShown)) co_return added >= 0;
  if (added < 0) {
    // The controller keeps the worded reason of the failed call; a blank one gives way to the
    // general text.
    const QString reason = text::trimmed(c.lastAddMembersError());
    core::requestToast(reason.isEmpty() ? i18n::tr(u"chat_add_members_failed") : reason, true);
    co_return false;
  }
  // Only a count of exactly 1 takes the singular text, so 0 is told with the plural one and still
  // returns true.
  core::requestToast(
      i18n::tr(added == 1 ? u"chat_add_members_success_one" : u"chat_add_members_success",
               {{QStringLiteral("count"), QString::number(added)}}),
      false);
  co_return true;
}

} // namespace yorb::chat
