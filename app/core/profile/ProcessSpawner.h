#pragma once

// Starting another process of this application, detached: it outlives this one. Tests hand in a
// fake that records what would have been started.

#include "core/async/Outcome.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace yorb::core {

class ProcessSpawner {
public:
  virtual ~ProcessSpawner() = default;
  // Starts `program` with the arguments as given (no shell) and exactly `environment`.
  virtual Outcome<void> startDetached(const QString& program, const QStringList& arguments,
                                      const QProcessEnvironment& environment) = 0;
};

class DetachedProcessSpawner : public ProcessSpawner {
public:
  Outcome<void> startDetached(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment) override;
};

} // namespace yorb::core
