/*
 * Shows one of three views in a scrolling column: a spinner while the data is incomplete, a notice
 * when no favourite matches, or a row per matching favourite. Everything is read afresh from the
 * screen, its state and its controller on each rebuild(), and the pane keeps no copy of the
 * favourites or the selection. Clicks are passed back to the screen or its state, so their effect
 * appears here only with the next rebuild(). The machine filter is worked out once per rebuild and
 * used for both the machine row and the list, which keeps the two in agreement.
 */
#include "connector/ui/RemoteFileFavoritesPane.h"

#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileTexts.h"
#include "connector/ui/RemoteFileBrowserParts.h"
#include "connector/ui/RemoteFileBrowserScreen.h"
#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::connector {

// Creates just the empty column; rebuild() fills it. The screen is stored unowned and used without
// a check, so it must be non-null and outlive any rebuild or click.
RemoteFileFavoritesPane::RemoteFileFavoritesPane(RemoteFileBrowserScreen* screen, QWidget* parent)
    : QScrollArea(parent), screen_(screen) {
  setObjectName(QStringLiteral("remoteFileBrowserFavoritesPane"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  setWidget(body);
}

void RemoteFileFavoritesPane::rebuild() {
  clearRowsLater(column_);
  // The layout was created on the scroll area's content widget, so this gets that widget back as
  // the parent for the new rows.
  QWidget* body = column_->parentWidget();
  const theme::Theme& t = core::themeOf(screen_);
  const std::optional<QString> machine = screen_->effectiveMachine();
  // Equal stretches above and below hold the widget in the middle of the free height.
  auto centred = [&](QWidget* w) {
    column_->addStretch(1);
    column_->addWidget(w, 0, Qt::AlignCenter);
    column_->addStretch(1);
  };
  // A missing machine matters only while the controller is loading: effectiveMachine() may still
  // gain a name from it, and listing now could show favourites under the wrong filter. Once a
  // machine is known, the controller's loading no longer hides the list.
  if (screen_->state()->favoritesLoading() || (!machine && screen_->controller()->loading())) {
    centred(new core::CircularProgressIndicator(28, 3, body));
    return;
  }
  // The names serve only to decide whether the machine row appears. A controller without a machine
  // name passes an empty string.
  const QStringList names = remoteFavoriteMachineNames(
      screen_->state()->favorites(), screen_->controller()->machineName().value_or(QString()));
  if (!names.isEmpty()) {
    auto* row = new QPushButton(body);
    row->setObjectName(QStringLiteral("remoteFileBrowserMachineRow"));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"
                                      "QPushButton:hover{background:%1;}")
                           .arg(t.palette.divider.name()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->addWidget(new core::IconView(theme::AppIcon::computer, 18, row));
    auto* label = new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_machine_label"),
        [](const theme::Theme& th) { return th.text.bodyMedium; }, row);
    line->addWidget(label);
    // No value and an empty value mean different things: nullopt is labelled as all machines, an
    // empty string as the unknown machine, and anything else is shown as it stands.
    const QString name = !machine             ? i18n::tr(u"remote_file_picker_machine_all")
                         : machine->isEmpty() ? i18n::tr(u"remote_file_picker_machine_unknown")
                                              : *machine;
    auto* value = new core::ThemedLabel(
        name, [](const theme::Theme& th) { return th.text.bodyMedium.withWeight(700); }, row);
    value->setObjectName(QStringLiteral("remoteFileBrowserMachineName"));
    line->addWidget(value, 1);
    line->addWidget(new core::IconView(theme::AppIcon::arrowDropDown, 20, row));
    row->setMinimumHeight(40);
    connect(row, &QPushButton::clicked, this, [this] { screen_->showMachinePicker(); });
    keepLabelColours(row);
    column_->addWidget(row);
  }
  const QList<FavoritePath> visible =
      visibleRemoteFavorites(screen_->state()->favorites(), machine);
  // The notice is added below the machine row, if there is one, so another machine can still be
  // picked when the current one has no favourites.
  if (visible.isEmpty()) {
    auto* empty = new QWidget(body);
    auto* box = new QVBoxLayout(empty);
    box->addWidget(new core::IconView(theme::AppIcon::starBorder, 48, empty), 0, Qt::AlignCenter);
    auto* text = new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_favorites_empty"),
        [](const theme::Theme& th) {
          return th.text.bodyMedium.withColor(th.palette.secondaryText);
        },
        empty);
    text->setObjectName(QStringLiteral("remoteFileBrowserFavoritesEmpty"));
    box->addWidget(text, 0, Qt::AlignCenter);
    centred(empty);
    return;
  }
  const bool multiple = screen_->controller()->selectionMode() == RemoteFileSelectionMode::multiple;
  for (int i = 0; i < visible.size(); ++i) {
    // Copied because the click handlers below outlive both this loop and the local list. Capturing
    // the favourite rather than its index also keeps a click tied to the entry the row displays.
    const FavoritePath f = visible[i];
    const bool selected = screen_->favoriteSelection().contains(f);
    auto* row = new QPushButton(body);
    // The number is the position in the filtered list, so the same favourite can get a different
    // object name after a deletion or a change of machine.
    row->setObjectName(QStringLiteral("remoteFileBrowserFavorite%1").arg(i));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(52);
    // A selected row uses the selection colour for hover too, so pointing at it doesn't hide the
    // selection. HexArgb keeps that colour's alpha, which the plain name() form would drop.
    row->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:0px;background:%1;}"
                       "QPushButton:hover{background:%2;}")
            .arg(selected ? t.selection().name(QColor::HexArgb) : QStringLiteral("transparent"),
                 selected ? t.selection().name(QColor::HexArgb) : t.palette.divider.name()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 4, 4, 4);
    auto* icon = new core::IconView(
        f.isDirectory ? theme::AppIcon::folder : theme::AppIcon::description, 22, row);
    if (f.isDirectory) icon->setColor(kRemoteFolderAmber);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new core::ElidedLabel(
        f.name, [](const theme::Theme& th) { return th.text.bodyMedium; }, row);
    texts->addWidget(name);
    // Shortened for display only; opening, selecting and removing all work with the full
    // favourite.
    auto* path = new core::ElidedLabel(
        shortenRemotePath(f.path),
        [](const theme::Theme& th) {
          return th.text.bodySmall.withColor(th.palette.secondaryText);
        },
        row);
    texts->addWidget(path);
    line->addLayout(texts, 1);
    // This button and the selector are children of the row button and take their own clicks, so
    // using them doesn't also open the favourite.
    auto* remove = new core::IconButton(theme::AppIcon::deleteForever,
                                        i18n::tr(u"remote_file_picker_favorites_remove"), row);
    remove->setObjectName(QStringLiteral("remoteFileBrowserFavoriteRemove%1").arg(i));
    line->addWidget(remove);
    // The selection mode changes only the unselected icon: a check for multiple, an empty radio
    // circle otherwise. A selected row shows the filled check in either mode.
    auto* selector = new core::IconButton(
        selected ? theme::AppIcon::checkCircle
                 : (multiple ? theme::AppIcon::check : theme::AppIcon::radioButtonUnchecked),
        QString(), row);
    selector->setObjectName(QStringLiteral("remoteFileBrowserFavoriteSelect%1").arg(i));
    selector->setIconColor(selected ? t.colors.primary : t.palette.secondaryText);
    line->addWidget(selector);
    connect(remove, &QAbstractButton::clicked, this,
            [this, f] { screen_->state()->deleteFavorite(f); });
    connect(selector, &QAbstractButton::clicked, this,
            [this, f] { screen_->toggleFavoriteSelected(f); });
    connect(row, &QPushButton::clicked, this, [this, f] { screen_->state()->openFavorite(f); });
    keepLabelColours(row);
    column_->addWidget(row);
  }
  // Absorbs the spare height so that a few rows stay at the top instead of spreading over the
  // pane.
  column_->addStretch(1);
}

} // namespace yorb::connector
