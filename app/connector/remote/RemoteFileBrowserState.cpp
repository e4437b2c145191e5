/*
 * Moves files between the shown remote folder and the local disk, opens remote text files for
 * viewing, and keeps the list of favourite paths. The selection and target folder come from the
 * controller, transfers go through the file peer, and dialogs, pickers and toasts are optional
 * callbacks in ui_. Each operation is a coroutine that rechecks shown_ after waiting, because the
 * browser may have been closed meanwhile. Progress lives in download_ and upload_, and changed()
 * announces each step. For a transfer, the outer method guards and clears the busy flag while the
 * run method sets it and does the work.
 */
#include "connector/remote/RemoteFileBrowserState.h"

#include "connector/remote/FilePeerProtocol.h"
#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileBrowserTypes.h"
#include "connector/remote/RemotePath.h"
#include "core/textdoc/TextDocumentCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace yorb::connector {

namespace {

// Later failures get no toast of their own but still count in the summary: five failed files give
// three toasts and a note of 5.
constexpr int kMaxFailureToasts = 3;

QString trimmedBase(QString base) {
  base = base.trimmed();
  while (base.endsWith(u'/'))
    base.chop(1);
  return base;
}

// The JSON object of a manifest reply; JSON text that decodes to one counts too.
std::optional<nlohmann::json> manifestObject(const http::HttpResponse& response, bool* notJson) {
  // Two failures are kept apart: text that does not parse sets notJson, while valid JSON without
  // an "entries" array returns none with notJson untouched. The caller words its toast by that
  // difference.
  nlohmann::json data = response.data;
  if (data.is_string()) {
    const std::string text = data.get<std::string>();
    // The false turns exceptions off, so bad text yields a discarded value to test for instead of
    // throwing.
    data = nlohmann::json::parse(text, nullptr, false);
    if (data.is_discarded()) {
      *notJson = true;
      return std::nullopt;
    }
  } else if (data.is_null() && !response.bytes.isEmpty()) {
    // No decoded data but a body is present, so the raw bytes are parsed here. An empty body stays
    // null and is turned down by the object check below.
    data = nlohmann::json::parse(response.bytes.cbegin(), response.bytes.cend(), nullptr, false);
    if (data.is_discarded()) {
      *notJson = true;
      return std::nullopt;
    }
  }
  if (!data.is_object()) return std::nullopt;
  const auto entries = data.find("entries");
  if (entries == data.end() || !entries->is_array()) return std::nullopt;
  return data;
}

} // namespace

// peer_ is built from the member baseUrl_, since the parameter has been moved from by then;
// baseUrl_ must therefore stay declared before peer_. The peer is a child of this object and is
// deleted with it.
RemoteFileBrowserState::RemoteFileBrowserState(RemoteFileBrowserController* controller,
                                               QString fileServerBaseUrl,
                                               UserFavoritePathService* favorites,
                                               RemoteFileBrowserUi ui, QObject* parent)
    : QObject(parent), controller_(controller), baseUrl_(std::move(fileServerBaseUrl)),
      favoriteService_(favorites), ui_(std::move(ui)), peer_(new FilePeerClient(baseUrl_, this)) {
  peer_->setConfirmAuthority(ui_.confirmTailnetAuthority);
}

// shown_ drops before the token is cancelled, so anything that the cancellation wakes already
// finds the browser closed and raises no toast or signal.
RemoteFileBrowserState::~RemoteFileBrowserState() {
  shown_ = false;
  cancel_.cancel(QStringLiteral("user_cancelled"));
}

// Only the first call acts. A running download is ended through the token; other waiting
// operations stop at their next check of shown_.
void RemoteFileBrowserState::close() {
  if (!shown_) return;
  shown_ = false;
  cancel_.cancel(QStringLiteral("user_cancelled"));
}

// Silent once the browser is closed, which lets callers report a failure after a wait without
// checking shown_ themselves.
void RemoteFileBrowserState::toast(const QString& text, bool error) {
  if (shown_ && ui_.toast) ui_.toast(text, error);
}

QString RemoteFileBrowserState::machineName() const {
  return controller_ ? controller_->machineName().value_or(QString()) : QString();
}

// --- downloads -------------------------------------------------------------------------------

core::Task<void> RemoteFileBrowserState::downloadSelected() {
  // busy covers the whole run, including the ping, the folder choice and the manifests, so a
  // second start is refused long before downloading becomes true.
  if (download_.busy || !canTransfer() || !controller_) co_return;
  co_await core::bindTo(this);
  core::Task<void> run = runDownload();
  co_await run;
  // The one place that clears busy, reached from every early return of runDownload; returns added
  // there need no cleanup of the flag.
  if (shown_) {
    download_.busy = false;
    Q_EMIT changed();
  }
}

// Has no effect before the transfer phase, as downloading is still false then. The token ends the
// file in transit, and the flag keeps the loop from starting the next one.
void RemoteFileBrowserState::cancelDownload() {
  if (!download_.downloading) return;
  download_.cancelRequested = true;
  cancel_.cancel(QStringLiteral("user_cancelled"));
  Q_EMIT changed();
}

core::Task<void> RemoteFileBrowserState::runDownload() {
  co_await core::bindTo(this);
  // The selection is copied before the first wait, so changing it during the dialogs does not
  // alter what is downloaded. Virtual folders are left out.
  QList<RemoteFileEntry> work;
  for (const RemoteFileEntry& entry : controller_->selection())
    if (!entry.id.isEmpty() && !isVirtualRemoteFolderId(entry.id)) work << entry;
  if (work.isEmpty()) {
    toast(QStringLiteral("请先选择要下载的文件或目录"), true);
    co_return;
  }
  download_.busy = true;
  Q_EMIT changed();

  // Reachability is tested before the user is asked for a folder, so an unreachable peer leads to
  // the hint instead.
  const http::HttpResult ping = co_await peer_->ping();
  if (!ping.ok()) {
    if (shown_ && ui_.showTailnetHint) {
      core::Task<void> hint = ui_.showTailnetHint(false);
      co_await hint;
    }
    co_return;
  }
  if (!shown_ || !ui_.chooseLocalFolder) co_return;
  core::Task<std::optional<QString>> choosing = ui_.chooseLocalFolder();
  const std::optional<QString> chosen = co_await choosing;
  if (!chosen || chosen->trimmed().isEmpty() || !shown_) co_return;
  const QString target = QDir::cleanPath(*chosen);

  // Pairs of remote path and local path, gathered in full before the first transfer so that the
  // total is known for the progress display.
  QList<QPair<QString, QString>> files;
  QStringList folders;
  bool truncated = false;
  qint64 unreadable = 0;
  for (const RemoteFileEntry& entry : work) {
    if (!entry.isDirectory) {
      // A file whose name is not plain is skipped without a toast and does not count in the total.
      if (isPlainLocalName(entry.name)) files.append({entry.id, QDir(target).filePath(entry.name)});
      continue;
    }
    // A folder is expanded through its manifest. One that cannot be read is reported and skipped,
    // and the other selected entries still go ahead.
    const http::HttpResult reply = co_await peer_->manifest(entry.id);
    if (!shown_) co_return;
    bool notJson = false;
    std::optional<nlohmann::json> manifest;
    if (reply.ok()) manifest = manifestObject(reply.response(), &notJson);
    if (!reply.ok() || notJson) {
      const QString reason =
          reply.ok() ? QStringLiteral("网络错误") : remoteFileErrorText(reply.error());
      toast(QStringLiteral("读取目录 ") + entry.name + QStringLiteral(" 失败：") + reason, true);
      continue;
    }
    if (!manifest) {
      toast(QStringLiteral("目录 ") + entry.name + QStringLiteral(" 清单异常，已跳过"), true);
      continue;
    }
    const RemoteManifest parsed = parseManifest(target, *manifest, entry.name);
    files << parsed.files;
    folders << parsed.folders;
    if (parsed.truncated) truncated = true;
    if (const auto count = manifest->find("unreadable");
        count != manifest->end() && count->is_number_integer())
      unreadable += std::max<qint64>(0, count->get<qint64>());
  }
  if (files.isEmpty() && folders.isEmpty()) {
    toast(QStringLiteral("所选内容为空，没有可下载的文件"), false);
    co_return;
  }

  // The flag is not cleared when a run ends, so it must be cleared here; left over from a
  // cancelled run, it would stop the loop before its first file.
  download_.cancelRequested = false;
  download_.downloading = true;
  download_.count = int(files.size());
  download_.index = 0;
  download_.name.clear();
  download_.fraction = 0;
  Q_EMIT changed();

  // Folders are made up front so that those without files appear too. A failure here is only
  // counted, since each file makes its own parent folder below.
  int foldersNotCreated = 0;
  for (const QString& folder : folders)
    if (!createLocalDirectory(folder)) ++foldersNotCreated;

  // One new token serves the whole batch, so an earlier cancellation does not carry over into this
  // one.
  cancel_ = http::CancelToken::create();
  int downloaded = 0;
  int failures = 0;
  for (int i = 0; i < files.size() && !download_.cancelRequested && shown_; ++i) {
    const auto& [remote, local] = files[i];
    const QString name = QFileInfo(local).fileName();
    download_.index = i + 1;
    download_.name = name;
    download_.fraction = 0;
    Q_EMIT changed();
    QString failure;
    bool cancelled = false;
    if (!createLocalDirectory(QFileInfo(local).absolutePath())) {
      failure = QStringLiteral("无法创建目录");
    } else {
      // Progress may arrive after this object is gone, hence the guarded pointer. Without a
      // positive total there is no fraction to compute; 50 of 200 bytes gives 0.25.
      QPointer<RemoteFileBrowserState> self(this);
      http::ProgressCallback progress = [self](qint64 done, qint64 total) {
        if (!self || !self->shown_ || total <= 0) return;
        self->download_.fraction = std::clamp(double(done) / double(total), 0.0, 1.0);
        Q_EMIT self->changed();
      };
      const http::HttpResult result =
          co_await peer_->download(remote, local, cancel_, std::move(progress));
      if (result.ok()) {
        ++downloaded;
        continue;
      }
      // The flag counts as well as the error kind, because a transfer hit by the cancel may end
      // with a different error. A cancelled file is not added to the failures.
      cancelled = result.error().kind == http::HttpErrorKind::cancel || download_.cancelRequested;
      failure = remoteFileErrorText(result.error());
    }
    // Reached only when the file did not succeed, as success continues above; it removes whatever
    // the attempt left on disk.
    deleteLocalFileQuietly(local);
    if (cancelled) break;
    ++failures;
    if (failures <= kMaxFailureToasts)
      toast(QStringLiteral("下载 ") + name + QStringLiteral(" 失败：") + failure, true);
  }
  cancel_ = http::CancelToken();
  if (!shown_) co_return;
  const bool cancelRequested = download_.cancelRequested;
  download_.downloading = false;
  download_.count = 0;
  download_.index = 0;
  download_.name.clear();
  download_.fraction = 0;
  Q_EMIT changed();

  // Three of five files with two failures reads "已下载 3/5 个文件到 …（2 个失败）"; further notes are joined
  // with "；".
  QStringList notes;
  if (cancelRequested) notes << QStringLiteral("已取消");
  if (failures > 0) notes << QString::number(failures) + QStringLiteral(" 个失败");
  if (truncated) notes << QStringLiteral("目录较大，部分文件未列出");
  if (unreadable > 0) notes << QString::number(unreadable) + QStringLiteral(" 项无权限未下载");
  if (foldersNotCreated > 0)
    notes << QString::number(foldersNotCreated) + QStringLiteral(" 个空目录未创建");
  QString summary = QStringLiteral("已下载 ") + QString::number(downloaded) + u'/' +
                    QString::number(files.size()) + QStringLiteral(" 个文件到 ") + target;
  if (!notes.isEmpty()) summary += QStringLiteral("（") + notes.join(u'；') + QStringLiteral("）");
  if (downloaded == 0) {
    // Shown as an error only if there were files to fetch; a selection of empty folders ends here
    // too, with 0/0 and a plain toast.
    toast(summary, !files.isEmpty());
    co_return;
  }
  if (!ui_.showDownloadDone) co_return;
  core::Task<bool> done = ui_.showDownloadDone(summary);
  const bool openFolder = co_await done;
  if (openFolder && shown_) openLocalFolder(target);
}

void RemoteFileBrowserState::openLocalFolder(const QString& folder) {
  const bool opened = ui_.openUrl && ui_.openUrl(QUrl::fromLocalFile(folder));
  if (!opened) toast(QStringLiteral("未能打开文件夹，请到「文件」App 手动查看"), true);
}

// --- uploads ---------------------------------------------------------------------------------

core::Task<void> RemoteFileBrowserState::uploadFiles() {
  if (upload_.busy || !canTransfer() || !controller_) co_return;
  co_await core::bindTo(this);
  core::Task<void> run = runUpload();
  co_await run;
  if (shown_) {
    upload_.busy = false;
    Q_EMIT changed();
  }
}

core::Task<void> RemoteFileBrowserState::runUpload() {
  co_await core::bindTo(this);
  // The target is fixed before any wait, so navigating while the picker is open does not redirect
  // the upload. The top crumb wins; the controller's current path serves when that crumb has no
  // id.
  QString target = controller_->topCrumbId().value_or(QString());
  if (target.isEmpty()) target = controller_->currentPath().value_or(QString());
  if (target.isEmpty() || isVirtualRemoteFolderId(target)) {
    toast(QStringLiteral("请先进入一个具体目录再上传"), true);
    co_return;
  }
  upload_.busy = true;
  Q_EMIT changed();
  const http::HttpResult ping = co_await peer_->ping();
  if (!ping.ok()) {
    if (shown_ && ui_.showTailnetHint) {
      core::Task<void> hint = ui_.showTailnetHint(true);
      co_await hint;
    }
    co_return;
  }
  if (!shown_ || !ui_.pickUploadSource) co_return;
  core::Task<std::optional<RemoteUploadSource>> sourcing = ui_.pickUploadSource();
  const std::optional<RemoteUploadSource> source = co_await sourcing;
  if (!source || !shown_) co_return;
  core::Task<std::optional<QList<PickedUpload>>> picking = pickUploadFiles(*source);
  const std::optional<QList<PickedUpload>> picked = co_await picking;
  // None and an empty list both end the upload quietly, because pickUploadFiles has already shown
  // any message that was due.
  if (!picked || picked->isEmpty() || !shown_) co_return;

  upload_.uploading = true;
  upload_.count = int(picked->size());
  upload_.index = 0;
  upload_.name.clear();
  upload_.fraction = 0;
  Q_EMIT changed();
  int uploaded = 0;
  // cancel_ is not handed to the upload, so closing the browser stops the loop between files.
  for (int i = 0; i < picked->size() && shown_; ++i) {
    const PickedUpload& file = picked->at(i);
    upload_.index = i + 1;
    upload_.name = file.name;
    upload_.fraction = 0;
    Q_EMIT changed();
    QPointer<RemoteFileBrowserState> self(this);
    http::ProgressCallback progress = [self](qint64 done, qint64 total) {
      if (!self || !self->shown_ || total <= 0) return;
      self->upload_.fraction = std::clamp(double(done) / double(total), 0.0, 1.0);
      Q_EMIT self->changed();
    };
    const http::HttpResult result = co_await peer_->upload(target, file, std::move(progress));
    if (result.ok()) {
      ++uploaded;
      continue;
    }
    if (!shown_) break;
    // HTTP 413 means the host refused the body as too large, so it gets its own text.
    if (result.error().statusCode() == 413)
      toast(file.name + QStringLiteral(" 超过 2GB 限制"), true);
    else
      toast(QStringLiteral("上传 ") + file.name + QStringLiteral(" 失败"), true);
  }
  if (!shown_) co_return;
  upload_.uploading = false;
  upload_.count = 0;
  upload_.index = 0;
  upload_.name.clear();
  upload_.fraction = 0;
  Q_EMIT changed();
  if (uploaded > 0) {
    core::Task<void> reload = controller_->retry();
    toast(uploaded == picked->size()
              ? QStringLiteral("已上传 ") + QString::number(uploaded) + QStringLiteral(" 个文件")
              : QStringLiteral("已上传 ") + QString::number(uploaded) + u'/' +
                    QString::number(picked->size()) + QStringLiteral(" 个文件"),
          false);
  }
}

// For the gallery, one failure abandons the whole pick and returns none. For other sources an
// unreadable file is reported and skipped, and the rest are returned.
core::Task<std::optional<QList<PickedUpload>>>
RemoteFileBrowserState::pickUploadFiles(RemoteUploadSource source) {
  co_await core::bindTo(this);
  if (!ui_.chooseFiles) co_return QList<PickedUpload>{};
  core::Task<std::optional<QStringList>> choosing = ui_.chooseFiles(source);
  const std::optional<QStringList> paths = co_await choosing;
  if (!paths) {
    if (source == RemoteUploadSource::gallery) {
      toast(QStringLiteral("打开相册失败"), true);
      co_return std::nullopt;
    }
    co_return QList<PickedUpload>{};
  }
  QList<PickedUpload> picked;
  for (const QString& path : *paths) {
    const QFileInfo info(path);
    PickedUpload file;
    // The part after the last slash: "/a/b/c.txt" gives "c.txt".
    file.name = path.section(u'/', -1);
    file.filePath = path;
    // Opening the file is the readability test; the probe closes as it leaves scope, and the path
    // is what gets passed on.
    QFile probe(path);
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
      if (source == RemoteUploadSource::gallery) {
        toast(QStringLiteral("打开相册失败"), true);
        co_return std::nullopt;
      }
      toast(QStringLiteral("无法读取 ") + file.name, true);
      continue;
    }
    file.size = info.size();
    picked << file;
  }
  co_return picked;
}

// --- text files ------------------------------------------------------------------------------

core::Task<void> RemoteFileBrowserState::viewTextFile(RemoteFileEntry entry) {
  // openingText_ holds the id of the file being opened and doubles as the lock: a second request
  // is ignored until it is reset.
  if (openingText_ || entry.isDirectory) co_return;
  const QString base = trimmedBase(baseUrl_);
  if (base.isEmpty()) co_return;
  const QString mime = entry.mimeType.value_or(QString());
  if (!core::isPreviewableTextFile(entry.name, mime) || !ui_.openTextDocument) co_return;
  co_await core::bindTo(this);
  openingText_ = entry.id;
  Q_EMIT changed();
  QMap<QString, QString> query{{QStringLiteral("path"), entry.id}};
  core::Task<core::Outcome<void>> opening = ui_.openTextDocument(
      entry.name, base + u':' + entry.id, base + QStringLiteral("/download"), std::move(query));
  const core::Outcome<void> opened = co_await opening;
  if (!opened.ok())
    toast(QStringLiteral("无法查看 ") + entry.name + QStringLiteral("：") + opened.error().message,
          true);
  if (shown_) {
    openingText_.reset();
    Q_EMIT changed();
  }
}

// --- favourites ------------------------------------------------------------------------------

void RemoteFileBrowserState::setFavoritesPaneShown(bool shown) {
  if (favoritesPane_ == shown) return;
  favoritesPane_ = shown;
  Q_EMIT changed();
}

// Path and machine must both match, as the same path may exist on several machines.
bool RemoteFileBrowserState::isFavorite(const QString& path) const {
  const QString machine = machineName();
  for (const FavoritePath& f : favorites_)
    if (f.path == path && f.machineName == machine) return true;
  return false;
}

core::Task<void> RemoteFileBrowserState::loadFavorites() {
  if (!favoriteService_) co_return;
  co_await core::bindTo(this);
  favoritesLoading_ = true;
  Q_EMIT changed();
  const QList<FavoritePath> list = co_await favoriteService_->list();
  if (!shown_) co_return;
  favorites_ = list;
  // Paths that the fresh list already contains are no longer pending. erase() returns the next
  // position, so the loop advances only through the assignment.
  for (auto it = adding_.begin(); it != adding_.end();)
    it = isFavorite(*it) ? adding_.erase(it) : std::next(it);
  favoritesLoading_ = false;
  Q_EMIT changed();
}

// Removes the favourite if path and machine match, else adds it. While an add is pending its path
// sits in adding_, and further toggles of it are ignored.
core::Task<void> RemoteFileBrowserState::toggleFavorite(RemoteFileEntry entry) {
  if (!favoriteService_ || entry.id.isEmpty() || adding_.contains(entry.id)) co_return;
  co_await core::bindTo(this);
  const QString machine = machineName();
  for (const FavoritePath& f : favorites_) {
    if (f.path == entry.id && f.machineName == machine) {
      // The favourite is passed by value and the loop is left right after the wait, since the
      // removal changes the list being walked.
      core::Task<void> removing = deleteFavorite(f);
      co_await removing;
      co_return;
    }
  }
  adding_.insert(entry.id);
  Q_EMIT changed();
  const std::optional<FavoritePath> added =
      co_await favoriteService_->add(entry.id, entry.name, entry.isDirectory, machine);
  if (!shown_) co_return;
  if (added) favorites_.prepend(*added);
  // Runs after a failed add as well, so the entry can be toggled again.
  adding_.remove(entry.id);
  Q_EMIT changed();
}

core::Task<void> RemoteFileBrowserState::deleteFavorite(FavoritePath favorite) {
  if (!favoriteService_) co_return;
  co_await core::bindTo(this);
  const bool removed = co_await favoriteService_->remove(favorite.id);
  // The local list changes only once the service confirms the removal; on failure the favourite
  // stays visible.
  if (!removed || !shown_) co_return;
  favorites_.removeAll(favorite);
  Q_EMIT changed();
}

core::Task<void> RemoteFileBrowserState::openFavorite(FavoritePath favorite) {
  if (!controller_) co_return;
  co_await core::bindTo(this);
  // A favourite file cannot be shown as a folder, so its parent is opened instead; without a
  // parent nothing happens and the pane stays open.
  const std::optional<QString> folder =
      favorite.isDirectory ? std::optional<QString>(favorite.path)
                           : remoteParentPath(std::optional<QString>(favorite.path));
  if (!folder || folder->isEmpty()) co_return;
  const QString name = remotePathBaseName(folder).value_or(*folder);
  setFavoritesPaneShown(false);
  core::Task<void> opening = controller_->openFolderAfresh(*folder, name);
  co_await opening;
}

} // namespace yorb::connector
