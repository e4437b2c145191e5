/*
 * Shows the user's avatar enlarged in a modal route and lets the caller await its closing. The
 * builder creates the widgets once the route asks for them, and a shared refresh closure fills the
 * avatar, first directly and then on each change reported by the watches. A tap closes the preview
 * and passes control to the controller's choice of a new picture. The controller may be destroyed
 * while the preview is open, so the closures reach it through a QPointer.
 */
#include "settings/ui/AvatarPreviewDialog.h"

#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "core/ui/DialogParts.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "settings/MePageController.h"
#include "settings/ui/MeAvatar.h"

#include <QLabel>
#include <QPointer>
#include <QPropertyNotifier>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace yorb::settings {

namespace {

constexpr qreal kAvatarRadius = 20;

} // namespace

core::Task<void> showAvatarPreviewDialog(MePageController& controller, const QWidget* context) {
  QPointer<MePageController> owner(&controller);
  core::DialogBuilder builder = [owner](core::DialogContext& ctx) -> QWidget* {
    const theme::Theme& t = core::currentDialogTheme();
    core::ModalRoute* route = ctx.route();
    const QSize window = ctx.windowSize();
    const AvatarDialogGeometry geometry = avatarDialogGeometry(window.width(), window.height());
    // Rounded once and used for both the avatar and the body's width: a side of 279.6 makes both
    // 280 pixels wide.
    const int side = qRound(geometry.avatarSide);

    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("avatarPreviewDialog"));
    panel->setTitle(i18n::tr(u"profile_avatar_preview_title"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(t.spacing.m);
    auto* avatar = new MeAvatar(side, kAvatarRadius, false, body);
    avatar->setObjectName(QStringLiteral("avatarPreviewImage"));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto* hint = new QLabel(i18n::tr(u"profile_avatar_preview_hint"), body);
    hint->setObjectName(QStringLiteral("avatarPreviewHint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    core::applyTextStyle(hint, t.text.bodySmall.withColor(t.palette.secondaryText));
    column->addWidget(hint);
    // The fixed width makes the hint wrap under the avatar instead of widening the panel.
    body->setFixedWidth(side);
    panel->setContent(body, false);

    // The avatar follows the user, the upload and the version while the preview is open.
    auto refresh = [owner, avatar] {
      // Rereads everything from the controller, so it does not matter which watch fired. The bare
      // avatar pointer relies on the watches ending with the route.
      if (!owner) return;
      auth::AuthService* auth = owner->authService();
      const std::optional<auth::AuthUser> user = auth ? auth->user() : std::nullopt;
      const MeHeaderTexts texts = meHeaderTexts(user);
      avatar->setContent(owner->avatarUrl(texts.rawAvatarUrl),
                         avatarPreviewName(user ? user->nickname : QString()),
                         texts.avatarColorKey);
      avatar->setBusy(owner->isUploadingAvatar());
    };
    if (owner) {
      // Notifiers can be moved but not copied; the shared pointer lets the lambda below hold them.
      auto watches = std::make_shared<std::vector<QPropertyNotifier>>();
      watches->reserve(3);
      watches->push_back(owner->bindableUploadingAvatar().addNotifier(refresh));
      watches->push_back(owner->bindableAvatarVersion().addNotifier(refresh));
      if (auth::AuthService* auth = owner->authService())
        watches->push_back(auth->bindableUser().addNotifier(refresh));
      // The connection (and with it the watches) ends with the route.
      QObject::connect(route, &QObject::destroyed, [watches] {});
    }
    // The watches report only later changes, so the first content is set here.
    refresh();
    QObject::connect(avatar, &MeAvatar::tapped, route, [owner, route] {
      // The preview is dismissed before the choice starts, and the controller is checked only
      // after that.
      route->dismiss();
      if (owner) owner->chooseAvatarSource();
    });

    // The insets keep the preview off the window's edges.
    auto* inset = new QWidget;
    auto* margins = new QVBoxLayout(inset);
    margins->setContentsMargins(qRound(geometry.horizontalInset), qRound(geometry.verticalInset),
                                qRound(geometry.horizontalInset), qRound(geometry.verticalInset));
    margins->addWidget(panel);
    return core::dialogKeyboardShortcuts(inset, [route] { route->dismiss(); });
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::center);
  // The route's result is dropped: the caller learns only that the preview has closed.
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  co_await closing;
}

} // namespace yorb::settings
