#pragma once

// The invitation to bind a phone number, shown once the home shell is up: for a signed-in user
// without a phone, while phone sign-in is enabled for the region, until the user chooses "later"
// (remembered per user id for every profile of the machine). Binding now sets nothing, so the
// prompt returns at the next start while the number is still missing.

#include "core/async/Task.h"

#include <QString>

#include <functional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::auth {

// "auth.bind_phone_prompt_dismissed." followed by the user id.
QString phoneBindPromptDismissedKey(const QString& userId);

// The screens the prompt needs; the user interface gives them.
struct PhoneBindPromptHooks {
  // A screen is mounted that can host the dialog.
  std::function<bool()> hasScreen;
  // The question; true when the user chose to bind now.
  std::function<core::Task<bool>()> confirm;
  // Opens the phone screen in binding mode over the current one; completes when it has closed,
  // true when a number was bound there.
  std::function<core::Task<bool>()> openBinding;
};

// Completes when the prompt was handled or skipped; never fails (failures are logged).
core::Task<void> showPhoneBindPrompt(core::ServiceRegistry& registry, PhoneBindPromptHooks hooks);

} // namespace yorb::auth
