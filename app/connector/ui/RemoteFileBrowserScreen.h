#pragma once

// RemoteFileBrowserScreen: the remote file browser inside the picker dialog, over its model
// (RemoteFileBrowserController) and its transfers and favourites (RemoteFileBrowserState). The
// file mode shows the host folder: header, toolbar with the path bar, the transfer strips, the
// rows and the bottom bar; the favourites mode shows the user's favourite paths of the effective
// machine. Rows are one list model with a painting delegate, since a host folder may hold
// thousands of entries; transfer progress repaints at most about 30 times a second.

#include "connector/remote/RemoteFileBrowser.h"
#include "connector/remote/RemoteFileBrowserState.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;

namespace yorb::core {
class CircularProgressIndicator;
class ElidedLabel;
class IconButton;
class ThemedLabel;
} // namespace yorb::core

namespace yorb::connector {

class RemoteFileBrowserController;

// The rows of the shown folder: one per controller entry, in its order, as of the last sync. The
// view only learns of a new folder through the reset sync() signals, so rows and entries are read
// from that snapshot, never from the controller's newer list.
class RemoteFileRowsModel : public QAbstractListModel {
  Q_OBJECT
public:
  RemoteFileRowsModel(RemoteFileBrowserController* controller, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const RemoteFileEntry* entryAt(int row) const;
  // Resets when the entries changed, else repaints every row.
  void sync();

private:
  RemoteFileBrowserController* controller_;
  QList<RemoteFileEntry> entries_;
};

class RemoteFileBrowserScreen : public QWidget {
  Q_OBJECT
public:
  RemoteFileBrowserScreen(RemoteFileBrowser config, RemoteFileBrowserUi ui,
                          QWidget* parent = nullptr);
  ~RemoteFileBrowserScreen() override;

  RemoteFileBrowserController* controller() const { return controller_; }
  RemoteFileBrowserState* state() const { return state_; }
  const RemoteFileBrowser& config() const { return config_; }
  RemoteFileRowsModel* rows() const { return rows_; }

  bool favoritesMode() const { return state_->favoritesPaneShown(); }
  const QList<FavoritePath>& favoriteSelection() const { return favoriteSelection_; }
  const std::optional<QString>& selectedMachine() const { return selectedMachine_; }
  // selectedMachine, else the controller's machine when it has a name.
  std::optional<QString> effectiveMachine() const;
  bool selectable(const RemoteFileEntry& entry) const;
  bool previewable(const RemoteFileEntry& entry) const;
  QString subtitleOf(const RemoteFileEntry& entry) const;

  void toggleFavoritesMode();
  void toggleFavoriteSelected(const FavoritePath& favorite);
  void chooseMachine(const QString& name);
  // The create-folder dialog, then the creation.
  core::Task<void> createFolder();
  core::Task<void> showMachinePicker();
  // Rebuilds everything now (the coalesced refresh runs this).
  void refresh();

private:
  void scheduleRefresh(bool soon);
  void rebuildCrumbs();
  void rebuildFavorites();
  void refreshBottomBar();

  RemoteFileBrowser config_;
  RemoteFileBrowserController* controller_;
  RemoteFileBrowserState* state_;
  RemoteFileRowsModel* rows_;
  QList<FavoritePath> favoriteSelection_;
  std::optional<QString> selectedMachine_;
  bool refreshPending_ = false;
  QList<std::pair<QString, QString>> shownCrumbs_;

  core::IconButton* goRoot_;
  core::IconButton* goHome_;
  core::IconButton* favoritesToggle_;
  QWidget* toolbar_;
  core::IconButton* back_;
  QWidget* backGap_;
  QWidget* crumbBox_;
  QHBoxLayout* crumbRow_;
  core::IconButton* sort_;
  core::IconButton* hidden_;
  core::IconButton* newFolder_;
  core::IconButton* upload_;
  QWidget* uploadStrip_;
  core::ThemedLabel* uploadText_;
  QProgressBar* uploadBar_;
  QWidget* downloadStrip_;
  core::ThemedLabel* downloadText_;
  QPushButton* downloadCancel_;
  QProgressBar* downloadBar_;
  QStackedWidget* area_;
  QWidget* loadingView_;
  QWidget* errorView_;
  core::ThemedLabel* errorText_;
  QPushButton* errorGoRoot_;
  QWidget* emptyView_;
  QListView* list_;
  QWidget* favoritesView_;
  QVBoxLayout* favoritesColumn_;
  QPushButton* clear_;
  core::ThemedLabel* hint_;
  QPushButton* download_;
  core::CircularProgressIndicator* downloadSpinner_;
  QPushButton* useCurrent_;
  QPushButton* confirm_;
};

} // namespace yorb::connector
