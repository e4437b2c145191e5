#pragma once

// RemoteFileBrowserController: the model of the remote file browser. It holds the shown folder of
// an agent host, the crumbs that led to it, its entries, the selection, the sort order and the
// hidden-files switch, carries out every navigation through the list-directory callback, and
// announces every change with changed(). Openings may overlap: each raises the generation, and
// only the reply of the latest one is applied. The last real folder shown is saved under the
// last-path key of the preference store and opened first next time, within 8 s.
//
// The asynchronous operations end once their listing has been applied or has failed; none fails
// to its caller: failures land in error() as their display text.

#include "connector/remote/RemoteFileBrowserTypes.h"
#include "connector/remote/RemoteFileEntry.h"
#include "connector/remote/UserFavoritePathService.h"
#include "core/async/Task.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace yorb::core {
class Preferences;
class TimerSource;
} // namespace yorb::core

namespace yorb::connector {

// Folders first, then files; each group by lower-cased name, or newest first (an entry without a
// time after those with one, equal times by name). The order within equal keys is kept.
void sortRemoteEntries(QList<RemoteFileEntry>& entries, RemoteFileSortMode mode);

class RemoteFileBrowserController : public QObject {
  Q_OBJECT
public:
  struct Setup {
    RemoteListDirectory listDirectory;
    RemoteCreateFolder createFolder;
    RemoteFileSelectionMode selectionMode = RemoteFileSelectionMode::single;
    RemoteFilePickTarget pickTarget = RemoteFilePickTarget::files;
    QString lastPathKey;
    // Null: the profile's store (nothing is saved while it is unavailable).
    std::shared_ptr<core::Preferences> preferences;
    // Null: the system's timers.
    core::TimerSource* timers = nullptr;
    // What ends the browser; called once per confirmation.
    RemoteFilePickResultCallback onResult;
  };

  // The limit of the first listing of a saved folder.
  static constexpr int kSavedFolderLimitMs = 8000;

  explicit RemoteFileBrowserController(Setup setup, QObject* parent = nullptr);
  ~RemoteFileBrowserController() override;

  RemoteFileSelectionMode selectionMode() const { return selectionMode_; }
  RemoteFilePickTarget pickTarget() const { return pickTarget_; }
  bool showHidden() const { return showHidden_; }
  const QList<RemoteFileEntry>& entries() const { return entries_; }
  // In the order of selection.
  const QList<RemoteFileEntry>& selection() const { return selection_; }
  bool isSelected(const RemoteFileEntry& entry) const { return selection_.contains(entry); }
  const QList<RemoteFileCrumb>& crumbs() const { return crumbs_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  qint64 generation() const { return generation_; }
  const std::optional<QString>& currentPath() const { return currentPath_; }
  const std::optional<QString>& machineName() const { return machineName_; }
  bool creatingFolder() const { return creatingFolder_; }
  RemoteFileSortMode sortMode() const { return sortMode_; }
  bool canGoUp() const;
  std::optional<QString> topCrumbId() const;

  // The saved folder (within 8 s), else the host's default folder.
  core::Task<void> loadDirectory();
  // Shows the folder; without `replace` (or without crumbs) its crumb is pushed, with it the
  // caller has put the folder's crumb on top. With `adoptPath` the crumb takes the host's path.
  core::Task<void> openFolder(std::optional<QString> id, QString name, bool replace = false,
                              bool adoptPath = false);
  core::Task<void> openEntry(RemoteFileEntry entry);
  core::Task<void> openHomeFolder();
  core::Task<void> openRootFolder();
  // Clears the crumbs and the selection, then shows the folder (a favourite's).
  core::Task<void> openFolderAfresh(QString id, QString name);
  // Forgets the saved folder and shows the default one.
  core::Task<void> resetToRoot();
  core::Task<void> retry();
  core::Task<void> toggleHidden();
  // With two or more crumbs.
  core::Task<void> goBack();
  // When canGoUp.
  core::Task<void> goUp();
  // A crumb before the last one.
  core::Task<void> openCrumb(int index);
  void toggleSort();
  void toggleSelection(const RemoteFileEntry& entry);
  void clearSelection();
  // The created folder, selected alone when folders may be picked; none when nothing was done or
  // the creation failed (its text in error()).
  core::Task<std::optional<RemoteFileEntry>> createFolder(QString name);

  // What the browser hands back: the selection (none while it is empty), or the shown folder
  // itself (none at the default folder and at a folder only the host resolves).
  std::optional<RemoteFilePickResult> selectionResult() const;
  std::optional<RemoteFilePickResult> currentFolderResult() const;

  // These end the browser through onResult; false (and nothing called) when there is nothing to
  // hand back. Favourites are handed back as entries whose id is the path, in the given order.
  bool confirmSelection();
  bool useCurrentFolder();
  bool confirmFavorites(const QList<FavoritePath>& favorites);

Q_SIGNALS:
  void changed();

private:
  void dropSelectionIfSingle();
  void resetCrumbsAndSelection();
  void saveLastPath(const QString& id);

  RemoteListDirectory listDirectory_;
  RemoteCreateFolder createFolder_;
  RemoteFileSelectionMode selectionMode_;
  RemoteFilePickTarget pickTarget_;
  QString lastPathKey_;
  std::shared_ptr<core::Preferences> preferences_;
  core::TimerSource* timers_;
  RemoteFilePickResultCallback onResult_;

  bool showHidden_ = false;
  QList<RemoteFileEntry> entries_;
  QList<RemoteFileEntry> selection_;
  QList<RemoteFileCrumb> crumbs_;
  bool loading_ = false;
  std::optional<QString> error_;
  qint64 generation_ = 0;
  std::optional<QString> currentPath_;
  std::optional<QString> machineName_;
  bool creatingFolder_ = false;
  RemoteFileSortMode sortMode_ = RemoteFileSortMode::nameAsc;
};

} // namespace yorb::connector
