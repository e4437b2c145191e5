/*
 * Opens the remote file browser in a modal dialog and hands back what was picked, or nothing. The
 * opener made for a chat page calls openChatPicker(), which finds the messaging service, builds
 * the remote calls for the requested agent and session, and passes them to showRemoteFilePicker().
 * That wraps the browser in a titled box and waits for the route: a pick pops it with a result,
 * while the close button and the keyboard dismiss it without one.
 */
#include "chat/ui/RemoteFilePickerDialog.h"

#include "chat/ChatController.h"
#include "chat/ui/RemoteFilePickerPage.h"
#include "connector/remote/AgentHostFileRequests.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconButton.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "im/ImService.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

// The dialog's box: the title row with close, then the browser.
class RemoteFilePickerBox : public QWidget, public core::WindowFitting {
public:
  // The browser comes without a parent and is adopted here, so from then on the box owns it. Its
  // "ownsTitle" property is read once, so it must be set before the box is built.
  RemoteFilePickerBox(QWidget* browser, std::function<void()> close) {
    setObjectName(QStringLiteral("remoteFilePickerDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(20, 4, 8, 4);
    auto* title = new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_title"),
        [](const theme::Theme& t) { return t.text.titleMedium; }, this);
    title->setObjectName(QStringLiteral("remoteFilePickerDialogTitle"));
    titleRow->addWidget(title, 1);
    // A browser with its own header leaves the row to the close button.
    if (browser->property("ownsTitle").toBool()) {
      // A hidden label takes no room in the layout, so the stretch takes its place and keeps the
      // close button at the right end.
      title->hide();
      titleRow->insertStretch(0, 1);
    }
    auto* closeButton =
        new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_close"), this);
    closeButton->setObjectName(QStringLiteral("remoteFilePickerDialogClose"));
    connect(closeButton, &QAbstractButton::clicked, this, std::move(close));
    titleRow->addWidget(closeButton);
    column->addLayout(titleRow);
    browser->setParent(this);
    column->addWidget(browser, 1);
    setFixedSize(kRemoteFilePickerWidth, kRemoteFilePickerHeight);
  }

  // Shrinks the box in a small window, leaving 32 of the width and 48 of the height free, and
  // never exceeds the normal size. A window 400 wide allows at most 368.
  void fitWindow(QSize window) override {
    setFixedSize(qMin(kRemoteFilePickerWidth, window.width() - 32),
                 qMin(kRemoteFilePickerHeight, window.height() - 48));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(t.colors.surfaceContainer);
    p.drawRoundedRect(rect(), 16, 16);
  }
};

} // namespace

// The favourites service is passed on as a plain pointer and not owned here, so the caller has to
// keep it alive until the dialog is done.
core::Task<std::optional<connector::RemoteFilePickResult>> showRemoteFilePicker(
    const QWidget* context, connector::RemoteCreateFolder createFolder,
    connector::UserFavoritePathService* favorites, connector::RemoteListDirectory listDirectory,
    connector::RemoteFilePickTarget target, connector::RemoteFileSelectionMode mode,
    QString lastPathKey, QString fileServerBaseUrl) {
  RemoteFilePickerOptions options;
  options.listDirectory = std::move(listDirectory);
  options.createFolder = std::move(createFolder);
  options.pickTarget = target;
  options.selectionMode = mode;
  options.lastPathKey = std::move(lastPathKey);
  options.fileServerBaseUrl = std::move(fileServerBaseUrl);
  options.favorites = favorites;
  core::DialogBuilder builder = [options](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    // The callbacks below are held by widgets and may run when the route is already gone; the
    // guard then turns them into no-ops.
    QPointer<core::ModalRoute> guard(route);
    RemoteFilePick pick = [guard](QList<connector::RemoteFileEntry> picked) {
      // The value inside std::any has to be of the type that showRootDialog is asked for below, or
      // the result could not be read back.
      if (guard) guard->pop(std::any(connector::RemoteFilePickResult{std::move(picked)}));
    };
    QWidget* browser = buildRemoteFileBrowser(options, std::move(pick), nullptr);
    auto* box = new RemoteFilePickerBox(browser, [guard] {
      if (guard) guard->dismiss();
    });
    return core::dialogKeyboardShortcuts(box, [guard] {
      if (guard) guard->dismiss();
    });
  };
  core::Task<std::optional<connector::RemoteFilePickResult>> shown =
      core::showRootDialog<connector::RemoteFilePickResult>(context, std::move(builder));
  co_return co_await shown;
}

namespace {

core::Task<std::optional<connector::RemoteFilePickResult>>
openChatPicker(QPointer<QWidget> where, core::ServiceRegistry* registry,
               RemoteFilePickerRequest request) {
  // The page may have been destroyed between making the opener and using it; the answer is then
  // the same as for a cancelled pick, and no dialog opens.
  if (!where) co_return std::nullopt;
  im::ImService* im =
      registry->isRegistered<im::ImService>() ? registry->find<im::ImService>() : nullptr;
  if (!im) co_return std::nullopt;
  // One favourites service per opening, gone with the picker.
  QPointer<connector::UserFavoritePathService> favorites =
      new connector::UserFavoritePathService(where.data());
  core::Task<std::optional<connector::RemoteFilePickResult>> shown = showRemoteFilePicker(
      where, connector::remoteCreateFolder(*im, request.agentId, request.sessionId), favorites,
      connector::remoteListDirectory(*im, request.agentId, request.sessionId), request.target,
      request.mode, request.lastPathKey, request.fileServerBaseUrl);
  std::optional<connector::RemoteFilePickResult> result = co_await shown;
  if (favorites) favorites->deleteLater();
  co_return result;
}

} // namespace

// The opener can be called repeatedly and tracks the page weakly. It keeps the registry's address
// instead of the controller's, so the registry must outlive it. Both are passed by value to the
// coroutine, which therefore does not depend on the lambda staying alive while the dialog is open.
RemoteFilePickerOpener chatRemoteFilePickerOpener(ChatController& controller, QWidget* page) {
  QPointer<QWidget> where(page);
  core::ServiceRegistry* registry = &controller.registry();
  return [where, registry](RemoteFilePickerRequest request) {
    return openChatPicker(where, registry, std::move(request));
  };
}

} // namespace yorb::chat
