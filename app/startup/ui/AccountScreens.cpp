/*
 * Connects account logic to its widgets by handing over callbacks: the profile surface to
 * MePageController, a crop presenter to AvatarCropperService and a first-frame hook to
 * HomeShellPage. installAccountScreens only stores these callbacks; dialogs open when the
 * receiving code calls them. The callbacks look up the root window at that moment, so the overlay
 * host need not exist at installation.
 */
#include "startup/ui/AccountScreens.h"

#include "auth/AvatarCropperService.h"
#include "auth/PhoneBindPrompt.h"
#include "auth/ui/AvatarCropDialog.h"
#include "chat/composer/ui/HardwareFacade.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/StandardDialogs.h"
#include "settings/MePageController.h"
#include "settings/ui/AvatarPreviewDialog.h"
#include "settings/ui/EditProfileDialog.h"
#include "settings/ui/LogoutConfirmation.h"
#include "startup/home/ui/HomeShellPage.h"

#include <QPointer>
#include <QVariantMap>

#include <memory>

namespace yorb::startup {

namespace {

// Null while there is no root overlay host, so callers pass a null parent on to the dialogs.
QWidget* rootWindow() {
  core::OverlayHost* host = core::OverlayHost::root();
  return host ? host->rootWidget() : nullptr;
}

// Resolves to false for the gallery, true for the camera, and no value if the sheet closes without
// a choice; false is therefore a real answer, not a cancellation. The item callbacks share
// ownership of the result, so it stays valid for as long as either side needs it.
core::Task<std::optional<bool>> chooseAvatarSource() {
  auto choice = std::make_shared<std::optional<bool>>();
  QList<core::ActionSheetItem> items;
  items << core::ActionSheetItem{i18n::tr(u"profile_avatar_pick_gallery"),
                                 theme::AppIcon::photoLibrary, [choice] { *choice = false; }};
  // The camera is offered only where the system has one.
  if (chat::HardwareFacade::hasCamera())
    items << core::ActionSheetItem{i18n::tr(u"profile_avatar_pick_camera"), theme::AppIcon::camera,
                                   [choice] { *choice = true; }};
  core::Task<void> shown = core::showActionSheet(rootWindow(), items);
  co_await shown;
  co_return *choice;
}

// Opens the phone screen in binding mode; true once it has closed with a bound number.
core::Task<bool> openPhoneBinding() {
  core::Router* router = core::Router::root();
  if (!router) co_return false;
  core::Task<QVariant> closing =
      router->toNamedForResult(QStringLiteral("/phone-login"),
                               QVariantMap{{QStringLiteral("mode"), QStringLiteral("bind")}});
  // A screen closed without a result yields an invalid QVariant, which toBool() turns into false,
  // so it counts as not bound.
  const QVariant result = co_await closing;
  co_return result.toBool();
}

} // namespace

void installAccountScreens(core::ServiceRegistry& registry) {
  settings::MePageSurface surface;
  surface.showEditProfile = [](settings::MePageController& controller, auth::AuthUser user) {
    return settings::showEditProfileDialog(controller, std::move(user), rootWindow());
  };
  surface.closeProfileDialog = [] { settings::closeEditProfileDialog(); };
  surface.chooseAvatarSource = [] { return chooseAvatarSource(); };
  surface.pickImage = [](bool camera) {
    return chat::HardwareFacade::pickImage(camera, rootWindow());
  };
  surface.windowContext = []() -> QObject* { return rootWindow(); };
  surface.showAvatarDialog = [](settings::MePageController& controller) {
    return settings::showAvatarPreviewDialog(controller, rootWindow());
  };
  // The callbacks that copy this pointer are stored beyond this call, so the registry must outlive
  // them.
  core::ServiceRegistry* services = &registry;
  surface.confirmLogout = [services] {
    return settings::showLogoutConfirmation(rootWindow(), *services);
  };
  settings::MePageController::setDefaultSurface(std::move(surface));

  auth::AvatarCropperService::setDialogPresenter(
      [](QByteArray picked, auth::AvatarCropTexts texts, QObject* context) {
        return auth::showAvatarCropDialog(std::move(picked), std::move(texts), context);
      });

  HomeShellPage::setAfterFirstFrame([services](HomeShellPage* page) {
    // The hooks can outlive the page. The guarded pointer turns null when the page is destroyed,
    // and hasScreen then reports false, as it does for a hidden page.
    QPointer<HomeShellPage> shell(page);
    auth::PhoneBindPromptHooks hooks;
    hooks.hasScreen = [shell] { return shell && shell->isVisible(); };
    hooks.confirm = [shell]() -> core::Task<bool> {
      core::ConfirmDialogOptions options;
      options.confirmText = i18n::tr(u"phone_bind_prompt_now");
      options.cancelText = i18n::tr(u"phone_bind_prompt_later");
      return core::showConfirmDialog(shell, i18n::tr(u"phone_bind_prompt_body"),
                                     i18n::tr(u"phone_bind_prompt_title"), options);
    };
    hooks.openBinding = [] { return openPhoneBinding(); };
    auth::showPhoneBindPrompt(*services, std::move(hooks));
  });
}

} // namespace yorb::startup
