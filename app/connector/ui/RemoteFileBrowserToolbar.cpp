/*
 * Lays out one row of buttons around a scrollable path bar, and separates building from showing:
 * the constructor creates the widgets and wires their clicks, while refresh() puts the current
 * state on them. Clicks go to the controller, the transfer state or the owner's callback and
 * change nothing on the toolbar directly, so a refresh() has to follow before the new state shows.
 * One is also needed before first use, because the sort and hidden buttons start without a tooltip
 * and the path bar starts empty. The crumbs are the one part that is recreated, and only when the
 * path differs from the one last shown.
 */
#include "connector/ui/RemoteFileBrowserToolbar.h"

#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileBrowserState.h"
#include "connector/ui/RemoteFileBrowserParts.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>

namespace yorb::connector {

// Neither pointer is checked or deleted here, and the state is already read during construction,
// so both objects must exist beforehand and stay alive as long as the toolbar can be clicked or
// refreshed.
RemoteFileBrowserToolbar::RemoteFileBrowserToolbar(RemoteFileBrowserController* controller,
                                                   RemoteFileBrowserState* state, QWidget* parent)
    : QWidget(parent), controller_(controller), state_(state) {
  auto* tools = new QHBoxLayout(this);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(2);
  back_ =
      new core::IconButton(theme::AppIcon::arrowBack, i18n::tr(u"remote_file_picker_back"), this);
  back_->setObjectName(QStringLiteral("remoteFileBrowserBack"));
  tools->addWidget(back_);
  backGap_ = new QWidget(this);
  backGap_->setFixedWidth(8);
  tools->addWidget(backGap_);
  auto* crumbScroll = new QScrollArea(this);
  crumbScroll->setObjectName(QStringLiteral("remoteFileBrowserPathBar"));
  crumbScroll->setFrameShape(QFrame::NoFrame);
  crumbScroll->setWidgetResizable(true);
  crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbScroll->setFixedHeight(32);
  crumbScroll->viewport()->setAutoFillBackground(false);
  // Created without a parent because setWidget() takes ownership. Its layout is installed before
  // that call, as QScrollArea requires for the contents to be shown.
  crumbBox_ = new QWidget;
  crumbBox_->setAutoFillBackground(false);
  crumbRow_ = new QHBoxLayout(crumbBox_);
  crumbRow_->setContentsMargins(0, 0, 0, 0);
  crumbRow_->setSpacing(0);
  crumbScroll->setWidget(crumbBox_);
  // The path bar is the only item with a stretch factor, so it takes the spare width and keeps the
  // later buttons at the right edge.
  tools->addWidget(crumbScroll, 1);
  sort_ = new core::IconButton(theme::AppIcon::expandMore, QString(), this);
  sort_->setObjectName(QStringLiteral("remoteFileBrowserSort"));
  tools->addWidget(sort_);
  hidden_ = new core::IconButton(theme::AppIcon::visibilityOff, QString(), this);
  hidden_->setObjectName(QStringLiteral("remoteFileBrowserHidden"));
  tools->addWidget(hidden_);
  newFolder_ = new core::IconButton(theme::AppIcon::createNewFolder,
                                    i18n::tr(u"remote_file_picker_create_folder"), this);
  newFolder_->setObjectName(QStringLiteral("remoteFileBrowserNewFolder"));
  tools->addWidget(newFolder_);
  upload_ =
      new core::IconButton(theme::AppIcon::fileUpload, QStringLiteral("上传文件到当前目录"), this);
  upload_->setObjectName(QStringLiteral("remoteFileBrowserUpload"));
  // Decided once; refresh() updates only this button's busy state, not its visibility.
  upload_->setVisible(state_->canTransfer());
  tools->addWidget(upload_);

  // With two or more crumbs, back follows the crumb trail; with fewer it falls back to the parent
  // folder. refresh() tests the same two conditions to show the button, so change them together.
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (controller_->crumbs().size() >= 2)
      controller_->goBack();
    else if (controller_->canGoUp())
      controller_->goUp();
  });
  connect(sort_, &QAbstractButton::clicked, this, [this] { controller_->toggleSort(); });
  connect(hidden_, &QAbstractButton::clicked, this, [this] { controller_->toggleHidden(); });
  // The callback is empty until the owner sets it, and calling an empty std::function would throw.
  connect(newFolder_, &QAbstractButton::clicked, this, [this] {
    if (onCreateFolder) onCreateFolder();
  });
  // Asks the state at the moment of the click, since the button's busy look dates from the last
  // refresh().
  connect(upload_, &QAbstractButton::clicked, this, [this] {
    if (!state_->upload().busy) state_->uploadFiles();
  });
}

void RemoteFileBrowserToolbar::refresh() {
  const theme::Theme& t = core::themeOf(this);
  const bool canBack = controller_->crumbs().size() >= 2 || controller_->canGoUp();
  back_->setVisible(canBack);
  backGap_->setVisible(!canBack);
  rebuildCrumbs();
  // Any mode other than timeDesc is shown as name ascending. The sort tooltip names the order in
  // force, whereas the hidden-files tooltip names what a click will do.
  const bool byTime = controller_->sortMode() == RemoteFileSortMode::timeDesc;
  sort_->setIcon(byTime ? theme::AppIcon::autorenew : theme::AppIcon::expandMore,
                 byTime ? i18n::tr(u"remote_file_picker_sort_time_desc")
                        : i18n::tr(u"remote_file_picker_sort_name_asc"));
  sort_->setIconColor(byTime ? t.palette.accent : t.palette.secondaryText);
  const bool hiddenShown = controller_->showHidden();
  hidden_->setIcon(hiddenShown ? theme::AppIcon::visibility : theme::AppIcon::visibilityOff,
                   hiddenShown ? QStringLiteral("Hide hidden files")
                               : QStringLiteral("Show hidden files"));
  hidden_->setIconColor(hiddenShown ? t.palette.accent : t.palette.secondaryText);
  newFolder_->setEnabled(!controller_->creatingFolder());
  upload_->setBusy(state_->upload().busy);
}

void RemoteFileBrowserToolbar::rebuildCrumbs() {
  QList<std::pair<QString, QString>> now;
  for (const RemoteFileCrumb& c : controller_->crumbs())
    now << std::pair{c.id.value_or(QString()), c.name};
  // An unchanged path keeps its existing buttons, so frequent refreshes don't recreate them. A
  // crumb without an id was stored as an empty string and therefore compares equal to one whose id
  // is empty.
  if (now == shownCrumbs_) return;
  shownCrumbs_ = now;
  clearRowsLater(crumbRow_);
  const theme::Theme& t = core::themeOf(this);
  for (int i = 0; i < now.size(); ++i) {
    if (i > 0) {
      auto* chevron = new core::IconView(theme::AppIcon::chevronRight, 14, crumbBox_);
      crumbRow_->addWidget(chevron);
    }
    // With three crumbs, 0 and 1 become accent-coloured links and 2 the semi-bold current folder,
    // with chevrons before 1 and 2.
    const bool last = i == now.size() - 1;
    auto* crumb = new QPushButton(now[i].second, crumbBox_);
    crumb->setObjectName(QStringLiteral("remoteFileBrowserCrumb%1").arg(i));
    crumb->setFlat(true);
    QFont f = t.font(t.text.bodyMedium);
    f.setWeight(last ? QFont::DemiBold : QFont::Normal);
    crumb->setFont(f);
    // The application's button look (fill, minimum height) does not suit a crumb.
    crumb->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;"
                                        "min-height:0px;padding:2px 4px;color:%1;}")
                             .arg((last ? t.palette.text : t.palette.accent).name()));
    if (last) {
      crumb->setEnabled(false);
      crumb->setStyleSheet(
          crumb->styleSheet() +
          QStringLiteral("QPushButton:disabled{color:%1;}").arg(t.palette.text.name()));
    } else {
      crumb->setCursor(Qt::PointingHandCursor);
      // The index is captured by value and refers to the crumb order this row was built from.
      connect(crumb, &QPushButton::clicked, this, [this, i] { controller_->openCrumb(i); });
    }
    crumbRow_->addWidget(crumb);
  }
  // Takes up the leftover width so that a short path stays packed to the left.
  crumbRow_->addStretch(1);
}

} // namespace yorb::connector
