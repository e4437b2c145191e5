#include "chat/ui/ForwardTargetSheet.h"

#include "chat/ui/ChatMessageActionSheet.h"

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

ChatMessageActionUi chatMessageActionUi(QWidget* context) {
  QPointer<QWidget> host(context);
  ChatMessageActionUi ui;
  ui.showMenu = [host](ChatMessageMenuFlags flags, std::function<void()> onForwardLongPress)
      -> core::Task<std::optional<ChatMessageMenuAction>> {
    if (!host) co_return std::nullopt;
    auto sheet = showMessageActionMenu(host, flags, std::move(onForwardLongPress));
    co_return co_await std::move(sheet);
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
