/*
 * Turns a choice in the chat settings into a request to the settings service and shows the
 * outcome. Handlers that are given the marked value close the sheet at once when nothing changed;
 * the others send the request every time. A stored choice then closes the sheet, while a failure
 * leaves it open and raises an error toast. The realtime switch closes nothing and reports only
 * failures.
 */
#include "settings/ui/ChatSettingChoices.h"

#include "core/i18n/Translations.h"

namespace yorb::settings {

namespace {

// The service's answer to a choice: the sheet closes when it was stored, else the failure toast.
void finishChoice(bool stored, const ChatChoiceContext& context, const QString& failureKey) {
  // The failure key is handed on untranslated, as toastError takes a key and not a text. The sheet
  // stays open then, so that the user can choose again.
  if (stored)
    context.closeSheet();
  else
    context.toastError(failureKey);
}

// A chosen agent id, trimmed; none for "no agent".
std::optional<QString> chosenAgentId(const QString& chosen) {
  // "  " and "" both become nullopt, and " a1 " becomes "a1".
  const QString id = chosen.trimmed();
  return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

} // namespace

// The context is taken by value, so the coroutine keeps its own copy of the callbacks while it
// waits for the answer.
core::Task<void> selectAllowGroupInvite(UserSettingsService* service, bool marked, bool chosen,
                                        ChatChoiceContext context) {
  if (marked == chosen) {
    context.closeSheet();
    co_return;
  }
  core::Task<bool> updating = service->updateAllowGroupInvite(chosen);
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_allow_group_invite_save_failed"));
}

core::Task<void> selectFriendAddSetting(UserSettingsService* service, int marked, int chosen,
                                        ChatChoiceContext context) {
  if (marked == chosen) {
    context.closeSheet();
    co_return;
  }
  core::Task<bool> updating = service->updateFriendAddSetting(chosen);
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_friend_add_save_failed"));
}

core::Task<void> selectDefaultAgent(UserSettingsService* service, QString marked, QString chosen,
                                    ChatChoiceContext context) {
  // Both sides are trimmed before they are compared, so " a1" against "a1" counts as unchanged and
  // leads to no question and no request.
  marked = marked.trimmed();
  chosen = chosen.trimmed();
  if (marked == chosen) {
    context.closeSheet();
    co_return;
  }
  // Picking an agent needs the user's consent; going back to no agent is stored without a
  // question.
  if (!chosen.isEmpty()) {
    core::Task<bool> asking =
        context.confirm(i18n::tr(u"settings_chat_default_agent_confirm_message"));
    // A refusal stores nothing and leaves the sheet open.
    if (!co_await asking) co_return;
  }
  core::Task<bool> updating = service->updateAutoDelegateAgentId(chosenAgentId(chosen));
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_default_agent_save_failed"));
}

// There is no marked value to compare with, so choosing the agent that is already set sends the
// request again.
core::Task<void> selectVoiceBrainAgent(UserSettingsService* service, QString chosen,
                                       ChatChoiceContext context) {
  core::Task<bool> updating = service->updateVoiceBrainAgentId(chosenAgentId(chosen));
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_voice_brain_save_failed"));
}

core::Task<void> selectVoiceDefaultAgent(UserSettingsService* service, QString chosen,
                                         ChatChoiceContext context) {
  core::Task<bool> updating = service->updateVoiceAutoDelegateAgentId(chosenAgentId(chosen));
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_voice_default_agent_save_failed"));
}

core::Task<void> setVoiceBrainRealtime(UserSettingsService* service, bool realtime,
                                       ChatChoiceContext context) {
  core::Task<bool> updating = service->updateVoiceBrainRealtime(realtime);
  if (!co_await updating)
    context.toastError(QStringLiteral("settings_chat_voice_brain_realtime_save_failed"));
}

} // namespace yorb::settings
