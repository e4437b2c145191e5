#pragma once

// The update feed: an RSS appcast whose items carry the version of a release (the Sparkle
// namespace's version and short version string, on the item or on its enclosure) and where to get
// it. Only what announcing an update needs is read.

#include "core/async/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace yorb::core {

struct AppcastItem {
  QString title;
  QString version;      // the build ("sparkle:version"); may be empty when the short one is set
  QString shortVersion; // the version people see ("sparkle:shortVersionString")
  QString link;         // the release's page
  QString releaseNotesLink;
  QString downloadUrl; // the enclosure's url

  // The version shown and compared first.
  QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

// The items with a version, in feed order. Malformed XML fails with the reader's message and
// line; a well-formed document without items gives an empty list.
Outcome<QList<AppcastItem>> readAppcast(const QByteArray& xml);

// Orders two version texts: runs of digits compare as numbers, other runs as text (case
// ignored), separators (".", "-", "_", "+", blanks) only split. Where one text has more parts, a
// further number makes it newer (1.0.1 > 1.0) and a further word older (1.0b1 < 1.0). Gives -1,
// 0 or 1.
int compareVersions(const QString& a, const QString& b);

// The release is newer than the running one: its display version is newer, or the same and its
// build newer (when both builds are known).
bool isNewerRelease(const AppcastItem& item, const QString& runningVersion,
                    const QString& runningBuild);

// The newest item of the list that is newer than the running release; -1 when none is.
qsizetype newestReleaseIndex(const QList<AppcastItem>& items, const QString& runningVersion,
                             const QString& runningBuild);

} // namespace yorb::core
