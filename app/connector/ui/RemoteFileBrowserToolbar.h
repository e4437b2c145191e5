#pragma once

// The remote file browser's toolbar: back (or a gap in its place), the path bar of crumbs, and the
// sort, hidden-files, new-folder and upload buttons, drawn from the controller and the transfers.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QHBoxLayout;

namespace yorb::core {
class IconButton;
}

namespace yorb::connector {

class RemoteFileBrowserController;
class RemoteFileBrowserState;

class RemoteFileBrowserToolbar : public QWidget {
  Q_OBJECT
public:
  RemoteFileBrowserToolbar(RemoteFileBrowserController* controller, RemoteFileBrowserState* state,
                           QWidget* parent = nullptr);

  // The new-folder button's action (the dialog lives with the screen).
  std::function<void()> onCreateFolder;

  void refresh();

private:
  void rebuildCrumbs();

  RemoteFileBrowserController* controller_;
  RemoteFileBrowserState* state_;
  QList<std::pair<QString, QString>> shownCrumbs_;
  core::IconButton* back_;
  QWidget* backGap_;
  QWidget* crumbBox_;
  QHBoxLayout* crumbRow_;
  core::IconButton* sort_;
  core::IconButton* hidden_;
  core::IconButton* newFolder_;
  core::IconButton* upload_;
};

} // namespace yorb::connector
