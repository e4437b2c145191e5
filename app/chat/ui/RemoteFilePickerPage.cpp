/*
 * Builds the page on which the user picks entries from a remote host, together with a plain
 * browser widget used when no builder is installed or the installed one returns null. The route
 * entry turns its arguments into options and binds the host callbacks to the chat service if one
 * is registered; the page fills any gap with callbacks that fail, then creates the browser. Inside
 * the plain browser, a controller holds the folder, entries and selection, and a state object
 * holds transfers and favourites. Clicks call into these two, and their change signals queue a
 * refresh that copies both back into the widgets. A pick travels out as entries, is reduced to
 * their ids by the page and ends in the close callback.
 */
#include "chat/ui/RemoteFilePickerPage.h"

#include "chat/ui/RemoteFileTransferDialogs.h"
#include "connector/remote/RemoteFileBrowserState.h"

#include "connector/remote/AgentHostFileRequests.h"
#include "connector/remote/RemoteFileBrowserController.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/RouteDefinition.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "im/ImService.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

// Without the chat service there is no host to ask: every listing fails as a refused send.
core::Task<core::Outcome<connector::RemoteFileListing>>
noHostListing(std::optional<QString>, connector::RemoteFileListOptions) {
  co_return core::Outcome<connector::RemoteFileListing>::failure(
      QStringLiteral("发送文件列表请求失败"));
}

// The same for folder creation. The page puts both functions in where the options carry none,
// because calling an empty std::function would throw std::bad_function_call.
core::Task<core::Outcome<connector::RemoteFileEntry>> noHostFolder(std::optional<QString>,
                                                                   QString) {
  co_return core::Outcome<connector::RemoteFileEntry>::failure(
      QStringLiteral("发送创建文件夹请求失败"));
}

// The one slot for the installed builder, returned by reference so that the setter and the readers
// share it. As a function-local static it is constructed on first use, so it can be set even while
// other globals are still being initialised.
RemoteFileBrowserBuilder& installedBuilder() {
  static RemoteFileBrowserBuilder builder;
  return builder;
}

// The plain browser that stands in for the full one: the shown folder over the controller, the
// transfers and favourites over the browser state.
class RemoteFileBrowserStandIn : public QWidget {
public:
  // The order matters here: the state needs the controller, the visibility of the transfer buttons
  // needs the state, and the signal connections must stand before the first load.
  RemoteFileBrowserStandIn(const RemoteFilePickerOptions& options, RemoteFilePick pick,
                           QWidget* parent)
      : QWidget(parent), pick_(std::move(pick)) {
    setObjectName(QStringLiteral("remoteFileBrowserStandIn"));
    connector::RemoteFileBrowserController::Setup setup;
    setup.listDirectory = options.listDirectory;
    setup.createFolder = options.createFolder;
    setup.selectionMode = options.selectionMode;
    setup.pickTarget = options.pickTarget;
    setup.lastPathKey = options.lastPathKey;
    // Controller and state are both children of this widget, so Qt deletes them and the raw
    // pointers are never deleted by hand.
    controller_ = new connector::RemoteFileBrowserController(std::move(setup), this);
    state_ = new connector::RemoteFileBrowserState(controller_, options.fileServerBaseUrl,
                                                   options.favorites.data(),
                                                   remoteFileBrowserUi(this), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);
    auto* pathRow = new QHBoxLayout;
    up_ = new core::IconButton(theme::AppIcon::arrowBack, i18n::tr(u"common_back"), this);
    up_->setObjectName(QStringLiteral("remoteFilePickerUp"));
    pathRow->addWidget(up_);
    path_ = new core::ThemedLabel(
        QString(),
        [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
        this);
    path_->setObjectName(QStringLiteral("remoteFilePickerPath"));
    pathRow->addWidget(path_, 1);
    favoritesToggle_ = new core::IconButton(theme::AppIcon::folderOpen,
                                            i18n::tr(u"remote_file_picker_favorites"), this);
    favoritesToggle_->setObjectName(QStringLiteral("remoteFilePickerFavorites"));
    // Decided once, from whether a favourites service exists now; refresh() does not touch the
    // visibility of this button or of the star again.
    favoritesToggle_->setVisible(options.favorites);
    pathRow->addWidget(favoritesToggle_);
    star_ = new core::IconButton(theme::AppIcon::starBorder,
                                 i18n::tr(u"remote_file_picker_favorites_add"), this);
    star_->setObjectName(QStringLiteral("remoteFilePickerStar"));
    star_->setVisible(options.favorites);
    pathRow->addWidget(star_);
    upload_ = new core::IconButton(theme::AppIcon::fileUpload, QStringLiteral("上传文件到当前目录"),
                                   this);
    upload_->setObjectName(QStringLiteral("remoteFilePickerUpload"));
    // Also read once, so a browser built without transfer ability keeps upload and download hidden
    // for its whole life.
    upload_->setVisible(state_->canTransfer());
    pathRow->addWidget(upload_);
    column->addLayout(pathRow);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("remoteFilePickerEntries"));
    // MultiSelection flips a row on a plain click, with no modifier key, which matches the
    // controller's toggleSelection().
    list_->setSelectionMode(options.selectionMode == connector::RemoteFileSelectionMode::multiple
                                ? QAbstractItemView::MultiSelection
                                : QAbstractItemView::SingleSelection);
    column->addWidget(list_, 1);
    // Shares the column with the entry list at the same stretch. refresh() shows exactly one of
    // the two, so the visible one takes all the free height.
    favoritesList_ = new QListWidget(this);
    favoritesList_->setObjectName(QStringLiteral("remoteFilePickerFavoriteList"));
    favoritesList_->hide();
    column->addWidget(favoritesList_, 1);
    status_ = new core::ThemedLabel(
        QString(), [](const theme::Theme& t) { return t.text.bodyMedium; }, this);
    status_->setObjectName(QStringLiteral("remoteFilePickerStatus"));
    status_->setWordWrap(true);
    column->addWidget(status_);

    // The transfer strips: what moves now, and cancel for downloads.
    auto* strip = new QHBoxLayout;
    progressText_ = new core::ThemedLabel(
        QString(),
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
        this);
    progressText_->setObjectName(QStringLiteral("remoteFilePickerProgressText"));
    progressText_->setWordWrap(true);
    strip->addWidget(progressText_, 1);
    cancel_ = core::makeDialogButton(i18n::tr(u"common_cancel"), false);
    cancel_->setObjectName(QStringLiteral("remoteFilePickerCancelDownload"));
    strip->addWidget(cancel_);
    // The cancel button was made without a parent; adding its row to the column makes it a child
    // of this widget. The action buttons below get their parent the same way.
    column->addLayout(strip);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("remoteFilePickerProgress"));
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    column->addWidget(progress_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    download_ = core::makeDialogButton(QStringLiteral("下载"), false);
    download_->setObjectName(QStringLiteral("remoteFilePickerDownload"));
    download_->setVisible(state_->canTransfer());
    actions->addWidget(download_);
    useCurrent_ = core::makeDialogButton(i18n::tr(u"remote_file_picker_use_current_dir"), false);
    useCurrent_->setObjectName(QStringLiteral("remoteFilePickerUseCurrent"));
    // With the default target, files, a folder is no valid answer, so the button stays hidden.
    useCurrent_->setVisible(options.pickTarget != connector::RemoteFilePickTarget::files);
    actions->addWidget(useCurrent_);
    attach_ = core::makeDialogButton(i18n::tr(u"common_confirm"), false);
    attach_->setObjectName(QStringLiteral("remoteFilePickerConfirm"));
    actions->addWidget(attach_);
    column->addLayout(actions);

    // Rebuilt once per turn of the event loop, never inside the list's own signals.
    connect(controller_, &connector::RemoteFileBrowserController::changed, this,
            [this] { scheduleRefresh(); });
    connect(state_, &connector::RemoteFileBrowserState::changed, this,
            [this] { scheduleRefresh(); });
    // canGoUp() is asked again at the click because the button's enabled state dates from the last
    // refresh, which may lag behind the controller.
    connect(up_, &QAbstractButton::clicked, this, [this] {
      if (controller_->canGoUp()) controller_->goUp();
    });
    // Rows and entries are matched by index. The controller may already hold a new listing while
    // the old rows still wait for the queued refresh, hence the range check: with 3 entries left,
    // activating row 7 does nothing.
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
      const int row = list_->row(item);
      const QList<connector::RemoteFileEntry>& entries = controller_->entries();
      if (row < 0 || row >= entries.size()) return;
      // Activating never picks: a folder is opened and a file goes to the text preview. Picking
      // goes through the two buttons at the bottom.
      if (entries[row].isDirectory)
        controller_->openEntry(entries[row]);
      else
        state_->viewTextFile(entries[row]);
    });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { syncSelection(); });
    connect(favoritesList_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
      const int row = favoritesList_->row(item);
      const QList<connector::FavoritePath>& favorites = state_->favorites();
      if (row >= 0 && row < favorites.size()) state_->openFavorite(favorites[row]);
    });
    connect(favoritesToggle_, &QAbstractButton::clicked, this,
            [this] { state_->setFavoritesPaneShown(!state_->favoritesPaneShown()); });
    // The star acts on the last entry of the selection. refreshButtons() uses the same entry for
    // the enabled state and the tooltip, so the two must change together.
    connect(star_, &QAbstractButton::clicked, this, [this] {
      const QList<connector::RemoteFileEntry>& selection = controller_->selection();
      if (!selection.isEmpty()) state_->toggleFavorite(selection.last());
    });
    connect(download_, &QAbstractButton::clicked, this, [this] { state_->downloadSelected(); });
    connect(upload_, &QAbstractButton::clicked, this, [this] { state_->uploadFiles(); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { state_->cancelDownload(); });
    // Without a result the click is ignored. Calling pick_ stays the last step, since it may close
    // the page that holds this widget.
    connect(useCurrent_, &QAbstractButton::clicked, this, [this] {
      const std::optional<connector::RemoteFilePickResult> result =
          controller_->currentFolderResult();
      if (result && pick_) pick_(result->entries);
    });
    connect(attach_, &QAbstractButton::clicked, this, [this] {
      const std::optional<connector::RemoteFilePickResult> result = controller_->selectionResult();
      if (result && pick_) pick_(result->entries);
    });
    // The first refresh gives the widgets a valid state before any data arrives. The loads follow
    // the connections above, so that a change they report is not missed.
    refresh();
    controller_->loadDirectory();
    state_->loadFavorites();
  }

  // This body runs before the base class destructor deletes the children, so the state is closed
  // while it, the controller and the widgets still exist.
  ~RemoteFileBrowserStandIn() override { state_->close(); }

private:
  // Folds a burst of changes into one refresh: three signals in one turn find the flag set twice
  // and queue a single call. With this widget as the context object, Qt drops the queued call if
  // the widget is destroyed first.
  void scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before refreshing, so a change reported during refresh() queues another round
          // and is not lost.
          refreshPending_ = false;
          refresh();
        },
        Qt::QueuedConnection);
  }

  // Copies the whole state of controller and browser state into the widgets. While syncing_ is
  // set, selection signals raised by these writes are ignored by syncSelection(). An early return
  // added here would leave the flag set and cut off the user's selection for good.
  void refresh() {
    syncing_ = true;
    const std::optional<QString>& path = controller_->currentPath();
    QStringList crumbs;
    for (const connector::RemoteFileCrumb& c : controller_->crumbs())
      crumbs << c.name;
    // Falls back to the crumb names while no path is known: crumbs "root" and "docs" show as
    // "root/docs".
    path_->setText(path ? *path : crumbs.join(u'/'));
    up_->setEnabled(controller_->canGoUp());
    const theme::Theme& t = core::themeOf(this);
    // The rows are made again only when the entries change, so a click in progress (a double
    // click opening a folder) keeps its row.
    QStringList ids;
    // Ids are compared in order, so a reordered listing counts as changed as well. A new name
    // under the same id keeps its row, and the loop further down rewrites the text.
    for (const connector::RemoteFileEntry& e : controller_->entries())
      ids << e.id;
    if (ids != shownIds_) {
      shownIds_ = ids;
      // Clearing also drops the list's own selection. The controller's selection is the one that
      // counts, and it is put back on the new rows below.
      list_->clear();
      for (const connector::RemoteFileEntry& e : controller_->entries()) {
        // Passing the list as parent appends the item and hands it over to the list.
        auto* item = new QListWidgetItem(
            core::glyphIcon(e.isDirectory ? theme::AppIcon::folder : theme::AppIcon::description,
                            18, t.palette.secondaryText),
            e.name, list_);
        // Only what may be picked can be selected; folders open on activation.
        const bool pickable =
            e.isDirectory
                ? controller_->pickTarget() != connector::RemoteFilePickTarget::files
                : controller_->pickTarget() != connector::RemoteFilePickTarget::directories;
        // For the target files, a folder row loses the flag and a file row keeps it; for
        // directories it is the other way round, and for any other target both keep it. Only
        // selecting is taken away: the row stays enabled, so it can still be activated.
        if (!pickable) item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
      }
    }
    const QList<connector::RemoteFileEntry>& entries = controller_->entries();
    for (int row = 0; row < entries.size() && row < list_->count(); ++row) {
      QListWidgetItem* item = list_->item(row);
      const connector::RemoteFileEntry& e = entries[row];
      // The text is always built from the plain name, so stars do not pile up over repeated
      // refreshes.
      item->setText(state_->isFavorite(e.id) ? QStringLiteral("★ ") + e.name : e.name);
      const bool selected = controller_->isSelected(e);
      // Writes only the differences, which spares the list needless selection signals.
      if (item->isSelected() != selected) item->setSelected(selected);
    }
    const bool favoritesShown = state_->favoritesPaneShown();
    list_->setVisible(!favoritesShown);
    favoritesList_->setVisible(favoritesShown);
    // Rebuilt on every refresh, unlike the entries, so its rows keep no selection. A favourite
    // without a name shows its path alone, others show name, two spaces and path.
    favoritesList_->clear();
    for (const connector::FavoritePath& f : state_->favorites())
      new QListWidgetItem(
          core::glyphIcon(f.isDirectory ? theme::AppIcon::folder : theme::AppIcon::description, 18,
                          t.palette.secondaryText),
          f.name.isEmpty() ? f.path : f.name + QStringLiteral("  ") + f.path, favoritesList_);
    // Loading hides an earlier error; with neither, the empty label is hidden and takes no room.
    if (controller_->loading())
      status_->setText(QStringLiteral("…"));
    else if (controller_->error())
      status_->setText(*controller_->error());
    else
      status_->setText(QString());
    status_->setVisible(!status_->text().isEmpty());

    const connector::RemoteDownloadProgress& down = state_->download();
    const connector::RemoteUploadProgress& up = state_->upload();
    QString moving;
    double fraction = 0;
    // One strip serves both directions and a download comes first: an upload running beside it
    // shows only once the download has ended.
    if (down.downloading) {
      moving = QStringLiteral("正在下载 %1/%2：%3").arg(down.index).arg(down.count).arg(down.name);
      fraction = down.fraction;
    } else if (up.uploading) {
      moving = QStringLiteral("正在上传 %1/%2：%3").arg(up.index).arg(up.count).arg(up.name);
      fraction = up.fraction;
    }
    progressText_->setText(moving);
    progressText_->setVisible(!moving.isEmpty());
    cancel_->setVisible(down.downloading);
    progress_->setVisible(!moving.isEmpty());
    // Without a known length the bar runs.
    progress_->setRange(0, fraction > 0 ? 1000 : 0);
    // A fraction of 0.25 gives 250 of 1000. The range has to be set first, because QProgressBar
    // ignores a value outside its current range.
    progress_->setValue(int(fraction * 1000));
    refreshButtons();
    syncing_ = false;
  }

  // What the selection enables; kept in step at once, before the list is rebuilt.
  void refreshButtons() {
    const connector::RemoteDownloadProgress& down = state_->download();
    const connector::RemoteUploadProgress& up = state_->upload();
    // Two flags are in play: busy blocks a new download, while downloading decides whether the
    // progress and the cancel button show.
    download_->setEnabled(!down.busy && !controller_->selection().isEmpty());
    upload_->setEnabled(!up.busy);
    const QList<connector::RemoteFileEntry>& selection = controller_->selection();
    // The emptiness test must come first, as last() may not be called on an empty list.
    star_->setEnabled(!selection.isEmpty() && !state_->isAddingFavorite(selection.last().id));
    star_->setToolTip(!selection.isEmpty() && state_->isFavorite(selection.last().id)
                          ? i18n::tr(u"remote_file_picker_favorites_remove")
                          : i18n::tr(u"remote_file_picker_favorites_add"));
    // Enabled exactly when the click handler's own query would give a result; the confirm button
    // follows the same rule.
    useCurrent_->setEnabled(controller_->currentFolderResult().has_value());
    attach_->setEnabled(controller_->selectionResult().has_value());
  }

  // Carries the user's selection from the list to the controller, the reverse of what refresh()
  // does.
  void syncSelection() {
    if (syncing_) return;
    // A copy, not a reference, so the loop runs over a stable list whatever toggleSelection()
    // changes in the controller.
    const QList<connector::RemoteFileEntry> entries = controller_->entries();
    for (int row = 0; row < entries.size() && row < list_->count(); ++row) {
      const bool wanted = list_->item(row)->isSelected();
      // Toggles only rows that differ: with rows 0 and 2 selected in the list and only row 0 in
      // the controller, just row 2 is toggled. isSelected() is asked afresh for each row, so a
      // side effect of an earlier toggle on other rows is taken into account.
      if (wanted != controller_->isSelected(entries[row]))
        controller_->toggleSelection(entries[row]);
    }
    // Called directly, since a refresh queued by the controller would update the buttons only in a
    // later turn.
    refreshButtons();
  }

  // May be empty; both pick buttons test it before the call.
  RemoteFilePick pick_;
  connector::RemoteFileBrowserController* controller_;
  connector::RemoteFileBrowserState* state_;
  core::IconButton* up_;
  core::ThemedLabel* path_;
  core::IconButton* favoritesToggle_;
  core::IconButton* star_;
  core::IconButton* upload_;
  QListWidget* list_;
  QListWidget* favoritesList_;
  core::ThemedLabel* status_;
  core::ThemedLabel* progressText_;
  QPushButton* cancel_;
  QProgressBar* progress_;
  QPushButton* download_;
  QPushButton* useCurrent_;
  QPushButton* attach_;
  // True while refresh() writes to the widgets.
  bool syncing_ = false;
  // True from the moment a refresh is queued until it starts.
  bool refreshPending_ = false;
  // The ids of the rows now in list_, in row order; to be changed only together with the rows.
  QStringList shownIds_;
};

} // namespace

// A missing key gives an empty string or, for multiple, false, which leaves single selection. The
// two ids are trimmed, but the path key is kept exactly as passed. Everything else stays at its
// default, so a route opens without favourites or a file server.
RemoteFilePickerOptions RemoteFilePickerOptions::fromRouteArguments(const QVariantMap& arguments) {
  RemoteFilePickerOptions o;
  o.agentId = text::trimmed(arguments.value(QStringLiteral("agent_id")).toString());
  o.sessionId = text::trimmed(arguments.value(QStringLiteral("session_id")).toString());
  o.lastPathKey = arguments.value(QStringLiteral("last_path_key")).toString();
  if (arguments.value(QStringLiteral("multiple")).toBool())
    o.selectionMode = connector::RemoteFileSelectionMode::multiple;
  return o;
}

// Affects only browsers built afterwards; an open page keeps the one it has.
void setRemoteFileBrowserBuilder(RemoteFileBrowserBuilder builder) {
  installedBuilder() = std::move(builder);
}

bool hasRemoteFileBrowserBuilder() {
  return bool(installedBuilder());
}

QWidget* buildRemoteFileBrowser(const RemoteFilePickerOptions& options, RemoteFilePick pick,
                                QWidget* parent) {
  const RemoteFileBrowserBuilder& builder = installedBuilder();
  QWidget* browser = builder ? builder(options, pick, parent) : nullptr;
  if (!browser) browser = new RemoteFileBrowserStandIn(options, std::move(pick), parent);
  return browser;
}

RemoteFilePickerPage::RemoteFilePickerPage(RemoteFilePickerOptions options, QWidget* parent,
                                           std::function<void(QStringList)> onPicked)
    : QWidget(parent) {
  setObjectName(QStringLiteral("remoteFilePickerPage"));
  // Filled in before the browser is built, so an installed builder receives callable functions
  // too.
  if (!options.listDirectory) options.listDirectory = noHostListing;
  if (!options.createFolder) options.createFolder = noHostFolder;
  if (!onPicked)
    onPicked = [](QStringList paths) {
      // The root router is looked up when the pick happens, not when the page is built; without
      // one, the pick has no effect.
      if (core::Router* router = core::Router::root()) router->pop(QVariant(paths));
    };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new core::PageAppBar(i18n::tr(u"remote_file_picker_title"), true, this);
  column->addWidget(bar_);
  // Entries without an id are dropped: ids "a", "" and "b" give the paths "a" and "b". If none is
  // left, onPicked still runs, with an empty list. The lambda holds its own copy of onPicked, as
  // it outlives this constructor.
  RemoteFilePick pick = [onPicked](QList<connector::RemoteFileEntry> picked) {
    QStringList paths;
    for (const connector::RemoteFileEntry& e : picked)
      if (!e.id.isEmpty()) paths << e.id;
    onPicked(paths);
  };
  browser_ = buildRemoteFileBrowser(options, pick, this);
  column->addWidget(browser_, 1);
}

QWidget* RemoteFilePickerPage::forRoute(const core::RouteInstance& route) {
  RemoteFilePickerOptions options =
      RemoteFilePickerOptions::fromRouteArguments(route.arguments.toMap());
  // A registry carried by the route takes precedence over the global one.
  core::ServiceRegistry& registry =
      route.registry ? *route.registry : core::ServiceRegistry::instance();
  // Registration is checked before find() is called. If the service is absent, both callbacks stay
  // empty and the constructor puts in the failing ones.
  if (im::ImService* im =
          registry.isRegistered<im::ImService>() ? registry.find<im::ImService>() : nullptr) {
    options.listDirectory = connector::remoteListDirectory(*im, options.agentId, options.sessionId);
    options.createFolder = connector::remoteCreateFolder(*im, options.agentId, options.sessionId);
  }
  // Created without a parent, so the caller has to take ownership of the page.
  return new RemoteFilePickerPage(std::move(options));
}

} // namespace yorb::chat
