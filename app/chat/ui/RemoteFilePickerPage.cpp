#include "chat/ui/RemoteFilePickerPage.h"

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

core::Task<core::Outcome<connector::RemoteFileEntry>> noHostFolder(std::optional<QString>,
                                                                   QString) {
  co_return core::Outcome<connector::RemoteFileEntry>::failure(
      QStringLiteral("发送创建文件夹请求失败"));
}

RemoteFileBrowserBuilder& installedBuilder() {
  static RemoteFileBrowserBuilder builder;
  return builder;
}

// The plain browser that stands in for the full one: the shown folder over the controller.
class RemoteFileBrowserStandIn : public QWidget {
public:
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
    controller_ = new connector::RemoteFileBrowserController(std::move(setup), this);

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
    column->addLayout(pathRow);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("remoteFilePickerEntries"));
    list_->setSelectionMode(options.selectionMode == connector::RemoteFileSelectionMode::multiple
                                ? QAbstractItemView::MultiSelection
                                : QAbstractItemView::SingleSelection);
    column->addWidget(list_, 1);
    status_ = new core::ThemedLabel(
        QString(), [](const theme::Theme& t) { return t.text.bodyMedium; }, this);
    status_->setObjectName(QStringLiteral("remoteFilePickerStatus"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    attach_ = core::makeDialogButton(i18n::tr(u"common_confirm"), false);
    attach_->setObjectName(QStringLiteral("remoteFilePickerConfirm"));
    actions->addWidget(attach_);
    column->addLayout(actions);

    connect(controller_, &connector::RemoteFileBrowserController::changed, this,
            [this] { refresh(); });
    connect(up_, &QAbstractButton::clicked, this, [this] {
      if (controller_->canGoUp()) controller_->goUp();
    });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
      const int row = list_->row(item);
      const QList<connector::RemoteFileEntry>& entries = controller_->entries();
      if (row >= 0 && row < entries.size() && entries[row].isDirectory)
        controller_->openEntry(entries[row]);
    });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { syncSelection(); });
    connect(attach_, &QAbstractButton::clicked, this, [this] {
      const std::optional<connector::RemoteFilePickResult> result = controller_->selectionResult();
      if (result && pick_) pick_(result->entries);
    });
    refresh();
    controller_->loadDirectory();
  }

private:
  void refresh() {
    syncing_ = true;
    const std::optional<QString>& path = controller_->currentPath();
    QStringList crumbs;
    for (const connector::RemoteFileCrumb& c : controller_->crumbs())
      crumbs << c.name;
    path_->setText(path ? *path : crumbs.join(u'/'));
    up_->setEnabled(controller_->canGoUp());
    list_->clear();
    const theme::Theme& t = core::themeOf(this);
    for (const connector::RemoteFileEntry& e : controller_->entries()) {
      auto* item = new QListWidgetItem(
          core::glyphIcon(e.isDirectory ? theme::AppIcon::folder : theme::AppIcon::description, 18,
                          t.palette.secondaryText),
          e.name, list_);
      // Only what may be picked can be selected; folders open on activation.
      const bool pickable =
          e.isDirectory ? controller_->pickTarget() != connector::RemoteFilePickTarget::files
                        : controller_->pickTarget() != connector::RemoteFilePickTarget::directories;
      if (!pickable) item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
      item->setSelected(controller_->isSelected(e));
    }
    if (controller_->loading())
      status_->setText(QStringLiteral("…"));
    else if (controller_->error())
      status_->setText(*controller_->error());
    else
      status_->setText(QString());
    status_->setVisible(!status_->text().isEmpty());
    attach_->setEnabled(controller_->selectionResult().has_value());
    syncing_ = false;
  }

  void syncSelection() {
    if (syncing_) return;
    const QList<connector::RemoteFileEntry> entries = controller_->entries();
    for (int row = 0; row < entries.size() && row < list_->count(); ++row) {
      const bool wanted = list_->item(row)->isSelected();
      if (wanted != controller_->isSelected(entries[row]))
        controller_->toggleSelection(entries[row]);
    }
    attach_->setEnabled(controller_->selectionResult().has_value());
  }

  RemoteFilePick pick_;
  connector::RemoteFileBrowserController* controller_;
  core::IconButton* up_;
  core::ThemedLabel* path_;
  QListWidget* list_;
  core::ThemedLabel* status_;
  QPushButton* attach_;
  bool syncing_ = false;
};

} // namespace

RemoteFilePickerOptions RemoteFilePickerOptions::fromRouteArguments(const QVariantMap& arguments) {
  RemoteFilePickerOptions o;
  o.agentId = text::trimmed(arguments.value(QStringLiteral("agent_id")).toString());
  o.sessionId = text::trimmed(arguments.value(QStringLiteral("session_id")).toString());
  o.lastPathKey = arguments.value(QStringLiteral("last_path_key")).toString();
  if (arguments.value(QStringLiteral("multiple")).toBool())
    o.selectionMode = connector::RemoteFileSelectionMode::multiple;
  return o;
}

void setRemoteFileBrowserBuilder(RemoteFileBrowserBuilder builder) {
  installedBuilder() = std::move(builder);
}

RemoteFilePickerPage::RemoteFilePickerPage(RemoteFilePickerOptions options, QWidget* parent,
                                           std::function<void(QStringList)> onPicked)
    : QWidget(parent) {
  setObjectName(QStringLiteral("remoteFilePickerPage"));
  if (!options.listDirectory) options.listDirectory = noHostListing;
  if (!options.createFolder) options.createFolder = noHostFolder;
  if (!onPicked)
    onPicked = [](QStringList paths) {
      if (core::Router* router = core::Router::root()) router->pop(QVariant(paths));
    };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new core::PageAppBar(i18n::tr(u"remote_file_picker_title"), true, this);
  column->addWidget(bar_);
  RemoteFilePick pick = [onPicked](QList<connector::RemoteFileEntry> picked) {
    QStringList paths;
    for (const connector::RemoteFileEntry& e : picked)
      if (!e.id.isEmpty()) paths << e.id;
    onPicked(paths);
  };
  const RemoteFileBrowserBuilder& builder = installedBuilder();
  browser_ = builder ? builder(options, pick, this) : nullptr;
  if (!browser_) browser_ = new RemoteFileBrowserStandIn(options, pick, this);
  column->addWidget(browser_, 1);
}

QWidget* RemoteFilePickerPage::forRoute(const core::RouteInstance& route) {
  RemoteFilePickerOptions options =
      RemoteFilePickerOptions::fromRouteArguments(route.arguments.toMap());
  core::ServiceRegistry& registry =
      route.registry ? *route.registry : core::ServiceRegistry::instance();
  if (im::ImService* im =
          registry.isRegistered<im::ImService>() ? registry.find<im::ImService>() : nullptr) {
    options.listDirectory = connector::remoteListDirectory(*im, options.agentId, options.sessionId);
    options.createFolder = connector::remoteCreateFolder(*im, options.agentId, options.sessionId);
  }
  return new RemoteFilePickerPage(std::move(options));
}

} // namespace yorb::chat
