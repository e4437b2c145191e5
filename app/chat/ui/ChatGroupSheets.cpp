// The invite sheet and the group runtime settings dialog of the chat menu.
#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ChatGroupActions.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ui/ChatMenuSheet.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/ui/DialogParts.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/StandardDialogs.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace yorb::chat {

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1; // 1 friend, 2 agent

QString providerLabel(const agents::Agent& agent) {
  if (agent.providerType == 3) return i18n::tr(u"ai_provider_agent_api");
  if (agent.providerType == 2) return i18n::tr(u"ai_provider_local");
  const QString provider = text::trimmed(agent.modelProvider);
  return provider.isEmpty() ? i18n::tr(u"ai_provider_remote") : provider;
}

QLabel* smallText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.9);
  label->setFont(font);
  return label;
}

} // namespace

core::Task<void> showInviteSheet(ChatController& c, QWidget* page) {
  QPointer<ChatController> chat(&c);
  QPointer<QWidget> over(page);
  core::Task<void> loading = c.ensureFriendsLoaded();
  co_await loading;
  if (!chat || !over) co_return;
  core::ServiceRegistry& registry = chat->registry();
  QList<std::pair<QString, QString>> friends; // id, label
  if (registry.isRegistered<contacts::FriendService>())
    if (auto* service = registry.find<contacts::FriendService>())
      for (const contacts::Friend& f : service->friends.items())
        if (!f.userId.isEmpty() && !chat->findUserMember(f.userId))
          friends.append({f.userId, f.remarkName.isEmpty()
                                        ? (f.nickname.isEmpty() ? f.username : f.nickname)
                                        : f.remarkName});
  QList<std::pair<QString, QString>> agentsShown;
  if (registry.isRegistered<agents::AgentService>())
    if (auto* service = registry.find<agents::AgentService>())
      for (const agents::Agent& a : service->allAgents())
        if (!a.id.isEmpty() && !chat->findMember(a.id, kAgentMember))
          agentsShown.append(
              {a.id, text::trimmed(a.agentName) + QStringLiteral(" · ") + providerLabel(a)});
  auto list = std::make_shared<QPointer<QListWidget>>();
  core::DialogContentBuilder content = [friends, agentsShown, list](core::DialogContext&) {
    auto* box = new QListWidget;
    box->setObjectName(QStringLiteral("inviteList"));
    box->setMinimumHeight(280);
    auto add = [box](const QString& id, const QString& label, int kind) {
      auto* item = new QListWidgetItem(label, box);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
      item->setData(kIdRole, id);
      item->setData(kKindRole, kind);
    };
    for (const auto& [id, label] : friends)
      add(id, label, 1);
    for (const auto& [id, label] : agentsShown)
      add(id, label, 2);
    *list = box;
    return box;
  };
  core::DialogActionsBuilder actions = [chat, list](core::DialogContext& ctx) {
    auto* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), ctx.isCompact());
    auto* confirm = core::makeDialogButton(i18n::tr(u"common_confirm"), ctx.isCompact());
    confirm->setObjectName(QStringLiteral("inviteConfirm"));
    core::ModalRoute* route = ctx.route();
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(confirm, &QPushButton::clicked, route, [chat, list, route, confirm] {
      if (!chat || !*list) return;
      QStringList friendIds;
      QStringList agentIds;
      for (int i = 0; i < (*list)->count(); ++i) {
        QListWidgetItem* item = (*list)->item(i);
        if (item->checkState() != Qt::Checked) continue;
        (item->data(kKindRole).toInt() == 1 ? friendIds : agentIds)
            << item->data(kIdRole).toString();
      }
      if (friendIds.isEmpty() && agentIds.isEmpty()) return;
      confirm->setEnabled(false);
      QPointer<core::ModalRoute> shown(route);
      QPointer<QPushButton> button(confirm);
      core::Task<bool> adding =
          confirmAddMembers(*chat, friendIds, agentIds, [shown] { return !shown.isNull(); });
      adding.then(confirm, [shown, button](bool added) {
        if (added && shown)
          shown->pop(true);
        else if (button)
          button->setEnabled(true);
      });
    });
    return QList<QPushButton*>{cancel, confirm};
  };
  core::Task<std::optional<bool>> showing =
      core::showAppDialog<bool>(actions, content, over, i18n::tr(u"chat_add_members"));
  co_await showing;
}

core::Task<void> showGroupRuntimeSettingsDialog(ChatController& c, QWidget* page) {
  QPointer<ChatController> chat(&c);
  struct Drafts {
    bool allMuted;
    bool allowInvite;
  };
  auto drafts = std::make_shared<Drafts>(Drafts{c.allMembersMuted(), c.allowMemberInvite()});
  const qint64 threshold = c.memberInviteThreshold();
  const qint64 members = c.memberCount();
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
    core::ModalRoute* route = ctx.route();
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(
        save, &QPushButton::clicked, route, [chat, drafts, switches, route, save, cancel] {
          if (!chat) return;
          // While saving nothing in the dialog can be changed.
          auto setBusy = [switches, save, cancel](bool busy) {
            for (const QPointer<QWidget>& w : *switches)
              if (w) w->setEnabled(!busy);
            save->setEnabled(!busy);
            cancel->setEnabled(!busy);
            save->setText(busy ? QStringLiteral("…") : i18n::tr(u"common_save"));
          };
          setBusy(true);
          QPointer<core::ModalRoute> shown(route);
          QPointer<QPushButton> button(save);
          core::Task<bool> saving =
              saveGroupRuntimeSettings(*chat, drafts->allMuted, drafts->allowInvite,
                                       [shown] { return !shown.isNull() && !shown->isClosed(); });
          saving.then(save, [shown, button, setBusy](bool saved) {
            if (!shown || !button) return;
            setBusy(false);
            if (saved) shown->pop(true);
          });
        });
    return QList<QPushButton*>{cancel, save};
  };
  core::Task<std::optional<bool>> showing =
      core::showAppDialog<bool>(actions, content, page, i18n::tr(u"chat_group_runtime_settings"));
  co_await showing;
}

} // namespace yorb::chat
