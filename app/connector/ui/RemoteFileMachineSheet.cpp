/*
 * Shows the machines in a bottom sheet and gives the tapped row's name back to the awaiting
 * caller. The builder lambda puts the title and the rows in a scroll area when the sheet is built.
 * A row's click pops the route with the machine's name, and that value becomes the result the
 * coroutine returns.
 */
#include "connector/ui/RemoteFileMachineSheet.h"

#include "core/i18n/Translations.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/SheetChoiceRow.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

constexpr qreal kMachineSheetMaxHeightFraction = 0.7;

// A machine's row: its icon (primary on the effective machine), its name over its favourites'
// count, the check mark on the effective one.
core::SheetChoiceRow* machineRow(const RemoteMachineChoice& choice, QWidget* parent) {
  const theme::Theme& t = core::themeOf(parent);
  auto* icon = new core::IconView(theme::AppIcon::computer, 22);
  icon->setColor(choice.effective ? t.colors.primary : t.palette.secondaryText);
  // An empty name changes just the label. The click handler still pops the empty string itself, so
  // the caller gets a value that differs from the none of a dismissed sheet.
  const QString shown =
      choice.name.isEmpty() ? i18n::tr(u"remote_file_picker_machine_unknown") : choice.name;
  return new core::SheetChoiceRow(
      icon, shown,
      i18n::tr(u"remote_file_picker_machine_count",
               {{QStringLiteral("count"), QString::number(choice.count)}}),
      choice.effective, parent);
}

} // namespace

core::Task<std::optional<QString>> pickRemoteMachine(QWidget* anchor,
                                                     QList<RemoteMachineChoice> choices) {
  // The list is captured by value, so the builder has its own copy of the choices to make rows
  // from.
  core::DialogBuilder builder = [choices](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("remoteFileBrowserMachineSheet"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    auto* title = new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_machine_select_title"),
        [](const theme::Theme& t) { return t.text.titleMedium; }, list);
    title->setContentsMargins(20, 0, 20, 8);
    rows->addWidget(title);
    for (int i = 0; i < choices.size(); ++i) {
      auto* row = machineRow(choices[i], list);
      row->setObjectName(QStringLiteral("remoteFileBrowserMachine%1").arg(i));
      const QString name = choices[i].name;
      // The route is the connection's context, so the handler goes away with it. The any has to
      // hold a QString, the type asked of showRootSheet below.
      QObject::connect(row, &QAbstractButton::clicked, route,
                       [route, name] { route->pop(std::any(name)); });
      rows->addWidget(row);
    }
    return core::buildScrolledBottomSheet(route, core::makeVerticalScrollArea(list),
                                          kMachineSheetMaxHeightFraction);
  };
  core::Task<std::optional<QString>> picking = core::showRootSheet<QString>(anchor, builder);
  co_return co_await picking;
}

} // namespace yorb::connector
