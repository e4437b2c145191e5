#pragma once

// The sheet that picks whose favourites the remote file browser shows: one row per machine with
// the number of its favourites, the effective machine checked.

#include "core/async/Task.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace yorb::connector {

struct RemoteMachineChoice {
  QString name;
  int count = 0;
  bool effective = false;
};

// Opens the sheet on the root of `anchor`; the chosen machine's name, none when dismissed.
core::Task<std::optional<QString>> pickRemoteMachine(QWidget* anchor,
                                                     QList<RemoteMachineChoice> choices);

} // namespace yorb::connector
