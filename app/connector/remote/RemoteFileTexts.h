#pragma once

// What the remote file browser writes beside its rows: sizes, shortened paths, the kind of icon a
// file gets, the machines its favourites belong to, and the bottom bar's clear text.

#include "connector/remote/RemoteFileEntry.h"
#include "connector/remote/UserFavoritePathService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::connector {

enum class RemoteFileKind {
  image,
  video,
  audio,
  pdf,
  archive,
  wordProcessing,
  spreadsheet,
  presentation,
  structuredText,
  plainText,
  other
};

// "0 B", "1023 B", "1.5 KB", "1.0 MB", "2.0 GB".
QString formatRemoteFileSize(qint64 bytes);
// A path longer than 50 characters: "..." and its last 47.
QString shortenRemotePath(const QString& path);
// The MIME type first, then the extension.
RemoteFileKind remoteFileTypeIcon(const QString& name, const std::optional<QString>& mimeType);
// The distinct machine names of the favourites (the empty one included) and the current machine
// when it has a name, sorted.
QStringList remoteFavoriteMachineNames(const QList<FavoritePath>& favorites,
                                       const QString& currentMachine);
// All favourites without a machine, else those of that machine, in list order.
QList<FavoritePath> visibleRemoteFavorites(const QList<FavoritePath>& favorites,
                                           const std::optional<QString>& machine);
// The translated clear text directly followed by "(count)".
QString remoteClearText(int count);

} // namespace yorb::connector
