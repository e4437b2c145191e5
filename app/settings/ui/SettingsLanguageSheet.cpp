/*
 * Runs the language sheet and then applies the pick, with the switch kept as a separate coroutine
 * that can also be started without the sheet.
 */
#include "settings/ui/SettingsLanguageSheet.h"

#include "core/i18n/AppLocaleChange.h"
#include "core/i18n/Translations.h"
#include "core/ui/CustomToast.h"
#include "core/ui/LanguageSheet.h"
#include "core/ui/ToastOverlay.h"

namespace yorb::settings {

core::Task<void> openSettingsLanguageSheet(const QWidget* page) {
  core::Task<std::optional<i18n::AppLocale>> picking = core::pickAppLanguage(page);
  const std::optional<i18n::AppLocale> chosen = co_await picking;
  // Closing the sheet without a pick yields an empty optional, so the language stays and no toast
  // appears.
  if (!chosen) co_return;
  core::Task<void> choosing = chooseSettingsLanguage(*chosen);
  co_await choosing;
}

core::Task<void> chooseSettingsLanguage(i18n::AppLocale locale) {
  core::Task<bool> changing = i18n::changeAppLocale(std::move(locale));
  const bool accepted = co_await changing;
  if (!accepted) core::showToast(i18n::tr(u"common_error"), true);
}

} // namespace yorb::settings
