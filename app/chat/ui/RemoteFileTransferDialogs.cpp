/*
 * Gives the remote file browser its contact with the user, as a bundle of callbacks over one
 * context widget. Dialogs, the action sheet, file choosers and toasts are wrapped so that the
 * browser logic awaits an answer without knowing any widget. The callbacks that need the widget
 * hold it through a QPointer, because a transfer may ask something after the window has gone. A
 * dismissed dialog or sheet counts as the declining answer, not as an error.
 */
#include "chat/ui/RemoteFileTransferDialogs.h"

#include "core/i18n/Translations.h"
#include "core/textdoc/ui/TextDocumentPages.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CustomToast.h"
#include "core/ui/DialogParts.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ToastOverlay.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace yorb::chat {

namespace {

// The text can be selected with the mouse, so that the user can copy parts of it from a dialog.
QLabel* wrappedText(const QString& text) {
  auto* label = core::plainLabel(text);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The pointer is taken by value, so the coroutine keeps its own copy, which turns null when the
// widget is destroyed. In that case the hint is skipped without a word.
core::Task<void> showTailnetHint(QPointer<QWidget> context, bool upload) {
  if (!context) co_return;
  core::DialogActionsBuilder actions = [](core::DialogContext& ctx) {
    QPushButton* ok = core::makeDialogButton(QStringLiteral("知道了"), ctx.isCompact());
    ok->setObjectName(QStringLiteral("remoteFileTailnetHintOk"));
    core::ModalRoute* route = ctx.route();
    // The route is also the connection's context object: once it is destroyed the connection is
    // gone, so the captured raw pointer is not used after that.
    QObject::connect(ok, &QPushButton::clicked, route, [route] { route->pop(std::any(true)); });
    return QList<QPushButton*>{ok};
  };
  core::DialogContentBuilder content = [upload](core::DialogContext&) -> QWidget* {
    return wrappedText(tailnetHintText(upload));
  };
  core::Task<std::optional<bool>> shown = core::showAppDialog<bool>(
      std::move(actions), std::move(content), context, QStringLiteral("无法连接到宿主机"));
  // The answer is dropped; awaiting only holds the caller until the hint is closed.
  co_await shown;
}

// Gives true only when the user asks to open the folder. Opening it is left to the caller.
core::Task<bool> showDownloadDone(QPointer<QWidget> context, QString summary) {
  if (!context) co_return false;
  core::DialogActionsBuilder actions = [](core::DialogContext& ctx) {
    QPushButton* ok = core::makeDialogButton(QStringLiteral("好的"), ctx.isCompact());
    ok->setObjectName(QStringLiteral("remoteFileDownloadDoneOk"));
    QPushButton* open = core::makeDialogButton(QStringLiteral("打开文件夹"), ctx.isCompact());
    open->setObjectName(QStringLiteral("remoteFileDownloadDoneOpen"));
    core::ModalRoute* route = ctx.route();
    QObject::connect(ok, &QPushButton::clicked, route, [route] { route->pop(std::any(false)); });
    QObject::connect(open, &QPushButton::clicked, route, [route] { route->pop(std::any(true)); });
    return QList<QPushButton*>{ok, open};
  };
  core::DialogContentBuilder content = [summary](core::DialogContext&) -> QWidget* {
    return wrappedText(summary);
  };
  core::Task<std::optional<bool>> shown = core::showAppDialog<bool>(
      std::move(actions), std::move(content), context, QStringLiteral("下载完成"));
  const std::optional<bool> open = co_await shown;
  // Closing the dialog without a button leaves no value, which counts as not opening the folder.
  co_return open.value_or(false);
}

core::Task<std::optional<connector::RemoteUploadSource>>
pickUploadSource(QPointer<QWidget> context) {
  if (!context) co_return std::nullopt;
  // Shared between the item callbacks, which write the choice, and this coroutine, which reads it
  // once the sheet has closed. Sharing keeps it alive for whichever lasts longer, and a dismissed
  // sheet leaves it empty.
  auto chosen = std::make_shared<std::optional<connector::RemoteUploadSource>>();
  QList<core::ActionSheetItem> items;
  items << core::ActionSheetItem{QStringLiteral("从相册选择 · 上传相册里的图片或视频"),
                                 theme::AppIcon::image,
                                 [chosen] { *chosen = connector::RemoteUploadSource::gallery; }};
  items << core::ActionSheetItem{QStringLiteral("浏览文件 · 从文件管理器选择任意文件"),
                                 theme::AppIcon::description,
                                 [chosen] { *chosen = connector::RemoteUploadSource::files; }};
  core::Task<void> shown = core::showActionSheet(context, std::move(items));
  co_await shown;
  co_return *chosen;
}

core::Task<std::optional<QStringList>> chooseFiles(QPointer<QWidget> context,
                                                   connector::RemoteUploadSource source) {
  // This desktop has no photo library: the gallery is the file chooser with image and video
  // filters.
  const bool gallery = source == connector::RemoteUploadSource::gallery;
  QString folder = QStandardPaths::writableLocation(gallery ? QStandardPaths::PicturesLocation
                                                            : QStandardPaths::DocumentsLocation);
  // A standard folder the system never made would be taken by the dialog as a file name.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  // An empty filter makes the chooser list files of every type.
  const QString filter =
      gallery ? QStringLiteral("Images and videos (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic "
                               "*.mp4 *.mov *.m4v *.webm *.mkv *.avi)")
              : QString();
  // Cancelling gives an engaged optional holding an empty list, not nullopt, so a caller has to
  // test the list itself for emptiness. The static chooser returns only after the user is done,
  // hence no co_await here.
  co_return QFileDialog::getOpenFileNames(context, QString(), folder, filter);
}

core::Task<std::optional<QString>> chooseLocalFolder(QPointer<QWidget> context) {
  const QString folder = QFileDialog::getExistingDirectory(context, QString());
  // Qt reports a cancelled folder choice as an empty string; unlike in chooseFiles(), it becomes
  // nullopt here.
  if (folder.isEmpty()) co_return std::nullopt;
  co_return folder;
}

} // namespace

// Only the closing sentence depends on the direction; the list of checks is the same for both.
QString tailnetHintText(bool upload) {
  return QStringLiteral("手机无法通过 Tailscale 网络访问宿主机文件服务。\n\n请检查：\n"
                        "① 手机已安装 Tailscale 并登录\n② 与宿主机在同一 Tailscale 账号下\n"
                        "③ Tailscale 处于已连接状态\n\n") +
         (upload ? QStringLiteral("完成后重试即可直接将文件上传到主机。")
                 : QStringLiteral("完成后重试即可直接下载主机文件。"));
}

// The fingerprint and its subject are put into the message so the user can compare them before
// accepting. Both strings are taken by value, so they belong to the coroutine and do not depend on
// the caller's variables while the question is open. The dialog's answer is passed on unchanged.
core::Task<bool> confirmTailnetAuthority(const QWidget* context, QString fingerprint,
                                         QString subject) {
  core::ConfirmDialogOptions options;
  options.confirmText = i18n::tr(u"remote_file_picker_trust_accept");
  options.cancelText = i18n::tr(u"remote_file_picker_trust_refuse");
  const QString message =
      i18n::tr(u"remote_file_picker_trust_message", {{QStringLiteral("subject"), subject},
                                                     {QStringLiteral("fingerprint"), fingerprint}});
  core::Task<bool> asking = core::showConfirmDialog(
      context, message, i18n::tr(u"remote_file_picker_trust_title"), options);
  co_return co_await asking;
}

// Each lambda that needs the window captures its own copy of the guarded pointer, so the returned
// bundle may outlive the widget.
connector::RemoteFileBrowserUi remoteFileBrowserUi(QWidget* context) {
  QPointer<QWidget> where(context);
  connector::RemoteFileBrowserUi ui;
  ui.toast = [](QString text, bool error) { core::showToast(text, error); };
  ui.showTailnetHint = [where](bool upload) { return showTailnetHint(where, upload); };
  ui.chooseLocalFolder = [where] { return chooseLocalFolder(where); };
  ui.pickUploadSource = [where] { return pickUploadSource(where); };
  ui.chooseFiles = [where](connector::RemoteUploadSource source) {
    return chooseFiles(where, source);
  };
  ui.showDownloadDone = [where](QString summary) { return showDownloadDone(where, summary); };
  // The result only says whether the desktop took the request, not whether the target opened
  // properly.
  ui.openUrl = [](QUrl url) { return QDesktopServices::openUrl(url); };
  // The guarded pointer turns into a plain one at the call, so it is null if the widget has been
  // destroyed by then.
  ui.confirmTailnetAuthority = [where](QString fingerprint, QString subject) {
    return confirmTailnetAuthority(where, std::move(fingerprint), std::move(subject));
  };
  ui.openTextDocument = [](QString name, QString seed, QString url, QMap<QString, QString> query) {
    return core::openRemoteTextDocument(std::move(name), std::move(seed), std::move(url),
                                        std::move(query));
  };
  return ui;
}

} // namespace yorb::chat
