/*
 * Opens text documents as pages and follows each until it closes. Local files, from the command
 * line or the activation server, are read here and queued on TextDocumentChannel, which shows them
 * through pushTextDocumentPage once openInitialTextDocument has registered it. Remote documents
 * skip that queue: they are downloaded, decoded as a test and pushed directly. Where a page
 * appears and how "Save as" works are two replaceable settings in function statics, and each page
 * takes its copies when it is pushed.
 */
#include "core/textdoc/ui/TextDocumentPages.h"

#include "core/async/Awaiters.h"
#include "core/log/Log.h"
#include "core/profile/ActivationServer.h"
#include "core/profile/LaunchArguments.h"
#include "core/text/TextTrim.h"
#include "core/textdoc/TextDocumentChannel.h"
#include "core/textdoc/TextDocumentDownload.h"
#include "core/textdoc/ui/TextDocumentPage.h"
#include "core/ui/OverlayHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace yorb::core {

namespace {

TextDocumentPageHost& currentHost() {
  static TextDocumentPageHost host = defaultTextDocumentPageHost();
  return host;
}

// A cancelled dialog gives a default result, a failed write an error text without a path, and
// success the path with an empty text.
Task<SaveCopyResult> saveWithPlatformDialog(QString title, QString suggestedName,
                                            QByteArray bytes) {
  // Only a file name is suggested, never a folder the name might point into.
  QString name = QFileInfo(suggestedName).fileName();
  // A suggestion ending in a slash, such as "notes/", has no file name left at this point;
  // "notes/a.md" has become "a.md".
  if (name.isEmpty()) name = QStringLiteral("document.txt");
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title,
                                                    QDir(folder).filePath(name));
  if (path.isEmpty()) co_return SaveCopyResult{};
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
  // short write leaves an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    writeLog(QStringLiteral("❌ [TextDocumentPage] save as failed: ") + file.errorString());
    co_return SaveCopyResult{std::nullopt, QStringLiteral("Unable to save file")};
  }
  co_return SaveCopyResult{path, {}};
}

TextDocumentController::SaveCopyDialog& currentSaveCopyDialog() {
  static TextDocumentController::SaveCopyDialog dialog = saveWithPlatformDialog;
  return dialog;
}

} // namespace

TextDocumentPageHost defaultTextDocumentPageHost() {
  TextDocumentPageHost host;
  host.ready = [] {
    OverlayHost* root = OverlayHost::root();
    return root && root->isMounted();
  };
  host.show = [](TextDocumentPage* page) {
    // The root is looked up on every call, not captured. Without a mounted one the page becomes a
    // window of its own and does not slide in.
    OverlayHost* root = OverlayHost::root();
    if (!root || !root->isMounted()) {
      page->resize(900, 700);
      page->show();
      return;
    }
    root->insert(page, OverlayHost::routeLayer);
    page->show();
    page->slideIn();
    page->setFocus();
  };
  host.dismiss = [](TextDocumentPage* page) {
    if (OverlayHost* root = OverlayHost::root()) root->remove(page);
    page->hide();
  };
  return host;
}

// Pages already pushed keep the dismiss they were opened with. ready and dismiss may be empty, but
// show is called unchecked and has to be set.
void setTextDocumentPageHost(TextDocumentPageHost host) {
  currentHost() = std::move(host);
}

// An empty function brings the platform dialog back.
void setTextDocumentSaveCopyDialog(TextDocumentController::SaveCopyDialog dialog) {
  currentSaveCopyDialog() = dialog ? std::move(dialog) : saveWithPlatformDialog;
}

TextDocumentController::SaveCopyDialog textDocumentSaveCopyDialog() {
  return currentSaveCopyDialog();
}

Task<void> pushTextDocumentPage(QByteArray bytes, TextDocumentDescriptor descriptor) {
  auto* page = new TextDocumentPage(bytes, std::move(descriptor));
  page->controller()->setSaveCopyDialog(textDocumentSaveCopyDialog());
  const TextDocumentPageHost host = currentHost();
  QPointer<TextDocumentPage> guard(page);
  // Connected before show, so a page that closes while being shown is still dismissed. It is
  // deleted with deleteLater because closed may be emitted from inside one of the page's own
  // methods.
  QObject::connect(page, &TextDocumentPage::closed, page, [page, dismiss = host.dismiss] {
    if (dismiss) dismiss(page);
    page->deleteLater();
  });
  host.show(page);
  // If the page closed or was destroyed during show, its signal has already passed and waiting for
  // it would never end.
  if (!guard || guard->isClosed()) co_return;
  co_await awaitSignal(page, &TextDocumentPage::closed);
}

void openInitialTextDocument() {
  TextDocumentChannel& channel = TextDocumentChannel::instance();
  // The readiness check reads the current host each time, so a host set later counts too.
  channel.setPagePusher(pushTextDocumentPage, [] {
    const TextDocumentPageHost& host = currentHost();
    return !host.ready || host.ready();
  });
  channel.openInitialTextDocument();
}

void openTextDocumentFiles(const QStringList& arguments) {
  for (const QString& path : launchFiles(arguments))
    openTextDocumentFile(path);
}

void openTextDocumentsHandedOver(ActivationServer& server) {
  QObject::connect(&server, &ActivationServer::fileReceived, &server,
                   [](const QString& path) { openTextDocumentFile(path); });
}

void openTextDocumentFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return;
  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly)) {
    writeLog(QStringLiteral("⚠️ [TextDocumentChannel] cannot open ") + info.fileName() +
             QStringLiteral(": ") + file.errorString());
    return;
  }
  // One byte past the limit is enough for the page to say the file is too large.
  const QByteArray bytes = file.read(kMaxTextDocumentBytes + 1);
  TextDocumentDescriptor descriptor;
  descriptor.source = TextDocumentSource::localFile;
  descriptor.handle = info.absoluteFilePath();
  descriptor.displayName = info.fileName();
  // The size on disk, not that of the bytes read, which stop one past the limit.
  descriptor.byteLength = info.size();
  descriptor.modifiedAt = info.lastModified().toMSecsSinceEpoch();
  TextDocumentChannel::instance().enqueueTextDocument(bytes, std::move(descriptor));
}

Task<Outcome<void>> openRemoteTextDocument(QString displayName, QString identity, QString url,
                                           QMap<QString, QString> query) {
  Task<Outcome<QByteArray>> download = downloadTextDocument(url, query);
  const Outcome<QByteArray> bytes = co_await download;
  if (!bytes.ok()) co_return Outcome<void>::fromError(bytes.error());
  // Decoding first sends a bad document back to the caller as an error instead of opening a page
  // for it; the page itself gets the raw bytes.
  const Outcome<DecodedTextDocument> decoded = decodeTextDocument(bytes.value());
  if (!decoded.ok()) co_return Outcome<void>::fromError(decoded.error());
  TextDocumentDescriptor descriptor;
  descriptor.source = TextDocumentSource::remoteAttachment;
  // Equal identities give equal handles, whatever the display name or link.
  descriptor.handle = QStringLiteral("remote:") + QString::number(qHash(identity, 0));
  const QString name = text::trimmed(displayName);
  descriptor.displayName = name.isEmpty() ? QStringLiteral("document.txt") : name;
  descriptor.canWrite = false;
  Task<void> shown = pushTextDocumentPage(bytes.value(), std::move(descriptor));
  co_await shown;
  co_return Outcome<void>::success();
}

} // namespace yorb::core
