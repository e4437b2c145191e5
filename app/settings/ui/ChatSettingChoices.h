#pragma once

// The handlers behind the chat settings' choice sheets: each stores the chosen value through the
// settings service (or does nothing for the value already stored), then closes the sheet or
// reports the failure.

#include "core/async/Task.h"
#include "settings/UserSettingsService.h"

#include <QString>

#include <functional>

namespace yorb::settings {

// What a choice handler needs of its sheet and of the user.
struct ChatChoiceContext {
  std::function<void()> closeSheet;
  std::function<core::Task<bool>(QString message)> confirm;
  std::function<void(QString key)> toastError;
};

// The handlers behind the chat rows' sheets; each completes when its request (if any) answered.
core::Task<void> selectAllowGroupInvite(UserSettingsService* service, bool marked, bool chosen,
                                        ChatChoiceContext context);
core::Task<void> selectFriendAddSetting(UserSettingsService* service, int marked, int chosen,
                                        ChatChoiceContext context);
core::Task<void> selectDefaultAgent(UserSettingsService* service, QString marked, QString chosen,
                                    ChatChoiceContext context);
core::Task<void> selectVoiceBrainAgent(UserSettingsService* service, QString chosen,
                                       ChatChoiceContext context);
core::Task<void> selectVoiceDefaultAgent(UserSettingsService* service, QString chosen,
                                         ChatChoiceContext context);
core::Task<void> setVoiceBrainRealtime(UserSettingsService* service, bool realtime,
                                       ChatChoiceContext context);

} // namespace yorb::settings
