#pragma once

// The remote file browser's list: the rows model over the controller's entries and the delegate
// that paints them (icon, name over size and time, preview, star and selector) and turns presses
// on those parts into the browser's actions.

#include "connector/remote/RemoteFileBrowser.h"

#include <QAbstractListModel>
#include <QList>

class QStyledItemDelegate;

namespace yorb::connector {

class RemoteFileBrowserController;
class RemoteFileBrowserScreen;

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

// The rows' delegate, owned by `screen`.
QStyledItemDelegate* makeRemoteFileRowDelegate(RemoteFileBrowserScreen* screen);

} // namespace yorb::connector
