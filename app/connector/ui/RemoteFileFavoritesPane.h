#pragma once

// The remote file browser's favourites mode: the machine row that opens the machine sheet, then
// the favourites of the effective machine, each with its remove button and selector, or the empty
// state. Rebuilt from the browser whenever it refreshes in this mode.

#include <QScrollArea>

class QVBoxLayout;

namespace yorb::connector {

class RemoteFileBrowserScreen;

class RemoteFileFavoritesPane : public QScrollArea {
  Q_OBJECT
public:
  explicit RemoteFileFavoritesPane(RemoteFileBrowserScreen* screen, QWidget* parent = nullptr);

  void rebuild();

private:
  RemoteFileBrowserScreen* screen_;
  QVBoxLayout* column_;
};

} // namespace yorb::connector
