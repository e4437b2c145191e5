/*
 * Builds the profile form and hands the typed nickname, introduction and username to the
 * controller. The builder records its route in a shared static pointer, through which
 * closeEditProfileDialog can close the form from outside. The save button does not close it: it
 * calls the controller, whose saving flag then disables both buttons and blocks the dismiss
 * shortcut. The controller is held through QPointer, so the form copes with its being destroyed
 * first.
 */
#include "settings/ui/EditProfileDialog.h"

#include "auth/ui/AuthFormParts.h"
#include "core/i18n/Translations.h"
#include "core/ui/DialogParts.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "settings/MePageController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyNotifier>
#include <QVBoxLayout>

#include <memory>

namespace yorb::settings {

namespace {

constexpr int kNicknameMax = 32;
constexpr int kIntroductionMax = 300;
constexpr int kUsernameMax = 20;

// Holds the route of the dialog built last. The QPointer turns null when the route is destroyed,
// so callers get either a live route or null. It is returned by reference so that the builder can
// assign to it.
QPointer<core::ModalRoute>& openRoute() {
  static QPointer<core::ModalRoute> route;
  return route;
}

QLabel* smallText(const QString& text, const theme::Theme& t, QColor color) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  // Plain text keeps characters such as "<" from being read as markup.
  label->setTextFormat(Qt::PlainText);
  core::applyTextStyle(label, t.text.bodySmall.withColor(color));
  return label;
}

// The label above a field and the note of at most two lines below it.
void addField(QVBoxLayout* column, const theme::Theme& t, const QString& label, QWidget* field,
              QLabel* note) {
  auto* title = new QLabel(label);
  title->setTextFormat(Qt::PlainText);
  core::applyTextStyle(title, t.text.labelLarge.withColor(t.colors.onSurface));
  column->addWidget(title);
  column->addSpacing(t.spacing.xs);
  column->addWidget(field);
  column->addSpacing(t.spacing.xxs);
  // The limit is measured with the note's own font, so its text style must be applied before the
  // call, as smallText does. At a line spacing of 16 the note may be 34 px high.
  note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 2);
  column->addWidget(note);
  column->addSpacing(t.spacing.m);
}

// Keeps a multi-line text within `limit` characters while typing.
void limitLength(QPlainTextEdit* edit, int limit) {
  // QPlainTextEdit has no maximum length of its own, so the text is cut after each change. The
  // excess goes from the end: typing in the middle of a full text drops its last character.
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
    const QString text = edit->toPlainText();
    if (text.size() <= limit) return;
    QTextCursor cursor = edit->textCursor();
    // setPlainText moves the cursor to the start, so its place is remembered and restored. With a
    // limit of 300, a paste that leaves the cursor at 305 puts it at 300, since a position past
    // the end would be invalid.
    const int position = std::min(cursor.position(), limit);
    // This emits textChanged again; the nested call finds the text within the limit and returns,
    // so there is no endless loop.
    edit->setPlainText(text.left(limit));
    cursor = edit->textCursor();
    cursor.setPosition(position);
    edit->setTextCursor(cursor);
  });
}

} // namespace

void closeEditProfileDialog() {
  // With no dialog open this does nothing.
  if (core::ModalRoute* route = openRoute()) route->dismiss();
}

core::Task<void> showEditProfileDialog(MePageController& controller, auth::AuthUser user,
                                       const QWidget* context) {
  QPointer<MePageController> owner(&controller);
  core::DialogBuilder builder = [owner, user](core::DialogContext& ctx) -> QWidget* {
    const theme::Theme& t = core::currentDialogTheme();
    const bool compact = ctx.isCompact();
    core::ModalRoute* route = ctx.route();
    openRoute() = route;
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("editProfileDialog"));
    panel->setTitle(i18n::tr(u"me_edit_profile"));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);

    auto* nickname = new QLineEdit(user.nickname);
    nickname->setObjectName(QStringLiteral("editProfileNickname"));
    nickname->setPlaceholderText(i18n::tr(u"profile_edit_nickname_hint"));
    // setMaxLength also cuts text that is already there, so a longer stored nickname appears
    // shortened to 32 characters.
    nickname->setMaxLength(kNicknameMax);
    nickname->setMinimumHeight(40);
    addField(column, t, i18n::tr(u"profile_edit_nickname"), nickname,
             smallText(i18n::tr(u"profile_edit_nickname_tip"), t, t.colors.onSurfaceVariant));

    auto* introduction = new QPlainTextEdit(user.introduction);
    introduction->setObjectName(QStringLiteral("editProfileIntroduction"));
    introduction->setPlaceholderText(i18n::tr(u"profile_edit_introduction_hint"));
    const int line = introduction->fontMetrics().lineSpacing();
    // The field grows between three and five lines plus 20 px: at a line spacing of 17 that is 71
    // to 105 px.
    introduction->setMinimumHeight(line * 3 + 20);
    introduction->setMaximumHeight(line * 5 + 20);
    // Tab moves on to the next field instead of typing a tab character.
    introduction->setTabChangesFocus(true);
    limitLength(introduction, kIntroductionMax);
    addField(column, t, i18n::tr(u"profile_edit_introduction"), introduction,
             smallText(i18n::tr(u"profile_edit_introduction_tip"), t, t.colors.onSurfaceVariant));

    auto* username = new QLineEdit(user.username);
    username->setObjectName(QStringLiteral("editProfileUsername"));
    username->setPlaceholderText(i18n::tr(u"profile_edit_username_hint"));
    username->setMaxLength(kUsernameMax);
    username->setMinimumHeight(40);
    // Once usernameModified is set the field is locked and the note says why. Its text is still
    // passed along when saving.
    username->setEnabled(!user.usernameModified);
    const QString note = user.usernameModified ? i18n::tr(u"profile_edit_username_tip_used")
                                               : i18n::tr(u"profile_edit_username_tip_once");
    QLabel* usernameNote = smallText(note, t, t.colors.onSurfaceVariant);
    usernameNote->setObjectName(QStringLiteral("editProfileUsernameNote"));
    addField(column, t, i18n::tr(u"profile_edit_username"), username, usernameNote);

    // Enter in the nickname field moves on to the introduction; it does not save.
    QObject::connect(nickname, &QLineEdit::returnPressed, introduction,
                     [introduction] { introduction->setFocus(); });
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::wide, body), true);

    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), compact);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* save = new auth::BusyButton(i18n::tr(u"common_save"), 16);
    save->setObjectName(QStringLiteral("saveButton"));
    core::dialogActionButtonStyle(save, compact);
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    // The texts are passed as typed, without trimming. If the controller is gone, the click does
    // nothing.
    const auto saveNow = [owner, nickname, introduction, username] {
      if (owner)
        owner->saveProfile(nickname->text(), introduction->toPlainText(), username->text());
    };
    QObject::connect(save, &QPushButton::clicked, route, saveNow);
    panel->addAction(cancel);
    panel->addAction(save);

    // The buttons follow the controller's saving flag while the dialog is open.
    auto refresh = [owner, cancel, save] {
      // A missing controller counts as not saving, so cancel stays usable.
      const bool saving = owner && owner->isSavingProfile();
      cancel->setEnabled(!saving);
      save->setEnabled(!saving);
      save->setBusy(saving);
    };
    if (owner) {
      // A QPropertyNotifier cannot be copied and stops watching when destroyed, so it is kept in a
      // shared_ptr that the empty slot below holds.
      auto watch =
          std::make_shared<QPropertyNotifier>(owner->bindableSavingProfile().addNotifier(refresh));
      // The connection (and with it the watch) ends with the route.
      QObject::connect(route, &QObject::destroyed, [watch] {});
    }
    // addNotifier does not call back for the current value, so the buttons are set once by hand.
    // This matters when the dialog opens during a save.
    refresh();
    route->setInitialFocus(nickname);
    return core::dialogKeyboardShortcuts(
        panel,
        [route, owner] {
          // While a save is running the dismissal is refused, in line with the disabled cancel
          // button.
          if (!owner || !owner->isSavingProfile()) route->dismiss();
        },
        {}, false);
  };
  core::RootDialogOptions options;
  // A click outside the panel does not close the form, which would discard what was typed.
  options.barrierDismissible = false;
  core::ModalRoute* route =
      core::openRootRoute(context, builder, options, core::ModalRoute::Placement::center);
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  // The route's result is not used, as saving goes through the controller; the wait just makes the
  // task end when the dialog has closed.
  co_await closing;
}

} // namespace yorb::settings
