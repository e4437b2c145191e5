#pragma once

// RemoteFileBrowserScreen: the remote file browser inside the picker dialog, over its model
// (RemoteFileBrowserController) and its transfers and favourites (RemoteFileBrowserState). The
// file mode shows the host folder: header, toolbar with the path bar, the transfer strips, the
// rows and the bottom bar; the favourites mode shows the user's favourite paths of the effective
// machine. Rows are one list model with a painting delegate, since a host folder may hold
// thousands of entries; transfer progress repaints at most about 30 times a second.

#include "connector/remote/RemoteFileBrowser.h"
#include "connector/remote/RemoteFileBrowserState.h"
#include "connector/ui/RemoteFileBrowserRows.h"

#include <QList>
#include <QWidget>

#include <optional>

class QListView;
class QPushButton;
class QStackedWidget;

namespace yorb::core {
class CircularProgressIndicator;
class IconButton;
class ThemedLabel;
} // namespace yorb::core

namespace yorb::connector {

class RemoteFileBrowserController;
class RemoteFileBrowserToolbar;
class RemoteFileFavoritesPane;
class RemoteFileTransferStrip;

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
  void refreshBottomBar();

  RemoteFileBrowser config_;
  RemoteFileBrowserController* controller_;
  RemoteFileBrowserState* state_;
  RemoteFileRowsModel* rows_;
  QList<FavoritePath> favoriteSelection_;
  std::optional<QString> selectedMachine_;
  bool refreshPending_ = false;

  core::IconButton* goRoot_;
  core::IconButton* goHome_;
  core::IconButton* favoritesToggle_;
  RemoteFileBrowserToolbar* toolbar_;
  RemoteFileTransferStrip* uploadStrip_;
  RemoteFileTransferStrip* downloadStrip_;
  QStackedWidget* area_;
  QWidget* loadingView_;
  QWidget* errorView_;
  core::ThemedLabel* errorText_;
  QPushButton* errorGoRoot_;
  QWidget* emptyView_;
  QListView* list_;
  RemoteFileFavoritesPane* favoritesView_;
  QPushButton* clear_;
  core::ThemedLabel* hint_;
  QPushButton* download_;
  core::CircularProgressIndicator* downloadSpinner_;
  QPushButton* useCurrent_;
  QPushButton* confirm_;
};

} // namespace yorb::connector
