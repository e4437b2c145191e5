// The group runtime settings dialog of the chat menu.
#include "chat/ChatController.h"
#include "chat/ChatGroupActions.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ui/ChatMenuSheet.h"
#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/StandardDialogs.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace yorb::chat {

namespace {

// Wraps the text and scales the label's own font to nine tenths, so 10 points become 9.
QLabel* smallText(const QString& text, QWidget* parent) {
  auto* label = core::plainLabel(text, parent);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.9);
  label->setFont(font);
  return label;
}

} // namespace

// Shows the switches and saves both when Save is pressed. The two builders below share their state
// through shared pointers, because the content creates the switches while the Save handler, made
// separately, has to disable them. Nothing after the wait touches the controller reference.
core::Task<void> showGroupRuntimeSettingsDialog(ChatController& c, QWidget* page) {
  QPointer<ChatController> chat(&c);
  struct Drafts {
    bool allMuted;
    bool allowInvite;
  };
  // Toggles write to these drafts and the controller hears of them only on Save, so Cancel has
  // nothing to undo.
  auto drafts = std::make_shared<Drafts>(Drafts{c.allMembersMuted(), c.allowMemberInvite()});
  // Both numbers are read once, so the threshold notice does not follow changes while the dialog
  // is open.
  const qint64 threshold = c.memberInviteThreshold();
  const qint64 members = c.memberCount();
  // Filled by the content builder and read only on a click, so it does not matter which builder
  // runs first.
  auto switches = std::make_shared<QList<QPointer<QWidget>>>();
  core::DialogContentBuilder content = [drafts, threshold, members,
                                        switches](core::DialogContext&) -> QWidget* {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* muted = new core::SettingsSwitchTile(i18n::tr(u"chat_group_all_members_muted"),
                                               i18n::tr(u"chat_group_all_members_muted_desc"));
    muted->setObjectName(QStringLiteral("allMembersMuted"));
    muted->setOn(drafts->allMuted);
    auto* hint = smallText(i18n::tr(u"chat_group_all_members_muted_hint"), body);
    hint->setVisible(drafts->allMuted);
    QObject::connect(muted, &core::SettingsSwitchTile::toggled, body, [drafts, hint](bool on) {
      drafts->allMuted = on;
      hint->setVisible(on);
    });
    auto* invite = new core::SettingsSwitchTile(i18n::tr(u"chat_group_allow_member_invite"),
                                                i18n::tr(u"chat_group_allow_member_invite_desc"));
    invite->setObjectName(QStringLiteral("allowMemberInvite"));
    invite->setOn(drafts->allowInvite);
    QObject::connect(invite, &core::SettingsSwitchTile::toggled, body,
                     [drafts](bool on) { drafts->allowInvite = on; });
    column->addWidget(muted);
    column->addWidget(hint);
    column->addWidget(invite);
    column->addSpacing(8);
    column->addWidget(smallText(i18n::tr(u"chat_group_member_invite_threshold_desc",
                                         {{QStringLiteral("count"), QString::number(threshold)}}),
                                body));
    // A threshold of zero or less gives no notice, and the count must exceed it: with a threshold
    // of 100, 100 members show nothing and 101 show the red line.
    if (threshold > 0 && members > threshold) {
      column->addSpacing(8);
      QLabel* reached = smallText(i18n::tr(u"chat_member_invite_threshold_reached",
                                           {{QStringLiteral("count"), QString::number(threshold)}}),
                                  body);
      reached->setStyleSheet(QStringLiteral("color: #D64949;"));
      column->addWidget(reached);
    }
    *switches = {muted, invite};
    return body;
  };
  core::DialogActionsBuilder actions = [chat, drafts, switches](core::DialogContext& ctx) {
    auto* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), ctx.isCompact());
    auto* save = core::makeDialogButton(i18n::tr(u"common_save"), ctx.isCompact());
    save->setObjectName(QStringLiteral("runtimeSettingsSave"));
    // While saving the button shows a small ring in place of its text.
    auto* ring = new core::CircularProgressIndicator(16, 2, save);
    ring->setObjectName(QStringLiteral("runtimeSettingsSaving"));
    ring->hide();
    core::ModalRoute* route = ctx.route();
    // The route is the context of both click connections, so they end with it and the raw pointer
    // stays valid inside the handlers.
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(
        save, &QPushButton::clicked, route, [chat, drafts, switches, route, save, cancel, ring] {
          if (!chat) return;
          // While saving nothing in the dialog can be changed.
          auto setBusy = [switches, save, cancel, ring](bool busy) {
            for (const QPointer<QWidget>& w : *switches)
              if (w) w->setEnabled(!busy);
            save->setEnabled(!busy);
            cancel->setEnabled(!busy);
            // The width is fixed before the text is cleared, otherwise the button could shrink
            // around the ring.
            if (busy) save->setMinimumWidth(save->width());
            save->setText(busy ? QString() : i18n::tr(u"common_save"));
            // Centres the ring on the button: a ring 16 wide in a button 80 wide starts at 32.
            ring->move((save->width() - ring->width()) / 2, (save->height() - ring->height()) / 2);
            ring->setVisible(busy);
          };
          // Goes busy before the save starts, so a second press cannot start another one.
          setBusy(true);
          // The dialog can go away while the save runs, so what outlives this handler uses guarded
          // pointers.
          QPointer<core::ModalRoute> shown(route);
          QPointer<QPushButton> button(save);
          // The last argument lets the save ask at any time whether the dialog is still open.
          core::Task<bool> saving =
              saveGroupRuntimeSettings(*chat, drafts->allMuted, drafts->allowInvite,
                                       [shown] { return !shown.isNull() && !shown->isClosed(); });
          saving.then(save, [shown, button, setBusy](bool saved) {
            // Must come before setBusy, which uses the raw button and ring pointers.
            if (!shown || !button) return;
            setBusy(false);
            // A failed save skips this: the dialog stays open with its drafts and enabled
            // controls, ready for another try.
            if (saved) shown->pop(true);
          });
        });
    return QList<QPushButton*>{cancel, save};
  };
  core::Task<std::optional<bool>> showing =
      core::showAppDialog<bool>(actions, content, page, i18n::tr(u"chat_group_runtime_settings"));
  // The result is dropped; the caller learns only that the dialog has closed.
  co_await showing;
}

} // namespace yorb::chat
