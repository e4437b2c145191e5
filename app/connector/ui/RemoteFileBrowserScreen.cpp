#include "connector/ui/RemoteFileBrowserScreen.h"

#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileTexts.h"
#include "connector/ui/RemoteFileBrowserParts.h"
#include "connector/ui/RemoteFileBrowserToolbar.h"
#include "connector/ui/RemoteFileFavoritesPane.h"
#include "connector/ui/RemoteFileMachineSheet.h"
#include "connector/ui/RemoteFileTransferStrip.h"
#include "core/i18n/Translations.h"
#include "core/textdoc/TextDocumentCodec.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

// About 30 repaints a second while transfers report progress.
constexpr int kProgressFrameMs = 33;

} // namespace

RemoteFileBrowserScreen::RemoteFileBrowserScreen(RemoteFileBrowser config, RemoteFileBrowserUi ui,
                                                 QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  setObjectName(QStringLiteral("remoteFileBrowser"));
  RemoteFileBrowserController::Setup setup;
  setup.listDirectory = config_.listDirectory;
  setup.createFolder = config_.createFolder;
  setup.selectionMode = config_.selectionMode;
  setup.pickTarget = config_.pickTarget;
  setup.lastPathKey = config_.lastPathKey;
  setup.onResult = config_.onResult;
  controller_ = new RemoteFileBrowserController(std::move(setup), this);
  state_ = new RemoteFileBrowserState(controller_, config_.fileServerBaseUrl,
                                      config_.favorites.data(), std::move(ui), this);
  rows_ = new RemoteFileRowsModel(controller_, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 4, 12, 12);
  column->setSpacing(4);

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(2);
  auto* headerIcon = new core::IconView(theme::AppIcon::folderOpen, 22, this);
  headerIcon->setColor(kRemoteFolderAmber);
  header->addWidget(headerIcon);
  auto* title = new core::ThemedLabel(
      config_.title, [](const theme::Theme& t) { return t.text.titleMedium; }, this);
  title->setObjectName(QStringLiteral("remoteFileBrowserTitle"));
  title->setWordWrap(true);
  title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
  header->addWidget(title, 1);
  goRoot_ =
      new core::IconButton(theme::AppIcon::computer, i18n::tr(u"remote_file_picker_go_root"), this);
  goRoot_->setObjectName(QStringLiteral("remoteFileBrowserGoRoot"));
  header->addWidget(goRoot_);
  goHome_ =
      new core::IconButton(theme::AppIcon::person, i18n::tr(u"remote_file_picker_go_home"), this);
  goHome_->setObjectName(QStringLiteral("remoteFileBrowserGoHome"));
  header->addWidget(goHome_);
  favoritesToggle_ = new core::IconButton(theme::AppIcon::starBorder,
                                          i18n::tr(u"remote_file_picker_favorites"), this);
  favoritesToggle_->setObjectName(QStringLiteral("remoteFileBrowserFavorites"));
  header->addWidget(favoritesToggle_);
  column->addLayout(header);

  toolbar_ = new RemoteFileBrowserToolbar(controller_, state_, this);
  toolbar_->onCreateFolder = [this] { createFolder(); };
  column->addWidget(toolbar_);

  // The strips: what moves now, with its bar.
  uploadStrip_ =
      new RemoteFileTransferStrip(QStringLiteral("remoteFileBrowserUploadStrip"), false, this);
  column->addWidget(uploadStrip_);
  downloadStrip_ =
      new RemoteFileTransferStrip(QStringLiteral("remoteFileBrowserDownloadStrip"), true, this);
  column->addWidget(downloadStrip_);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setObjectName(QStringLiteral("remoteFileBrowserDivider"));
  divider->setFixedHeight(1);
  column->addWidget(divider);

  // The list area.
  area_ = new QStackedWidget(this);
  loadingView_ = new QWidget(area_);
  {
    auto* box = new QVBoxLayout(loadingView_);
    box->addStretch(1);
    box->addWidget(new core::CircularProgressIndicator(28, 3, loadingView_), 0, Qt::AlignCenter);
    box->addStretch(1);
  }
  errorView_ = new QWidget(area_);
  {
    auto* box = new QVBoxLayout(errorView_);
    box->addStretch(1);
    auto* icon = new core::IconView(theme::AppIcon::errorOutline, 40, errorView_);
    box->addWidget(icon, 0, Qt::AlignCenter);
    errorText_ = new core::ThemedLabel(
        QString(),
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
        errorView_);
    errorText_->setObjectName(QStringLiteral("remoteFileBrowserError"));
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    box->addWidget(errorText_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* retry = new QPushButton(i18n::tr(u"common_retry"), errorView_);
    retry->setObjectName(QStringLiteral("remoteFileBrowserRetry"));
    buttons->addWidget(retry);
    errorGoRoot_ = remoteTextButton(i18n::tr(u"remote_file_picker_go_root"), errorView_);
    errorGoRoot_->setObjectName(QStringLiteral("remoteFileBrowserErrorGoRoot"));
    buttons->addWidget(errorGoRoot_);
    buttons->addStretch(1);
    box->addLayout(buttons);
    box->addStretch(1);
    connect(retry, &QPushButton::clicked, this, [this] { controller_->retry(); });
    connect(errorGoRoot_, &QPushButton::clicked, this, [this] { controller_->resetToRoot(); });
  }
  emptyView_ = new QWidget(area_);
  {
    auto* box = new QVBoxLayout(emptyView_);
    box->addStretch(1);
    box->addWidget(new core::IconView(theme::AppIcon::folderOpen, 56, emptyView_), 0,
                   Qt::AlignCenter);
    auto* text = new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_empty"),
        [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
        emptyView_);
    text->setObjectName(QStringLiteral("remoteFileBrowserEmpty"));
    box->addWidget(text, 0, Qt::AlignCenter);
    box->addStretch(1);
  }
  list_ = new QListView(area_);
  list_->setObjectName(QStringLiteral("remoteFileBrowserRows"));
  list_->setModel(rows_);
  list_->setItemDelegate(makeRemoteFileRowDelegate(this));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setMouseTracking(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
  favoritesView_ = new RemoteFileFavoritesPane(this, area_);
  for (QWidget* w : {loadingView_, errorView_, emptyView_, static_cast<QWidget*>(list_),
                     static_cast<QWidget*>(favoritesView_)})
    area_->addWidget(w);
  column->addWidget(area_, 1);

  // The bottom bar.
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  clear_ = remoteTextButton(QString(), this);
  clear_->setObjectName(QStringLiteral("remoteFileBrowserClear"));
  bottom->addWidget(clear_);
  hint_ = new core::ThemedLabel(
      QString(),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      this);
  hint_->setObjectName(QStringLiteral("remoteFileBrowserHint"));
  hint_->setWordWrap(true);
  bottom->addWidget(hint_, 1);
  download_ =
      new QPushButton(core::glyphIcon(theme::AppIcon::download, 16, QColor(0x88, 0x88, 0x88)),
                      QStringLiteral("下载"), this);
  download_->setObjectName(QStringLiteral("remoteFileBrowserDownload"));
  bottom->addWidget(download_);
  downloadSpinner_ = new core::CircularProgressIndicator(20, 2.5, this);
  downloadSpinner_->setObjectName(QStringLiteral("remoteFileBrowserDownloadBusy"));
  downloadSpinner_->hide();
  bottom->addWidget(downloadSpinner_);
  useCurrent_ = new QPushButton(i18n::tr(u"remote_file_picker_use_current_dir"), this);
  useCurrent_->setObjectName(QStringLiteral("remoteFileBrowserUseCurrent"));
  bottom->addWidget(useCurrent_);
  confirm_ = new QPushButton(i18n::tr(u"common_confirm"), this);
  confirm_->setObjectName(QStringLiteral("remoteFileBrowserConfirm"));
  bottom->addWidget(confirm_);
  column->addLayout(bottom);

  connect(goRoot_, &QAbstractButton::clicked, this, [this] { controller_->openRootFolder(); });
  connect(goHome_, &QAbstractButton::clicked, this, [this] { controller_->openHomeFolder(); });
  connect(favoritesToggle_, &QAbstractButton::clicked, this, [this] { toggleFavoritesMode(); });
  connect(downloadStrip_->cancelButton(), &QPushButton::clicked, this,
          [this] { state_->cancelDownload(); });
  connect(clear_, &QPushButton::clicked, this, [this] {
    if (favoritesMode()) {
      favoriteSelection_.clear();
      refresh();
    } else {
      controller_->clearSelection();
    }
  });
  connect(download_, &QPushButton::clicked, this, [this] {
    if (!state_->download().busy) state_->downloadSelected();
  });
  connect(useCurrent_, &QPushButton::clicked, this, [this] { controller_->useCurrentFolder(); });
  connect(confirm_, &QPushButton::clicked, this, [this] {
    if (favoritesMode())
      controller_->confirmFavorites(favoriteSelection_);
    else
      controller_->confirmSelection();
  });
  // Navigation redraws on the next turn; progress at most every frame.
  connect(controller_, &RemoteFileBrowserController::changed, this,
          [this] { scheduleRefresh(true); });
  connect(state_, &RemoteFileBrowserState::changed, this, [this] { scheduleRefresh(false); });

  refresh();
  controller_->loadDirectory();
  state_->loadFavorites();
}

RemoteFileBrowserScreen::~RemoteFileBrowserScreen() {
  state_->close();
}

std::optional<QString> RemoteFileBrowserScreen::effectiveMachine() const {
  if (selectedMachine_) return selectedMachine_;
  const QString own = controller_->machineName().value_or(QString());
  if (own.isEmpty()) return std::nullopt;
  return own;
}

bool RemoteFileBrowserScreen::selectable(const RemoteFileEntry& entry) const {
  if (entry.isDirectory) return controller_->pickTarget() != RemoteFilePickTarget::files;
  return controller_->pickTarget() != RemoteFilePickTarget::directories;
}

bool RemoteFileBrowserScreen::previewable(const RemoteFileEntry& entry) const {
  return state_->canTransfer() && !entry.isDirectory &&
         core::isPreviewableTextFile(entry.name, entry.mimeType.value_or(QString()));
}

QString RemoteFileBrowserScreen::subtitleOf(const RemoteFileEntry& entry) const {
  QStringList parts;
  if (!entry.isDirectory && entry.size) parts << formatRemoteFileSize(*entry.size);
  if (entry.modifiedAt && config_.formatTime) {
    const QString time = config_.formatTime(entry.modifiedAt->toMSecsSinceEpoch());
    if (!time.isEmpty()) parts << time;
  }
  return parts.join(QStringLiteral(" · "));
}

void RemoteFileBrowserScreen::toggleFavoritesMode() {
  if (favoritesMode()) favoriteSelection_.clear();
  state_->setFavoritesPaneShown(!favoritesMode());
  refresh();
}

void RemoteFileBrowserScreen::toggleFavoriteSelected(const FavoritePath& favorite) {
  if (favoriteSelection_.contains(favorite)) {
    favoriteSelection_.removeAll(favorite);
  } else {
    if (controller_->selectionMode() == RemoteFileSelectionMode::single) favoriteSelection_.clear();
    favoriteSelection_ << favorite;
  }
  refresh();
}

void RemoteFileBrowserScreen::chooseMachine(const QString& name) {
  selectedMachine_ = name;
  favoriteSelection_.clear();
  refresh();
}

core::Task<void> RemoteFileBrowserScreen::createFolder() {
  co_await core::bindTo(this);
  core::Task<std::optional<QString>> asked =
      core::showTextInputDialog(this, i18n::tr(u"remote_file_picker_folder_name_hint"), QString(),
                                i18n::tr(u"remote_file_picker_create_folder"));
  const std::optional<QString> name = co_await asked;
  if (!name || name->trimmed().isEmpty()) co_return;
  core::Task<std::optional<RemoteFileEntry>> created = controller_->createFolder(*name);
  co_await created;
}

core::Task<void> RemoteFileBrowserScreen::showMachinePicker() {
  co_await core::bindTo(this);
  QList<RemoteMachineChoice> choices;
  const std::optional<QString> effective = effectiveMachine();
  for (const QString& name : remoteFavoriteMachineNames(
           state_->favorites(), controller_->machineName().value_or(QString()))) {
    RemoteMachineChoice choice{name, 0, effective && *effective == name};
    for (const FavoritePath& f : state_->favorites())
      if (f.machineName == name) ++choice.count;
    choices << choice;
  }
  core::Task<std::optional<QString>> picking = pickRemoteMachine(this, std::move(choices));
  if (const std::optional<QString> chosen = co_await picking) chooseMachine(*chosen);
}

void RemoteFileBrowserScreen::scheduleRefresh(bool soon) {
  if (refreshPending_) return;
  refreshPending_ = true;
  QPointer<RemoteFileBrowserScreen> self(this);
  QTimer::singleShot(soon ? 0 : kProgressFrameMs, this, [self] {
    if (!self) return;
    self->refreshPending_ = false;
    self->refresh();
  });
}

void RemoteFileBrowserScreen::refreshBottomBar() {
  const bool favorites = favoritesMode();
  const int count =
      favorites ? int(favoriteSelection_.size()) : int(controller_->selection().size());
  clear_->setVisible(count > 0);
  clear_->setText(remoteClearText(count));
  hint_->setText(count > 0   ? QString()
                 : favorites ? i18n::tr(u"remote_file_picker_favorites_tap_hint")
                 : controller_->pickTarget() == RemoteFilePickTarget::files
                     ? i18n::tr(u"remote_file_picker_no_selection")
                     : i18n::tr(u"remote_file_picker_no_selection_dir"));
  const bool busy = state_->download().busy;
  download_->setVisible(!favorites && state_->canTransfer() && !busy);
  download_->setEnabled(!controller_->selection().isEmpty());
  downloadSpinner_->setVisible(!favorites && state_->canTransfer() && busy);
  useCurrent_->setVisible(!favorites && controller_->pickTarget() != RemoteFilePickTarget::files);
  confirm_->setEnabled(count > 0);
}

void RemoteFileBrowserScreen::refresh() {
  const theme::Theme& t = core::themeOf(this);
  const bool favorites = favoritesMode();
  goRoot_->setVisible(!favorites);
  goHome_->setVisible(!favorites);
  favoritesToggle_->setIcon(favorites ? theme::AppIcon::folder : theme::AppIcon::starBorder,
                            i18n::tr(u"remote_file_picker_favorites"));
  favoritesToggle_->setIconColor(favorites ? t.palette.accent : t.palette.secondaryText);
  toolbar_->setVisible(!favorites);
  toolbar_->refresh();

  const RemoteUploadProgress& up = state_->upload();
  uploadStrip_->showProgress(
      !favorites && up.uploading,
      QStringLiteral("正在上传 %1/%2：%3").arg(up.index).arg(up.count).arg(up.name), up.fraction);
  const RemoteDownloadProgress& down = state_->download();
  downloadStrip_->showProgress(
      !favorites && down.downloading,
      QStringLiteral("正在下载 %1/%2：%3").arg(down.index).arg(down.count).arg(down.name),
      down.fraction, !down.cancelRequested);

  if (favorites) {
    favoritesView_->rebuild();
    area_->setCurrentWidget(favoritesView_);
  } else if (controller_->loading()) {
    area_->setCurrentWidget(loadingView_);
  } else if (controller_->error()) {
    errorText_->setText(*controller_->error());
    const QList<RemoteFileCrumb>& crumbs = controller_->crumbs();
    errorGoRoot_->setVisible(!crumbs.isEmpty() && crumbs.last().id.has_value());
    area_->setCurrentWidget(errorView_);
  } else if (controller_->entries().isEmpty()) {
    area_->setCurrentWidget(emptyView_);
  } else {
    area_->setCurrentWidget(list_);
  }
  rows_->sync();
  styleRemoteButton(download_, t, false);
  styleRemoteButton(useCurrent_, t, false);
  styleRemoteButton(confirm_, t, true);
  clear_->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;"
                                       "min-height:0px;color:%1;padding:4px 8px;}")
                            .arg(t.colors.primary.name()));
  refreshBottomBar();
}

} // namespace yorb::connector
