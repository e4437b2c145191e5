/*
 * Builds a modal bottom sheet from a list of options, plus the small row pieces that lead to such
 * a sheet. A builder callback creates the rows when the sheet is shown, and a tap hands the open
 * route to the option's handler, which decides whether to close the sheet. While it is open,
 * property notifiers redraw the check mark and the enabled state from the caller's callbacks.
 * Handlers can work through a context holding guarded pointers to the route and the page, so a
 * late callback can tell that either is gone.
 */
#include "settings/ui/SettingsChoiceSheet.h"

#include "core/i18n/Translations.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/CustomToast.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/SheetChoiceRow.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/ui/ToastOverlay.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace yorb::settings {

using theme::AppIcon;

core::Task<void> openChoiceSheet(const QWidget* page, SheetSpec spec) {
  // The spec is copied into the builder, and each row's handler copies its callbacks in turn, so
  // the rows keep no reference to the caller's data.
  core::DialogBuilder builder = [spec](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* list = new QWidget;
    list->setObjectName(spec.objectName);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    if (!spec.note.isEmpty()) {
      auto* note = new core::ThemedLabel(
          spec.note,
          [](const theme::Theme& t) {
            return t.text.bodyMedium.withColor(t.palette.secondaryText);
          },
          list);
      note->setContentsMargins(20, 4, 20, 8);
      note->setWordWrap(true);
      rows->addWidget(note);
    }
    int index = 0;
    QList<core::SheetChoiceRow*> choiceRows;
    for (const SheetOption& option : spec.options) {
      QWidget* leading = nullptr;
      if (option.icon) {
        auto* icon = new core::IconView(*option.icon, 22, list);
        icon->setColor(core::themeOf(list).palette.secondaryText);
        leading = icon;
      }
      auto* row = new core::SheetChoiceRow(leading, option.text, QString(), option.checked, list);
      row->setObjectName(QStringLiteral("choice_%1").arg(index++));
      const auto choose = option.choose;
      const auto busy = spec.busy;
      QObject::connect(row, &QAbstractButton::clicked, list, [route, choose, busy] {
        // Busy is asked again at the moment of the tap. This also covers a sheet without `marked`,
        // whose rows are never disabled below.
        if (busy && busy()) return;
        if (choose) choose(route);
      });
      rows->addWidget(row);
      choiceRows << row;
    }
    if (spec.marked) {
      // Marks by position, replacing the `checked` value each row was built with: when `marked`
      // returns 2, the row "choice_2" gets the mark, and -1 matches no row.
      const auto redraw = [choiceRows, marked = spec.marked, busy = spec.busy] {
        const int at = marked();
        const bool idle = !(busy && busy());
        for (int i = 0; i < choiceRows.size(); ++i) {
          choiceRows[i]->setMarked(i == at);
          choiceRows[i]->setEnabled(idle);
        }
      };
      // The first draw is explicit because adding a notifier does not run it. Afterwards a busy
      // change shows on the rows only if its property is among `follows`.
      redraw();
      // Being a child of the list, the follower is destroyed with the rows, which ends the
      // notifications before `redraw` could use dangling row pointers.
      auto* follower = new SheetFollower(list);
      for (QUntypedBindable bindable : spec.follows)
        follower->notifiers.push_back(bindable.addNotifier(redraw));
    }
    return core::buildScrolledBottomSheet(route, core::makeVerticalScrollArea(list),
                                          spec.maxHeight);
  };
  core::Task<std::optional<bool>> closing = core::showRootSheet<bool>(page, builder);
  co_await closing;
}

ChatChoiceContext sheetContext(core::ModalRoute* route, QPointer<QWidget> page) {
  ChatChoiceContext context;
  QPointer<core::ModalRoute> open = route;
  context.closeSheet = [open] {
    // The guarded pointer turns null once the route is destroyed; `isClosed` covers a route that
    // still exists but was already popped, so a second close does nothing.
    if (open && !open->isClosed()) open->pop();
  };
  context.confirm = [page](QString message) {
    return core::showConfirmDialog(page.data(), message, i18n::tr(u"common_confirm"));
  };
  context.toastError = [](QString key) { core::showToast(i18n::tr(key), true); };
  return context;
}

core::SettingsTile* settingsRow(const QString& name, const QString& title, const QString& subtitle,
                                theme::AppIcon icon, QWidget* parent) {
  auto* row = new core::SettingsTile(title, subtitle, icon, std::nullopt, parent);
  row->setObjectName(name);
  return row;
}

QWidget* trailingValue(const QString& text, bool busy, QWidget* indicator, bool chevron,
                       QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  if (busy) {
    auto* ring = new core::CircularProgressIndicator(14, 2, box);
    row->addWidget(ring);
  }
  if (indicator) row->addWidget(indicator);
  if (!text.isEmpty()) {
    auto* label = new core::ThemedLabel(
        text,
        [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
        box);
    label->setObjectName(QStringLiteral("rowValue"));
    label->setMaximumWidth(180);
    // The text is shortened once, with the label's font at this moment: one that would take 240
    // pixels ends in an ellipsis within 180.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 180));
    row->addWidget(label);
  }
  if (chevron) {
    auto* icon = new core::IconView(AppIcon::chevronRight, 20, box);
    icon->setColor(core::themeOf(box).palette.secondaryText);
    row->addWidget(icon);
  }
  return box;
}

} // namespace yorb::settings
