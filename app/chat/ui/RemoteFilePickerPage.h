#pragma once

// RemoteFilePickerPage: the page of the route "/remote-file-picker". It hosts the remote file
// browser of an agent's host under the title remote_file_picker_title, starting in the host's
// "root" folder, and closes with what the user picked: the picked entries' paths, as the chat's
// attach-from-host reads them.
//
// The browser itself is built by an installable builder; until the full browser is installed the
// page shows a plain stand-in: the folder's path, its entries (folders first), up, the favourite
// paths, download, upload and text preview with their progress, and attach.

#include "connector/remote/RemoteFileBrowserTypes.h"
#include "connector/remote/RemoteFileEntry.h"
#include "connector/remote/UserFavoritePathService.h"

#include <QPointer>

#include <QWidget>

#include <functional>

namespace yorb::core {
class PageAppBar;
struct RouteInstance;
} // namespace yorb::core

namespace yorb::chat {

// What the page passes on to the browser, none of which it reads itself.
struct RemoteFilePickerOptions {
  QString agentId;
  QString sessionId;
  QString lastPathKey;
  QString startFolder = QStringLiteral("root");
  connector::RemoteFileSelectionMode selectionMode = connector::RemoteFileSelectionMode::single;
  connector::RemoteFilePickTarget pickTarget = connector::RemoteFilePickTarget::files;
  connector::RemoteListDirectory listDirectory;
  connector::RemoteCreateFolder createFolder;
  // The host's file-serving peer; empty: no downloads, uploads or previews.
  QString fileServerBaseUrl;
  // The favourite paths; null: none are offered.
  QPointer<connector::UserFavoritePathService> favorites;

  // From the route's arguments: agent_id, session_id, last_path_key and multiple.
  static RemoteFilePickerOptions fromRouteArguments(const QVariantMap& arguments);
};

using RemoteFilePick = std::function<void(QList<connector::RemoteFileEntry> picked)>;
using RemoteFileBrowserBuilder = std::function<QWidget*(const RemoteFilePickerOptions& options,
                                                        RemoteFilePick pick, QWidget* parent)>;

// Replaces the browser the page hosts; an empty builder restores the stand-in.
void setRemoteFileBrowserBuilder(RemoteFileBrowserBuilder builder);
bool hasRemoteFileBrowserBuilder();
// The installed browser, else the stand-in.
QWidget* buildRemoteFileBrowser(const RemoteFilePickerOptions& options, RemoteFilePick pick,
                                QWidget* parent);

class RemoteFilePickerPage : public QWidget {
  Q_OBJECT
public:
  // `onPicked` closes the page with the result (the root router's pop by default).
  RemoteFilePickerPage(RemoteFilePickerOptions options, QWidget* parent = nullptr,
                       std::function<void(QStringList)> onPicked = {});
  // The route's page, its callbacks on the signed-in chat service.
  static QWidget* forRoute(const core::RouteInstance& route);

  core::PageAppBar* appBar() const { return bar_; }
  QWidget* browser() const { return browser_; }

private:
  core::PageAppBar* bar_;
  QWidget* browser_;
};

} // namespace yorb::chat
