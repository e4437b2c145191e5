/*
 * Reads the version text and runs the update check for the about page, publishing both through
 * bindable properties. Both coroutines first bind to this object, so they do not resume into it
 * once it is destroyed.
 */
#include "settings/AboutPageState.h"

#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/toast/ToastSink.h"
#include "core/update/AppUpdateService.h"
#include "core/views/VersionText.h"

namespace yorb::settings {

AboutPageState::AboutPageState(core::ServiceRegistry* registry, QObject* parent)
    : QObject(parent), registry_(registry ? registry : &core::ServiceRegistry::instance()) {}

core::Task<void> AboutPageState::loadVersion() {
  co_await core::bindTo(this);
  core::Task<QString> loading = core::loadAppVersionText();
  const QString text = co_await loading;
  // An empty result leaves the previous text standing, at first "--".
  if (!text.isEmpty()) version_ = text;
}

core::Task<void> AboutPageState::checkForUpdates() {
  co_await core::bindTo(this);
  // Tested and set without a suspension in between, so two checks cannot overlap.
  if (checking_.value()) co_return;
  core::AppUpdateService* updates = registry_->find<core::AppUpdateService>();
  if (!updates) {
    core::requestToast(i18n::tr(u"update_check_failed"), true);
    co_return;
  }
  checking_ = true;
  // The page may close meanwhile: this coroutine then ends with it and changes nothing.
  core::Task<void> check = updates->checkForUpdates(registry_);
  co_await check;
  checking_ = false;
}

} // namespace yorb::settings
