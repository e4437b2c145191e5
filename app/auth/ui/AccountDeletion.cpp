/*
 * Opens the account deletion dialog and waits until it has closed. The builder creates the panel
 * and a controller owned by it; the controller receives the typed text and publishes a busy flag.
 * While that flag is set the inputs are disabled, and neither Cancel nor the keyboard dismisses
 * the dialog. The controller closes the dialog itself by popping the route with true. The caller
 * learns only that the dialog has closed, not how.
 */
#include "auth/ui/AccountDeletion.h"

#include "auth/AccountDeletionController.h"
#include "auth/AuthService.h"
#include "auth/ui/AuthFormParts.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/AppStyleSheet.h"
#include "core/ui/DialogParts.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QLabel>
#include <QLineEdit>
#include <QPropertyNotifier>
#include <QVBoxLayout>

#include <memory>

namespace yorb::auth {

namespace {

// The leading FF is the alpha byte, so the colour is opaque.
const QColor kDanger = QColor::fromRgba(0xFFB3261E);

QLabel* dialogText(const QString& text, const theme::TextStyle& style) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  // Plain text keeps characters such as "<" in a translation, or in the word put into it, from
  // being read as markup.
  label->setTextFormat(Qt::PlainText);
  core::applyTextStyle(label, style);
  return label;
}

} // namespace

core::Task<void> AccountDeletion::confirmAndDelete(const QWidget* screen,
                                                   core::ServiceRegistry* registry) {
  // A null registry means the shared instance; passing one lets the caller supply other services.
  core::ServiceRegistry& services = registry ? *registry : core::ServiceRegistry::instance();
  AuthService* auth = services.find<AuthService>();
  core::DialogBuilder builder = [auth](core::DialogContext& ctx) -> QWidget* {
    const theme::Theme& t = core::currentDialogTheme();
    const bool compact = ctx.isCompact();
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("accountDeletionDialog"));
    // The panel is the parent, so the controller lives as long as the dialog's contents, and the
    // connections that use it as their context end with it.
    auto* state = new AccountDeletionController(auth, panel);
    // The controller may ask to close after the user has left and the route is gone. The guarded
    // pointer turns null in that case, and the isClosed check prevents a second pop.
    QPointer<core::ModalRoute> open(route);
    state->setCloseDialog([open] {
      if (open && !open->isClosed()) open->pop(true);
    });
    panel->setTitle(i18n::tr(u"account_delete_title"));
    if (QLabel* title = panel->titleLabel())
      core::applyTextStyle(title, t.dialog.title.withWeight(700));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(t.spacing.s);
    column->addWidget(dialogText(i18n::tr(u"account_delete_description"),
                                 t.text.bodyMedium.withColor(t.colors.onSurfaceVariant)));
    // The word comes from the controller and not from the translation, so the hint shows the one
    // the controller works with.
    QLabel* hint = dialogText(i18n::tr(u"account_delete_confirmation_hint",
                                       {{QStringLiteral("value"), state->confirmationWord()}}),
                              t.text.bodySmall.withColor(t.colors.onSurfaceVariant));
    hint->setObjectName(QStringLiteral("accountDeletionHint"));
    column->addWidget(hint);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("accountDeletionField"));
    field->setPlaceholderText(i18n::tr(u"account_delete_confirmation_label"));
    field->setMinimumHeight(40);
    column->addWidget(field);
    column->addWidget(dialogText(i18n::tr(u"account_delete_irreversible"),
                                 t.text.bodySmall.withWeight(700).withColor(t.colors.error)));
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, body), true);

    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), compact);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Beside the red destructive action, a red Cancel would read as a second destructive one.
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; }\n"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(theme::cssColor(t.colors.onSurfaceVariant),
                                   theme::cssColor(theme::withOpacity(t.palette.text, 0.38))));
    auto* remove = new BusyButton(i18n::tr(u"account_delete_action"), 16);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setProperty("variant", QStringLiteral("destructive"));
    // setStyleSheet replaces a widget's whole sheet, so the button's own colours are set after
    // this general style.
    core::dialogActionButtonStyle(remove, compact, true);
    // The destructive action: white on the danger colour, the same in both themes.
    remove->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                         " border-radius: %3px; padding: 0 16px; }")
                              .arg(kDanger.name(), theme::status::kOnStatus.name())
                              .arg(t.radii.button / 2));
    panel->addAction(cancel);
    panel->addAction(remove);
    // With the route as context the connection ends when the route is destroyed, so the lambda
    // cannot run with a dead route.
    QObject::connect(cancel, &QPushButton::clicked, route, [route, state] {
      if (!state->isBusy()) route->dismiss();
    });
    // Shared by the button and the Return key, so both take the same path. The field is read at
    // the moment of the press, and judging the text is left to the controller.
    const auto press = [state, field] { state->confirm(field->text()); };
    QObject::connect(remove, &QPushButton::clicked, state, press);
    QObject::connect(field, &QLineEdit::returnPressed, state, press);
    // Applies the busy flag to the controls. Disabling the field also stops Return from starting a
    // second request while one is running.
    auto refresh = [state, cancel, remove, field] {
      const bool busy = state->isBusy();
      cancel->setEnabled(!busy);
      remove->setEnabled(!busy);
      remove->setBusy(busy);
      field->setEnabled(!busy);
    };
    // A QPropertyNotifier stops observing when it is destroyed. The copy held by the connection
    // below keeps it alive until the controller goes away; as a plain local it would end with this
    // builder.
    auto watch = std::make_shared<QPropertyNotifier>(state->bindableBusy().addNotifier(refresh));
    QObject::connect(state, &QObject::destroyed, [watch] {});
    // The notifier reports only later changes, so the first state is applied by hand.
    refresh();
    route->setInitialFocus(field);
    // The keyboard does not go through the Cancel button, so disabling that button is not enough
    // and the busy check is repeated here.
    return core::dialogKeyboardShortcuts(
        panel,
        [route, state] {
          if (!state->isBusy()) route->dismiss();
        },
        {}, false);
  };
  core::RootDialogOptions options;
  // The busy checks sit in the Cancel and keyboard callbacks, and a click on the barrier would
  // pass through neither.
  options.barrierDismissible = false;
  core::ModalRoute* route =
      core::openRootRoute(screen, builder, options, core::ModalRoute::Placement::center);
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  // Both the controller's pop and a dismissal end this wait, and the result is dropped.
  co_await closing;
}

} // namespace yorb::auth
