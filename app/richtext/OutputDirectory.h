#pragma once

#include "core/async/Outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace yorb::richtext {

// Where a written file went.
struct SavedFileResult {
  QString path;
};

// The folders exported pictures are saved to, in order of preference: the user's downloads
// folder when the platform reports one, then the application's documents folder. Empty when
// not even the documents folder is known.
QStringList outputDirectoryCandidates();

// Replaces the platform's folders (tests); an empty function restores them.
void setOutputDirectoryProvider(std::function<QStringList()> provider);

// Writes `bytes` as `fileName` into the first candidate folder that takes it, creating the folder
// when missing; the file is on disk when this returns and the result carries the path written.
// An existing file is never replaced: a taken name gets the first free "name(n).ext"
// (uniqueFilePath), since names may come from message content and two saves may share a
// millisecond. A name that is empty, only dots or holds a path separator is refused. A folder
// that fails is passed over for the next; when all fail, the last error is the result.
core::Outcome<SavedFileResult> writeToOutputDirectory(const QByteArray& bytes,
                                                      const QString& fileName);
core::Outcome<SavedFileResult> writeToOutputDirectoryIn(const QStringList& candidates,
                                                        const QByteArray& bytes,
                                                        const QString& fileName);

} // namespace yorb::richtext
