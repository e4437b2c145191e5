#pragma once

// The language row of the account settings page opens the same language sheet as the sign-in
// pages; here a choice the service did not accept shows an error toast.

#include "core/async/Task.h"
#include "core/i18n/AppLocale.h"

class QWidget;

namespace yorb::settings {

// Opens the sheet over `page`; completes when it has closed and the choice has been made.
core::Task<void> openSettingsLanguageSheet(const QWidget* page);
// Switches to the chosen language; the toast "common_error" when the service refused it.
core::Task<void> chooseSettingsLanguage(i18n::AppLocale locale);

} // namespace yorb::settings
