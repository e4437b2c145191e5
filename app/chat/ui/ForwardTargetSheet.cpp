#include "chat/ui/ForwardTargetSheet.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/DialogParts.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace yorb::chat {

namespace {

QWidget* targetList(const QList<ChatForwardTarget>& targets, core::ModalRoute* route) {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("forwardTargetList"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < targets.size(); ++i) {
    const ChatForwardTarget& target = targets.at(i);
    const QString title = text::trimmed(target.title);
    auto* row = new core::ActionRow(target.isGroup ? theme::AppIcon::group : theme::AppIcon::person,
                                    title.isEmpty() ? target.sessionId : title);
    row->setObjectName(QStringLiteral("forwardTarget_") + target.sessionId);
    QObject::connect(row, &core::ActionRow::clicked, route, [route, i] { route->pop(i); });
    column->addWidget(row);
  }
  column->addStretch(1);
  return list;
}

} // namespace

core::Task<std::optional<ChatForwardTarget>>
showForwardTargetSheet(const QWidget* context, QList<ChatForwardTarget> targets) {
  core::DialogBuilder builder = [targets](core::DialogContext& ctx) -> QWidget* {
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("forwardTargetSheet"));
    panel->setTitle(i18n::tr(u"chat_forward_target_title"));
    panel->setContent(targetList(targets, ctx.route()), true);
    panel->setMaximumWidth(kForwardTargetSheetMaxWidth);
    core::ModalRoute* route = ctx.route();
    return core::dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, true);
  };
  auto shown = core::showRootDialog<int>(context, std::move(builder));
  const std::optional<int> chosen = co_await std::move(shown);
  if (!chosen || *chosen < 0 || *chosen >= targets.size()) co_return std::nullopt;
  co_return targets.at(*chosen);
}

namespace {

// The menu as the standard action sheet; the chosen entry is read back from its callback.
core::Task<std::optional<ChatMessageMenuAction>> standardMenu(QPointer<QWidget> context,
                                                              ChatMessageMenuFlags flags) {
  auto choice = std::make_shared<std::optional<ChatMessageMenuAction>>();
  QList<core::ActionSheetItem> items;
  const auto add = [&](QStringView key, theme::AppIcon icon, ChatMessageMenuAction action) {
    items << core::ActionSheetItem{i18n::tr(key), icon, [choice, action] { *choice = action; }};
  };
  if (flags.canForward) {
    add(u"chat_forward", theme::AppIcon::share, ChatMessageMenuAction::forward);
    add(u"chat_forward_select_multiple", theme::AppIcon::check,
        ChatMessageMenuAction::selectMultiple);
  }
  if (flags.canCopy) add(u"chat_copy", theme::AppIcon::copy, ChatMessageMenuAction::copy);
  if (flags.canReply) add(u"chat_reply", theme::AppIcon::edit, ChatMessageMenuAction::reply);
  if (flags.canRevoke)
    add(u"chat_revoke", theme::AppIcon::deleteForever, ChatMessageMenuAction::revoke);
  if (items.isEmpty() || !context) co_return std::nullopt;
  auto sheet = core::showActionSheet(context, std::move(items));
  co_await std::move(sheet);
  co_return *choice;
}

} // namespace

ChatMessageActionUi chatMessageActionUi(QWidget* context) {
  QPointer<QWidget> host(context);
  ChatMessageActionUi ui;
  ui.showMenu = [host](ChatMessageMenuFlags flags, std::function<void()>) {
    return standardMenu(host, flags);
  };
  ui.confirm = [host](QString message, QString title, QString confirmText, bool destructive) {
    core::ConfirmDialogOptions options;
    options.destructive = destructive;
    options.confirmText = std::move(confirmText);
    return core::showConfirmDialog(host.data(), message, title, std::move(options));
  };
  ui.pickTarget = [host](QList<ChatForwardTarget> targets) {
    return showForwardTargetSheet(host.data(), std::move(targets));
  };
  return ui;
}

} // namespace yorb::chat
