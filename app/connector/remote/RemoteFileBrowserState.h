#pragma once

// RemoteFileBrowserState: what the remote file browser does besides navigating, over its model
// (RemoteFileBrowserController): downloads of the selected files and folders from the host's
// file-serving peer into a local folder the user picks, uploads of picked local files into the
// shown host folder, host text files opened in the text document page, and the user's favourite
// host paths. Files move one at a time; a failed file is reported and counted and the batch goes
// on. Everything the screen shows or asks goes through RemoteFileBrowserUi, so the state runs
// headless; once close() was called (the browser went away) a running operation stops touching
// the state and shows nothing more.

#include "connector/remote/FilePeerClient.h"
#include "connector/remote/RemoteFileEntry.h"
#include "connector/remote/UserFavoritePathService.h"
#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/http/CancelToken.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace yorb::connector {

class RemoteFileBrowserController;

enum class RemoteUploadSource { gallery, files };

// The screen's side: messages, dialogs and the platform's choosers.
struct RemoteFileBrowserUi {
  std::function<void(QString text, bool error)> toast;
  // The tailnet hint dialog, in its upload or download wording; ends when it closes.
  std::function<core::Task<void>(bool upload)> showTailnetHint;
  // The platform's folder chooser; none or empty when cancelled.
  std::function<core::Task<std::optional<QString>>()> chooseLocalFolder;
  // The source sheet; none when dismissed.
  std::function<core::Task<std::optional<RemoteUploadSource>>()> pickUploadSource;
  // Local files of the source (for `gallery` images and videos); an empty list when cancelled,
  // none when the chooser failed.
  std::function<core::Task<std::optional<QStringList>>(RemoteUploadSource source)> chooseFiles;
  // The completion dialog; true when the user chose "打开文件夹".
  std::function<core::Task<bool>(QString summary)> showDownloadDone;
  // Opens a URL outside the application; false when that failed.
  std::function<bool(QUrl url)> openUrl;
  // The question about a tailnet authority's root (see FilePeerClient).
  ConfirmTailnetAuthority confirmTailnetAuthority;
  // openRemoteTextDocument.
  std::function<core::Task<core::Outcome<void>>(QString name, QString seed, QString url,
                                                QMap<QString, QString> query)>
      openTextDocument;
};

struct RemoteDownloadProgress {
  bool busy = false;
  bool downloading = false;
  bool cancelRequested = false;
  int count = 0;
  int index = 0; // 1-based; 0 before the first file
  QString name;
  double fraction = 0;
};

struct RemoteUploadProgress {
  bool busy = false;
  bool uploading = false;
  int count = 0;
  int index = 0;
  QString name;
  double fraction = 0;
};

class RemoteFileBrowserState : public QObject {
  Q_OBJECT
public:
  // `favorites` may be null (no favourites pane); an empty base URL disables every transfer.
  RemoteFileBrowserState(RemoteFileBrowserController* controller, QString fileServerBaseUrl,
                         UserFavoritePathService* favorites, RemoteFileBrowserUi ui,
                         QObject* parent = nullptr);
  ~RemoteFileBrowserState() override;

  RemoteFileBrowserController* controller() const { return controller_; }
  const QString& fileServerBaseUrl() const { return baseUrl_; }
  bool canTransfer() const { return !baseUrl_.trimmed().isEmpty(); }
  FilePeerClient* peer() const { return peer_; }

  // The browser went away: nothing more is touched or shown. Cancels a running download.
  void close();
  bool isShown() const { return shown_; }

  const RemoteDownloadProgress& download() const { return download_; }
  const RemoteUploadProgress& upload() const { return upload_; }
  const std::optional<QString>& openingTextFile() const { return openingText_; }

  core::Task<void> downloadSelected();
  // The progress dialog's cancel.
  void cancelDownload();
  core::Task<void> uploadFiles();
  core::Task<std::optional<QList<PickedUpload>>> pickUploadFiles(RemoteUploadSource source);
  core::Task<void> viewTextFile(RemoteFileEntry entry);
  void openLocalFolder(const QString& folder);

  const QList<FavoritePath>& favorites() const { return favorites_; }
  bool favoritesLoading() const { return favoritesLoading_; }
  bool favoritesPaneShown() const { return favoritesPane_; }
  void setFavoritesPaneShown(bool shown);
  bool isAddingFavorite(const QString& path) const { return adding_.contains(path); }
  // Whether the path is a favourite of the host being browsed (same machine name).
  bool isFavorite(const QString& path) const;
  core::Task<void> loadFavorites();
  core::Task<void> toggleFavorite(RemoteFileEntry entry);
  core::Task<void> deleteFavorite(FavoritePath favorite);
  core::Task<void> openFavorite(FavoritePath favorite);

Q_SIGNALS:
  void changed();

private:
  core::Task<void> runDownload();
  core::Task<void> runUpload();
  void toast(const QString& text, bool error);
  QString machineName() const;

  RemoteFileBrowserController* controller_;
  QString baseUrl_;
  UserFavoritePathService* favoriteService_;
  RemoteFileBrowserUi ui_;
  FilePeerClient* peer_;
  bool shown_ = true;

  RemoteDownloadProgress download_;
  http::CancelToken cancel_;
  RemoteUploadProgress upload_;
  std::optional<QString> openingText_;

  QList<FavoritePath> favorites_;
  bool favoritesLoading_ = false;
  QSet<QString> adding_;
  bool favoritesPane_ = false;
};

} // namespace yorb::connector
