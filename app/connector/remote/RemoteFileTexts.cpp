/*
 * Pure helpers that turn remote entries and favourites into display text, icon kinds and filtered
 * lists. They keep no state between calls apart from one constant extension table, and results
 * depend on the arguments, plus the translation for the clear text. The machine names collected
 * from the favourites are the values by which the same favourites can then be filtered.
 */
#include "connector/remote/RemoteFileTexts.h"

#include "core/i18n/Translations.h"

#include <QSet>

#include <algorithm>

namespace yorb::connector {

// The unit is picked before rounding, so 1048575 bytes is still below the MB limit and shows as
// "1024.0 KB". Negative values fall into the first branch and print as bytes.
QString formatRemoteFileSize(qint64 bytes) {
  constexpr qint64 kKb = 1024;
  constexpr qint64 kMb = kKb * 1024;
  constexpr qint64 kGb = kMb * 1024;
  if (bytes < kKb) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < kMb) return QString::number(double(bytes) / kKb, 'f', 1) + QStringLiteral(" KB");
  if (bytes < kGb) return QString::number(double(bytes) / kMb, 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(bytes) / kGb, 'f', 1) + QStringLiteral(" GB");
}

// Keeps the end, where the file name is. A 60-character path loses its first 13 characters and
// comes out at 50 again, dots included.
QString shortenRemotePath(const QString& path) {
  if (path.size() <= 50) return path;
  return QStringLiteral("...") + path.right(47);
}

// A MIME type that matches none of the tests, such as "application/octet-stream", isn't final: the
// extension decides then.
RemoteFileKind remoteFileTypeIcon(const QString& name, const std::optional<QString>& mimeType) {
  const QString mime = mimeType.value_or(QString()).toLower();
  if (mime.startsWith(u"image/")) return RemoteFileKind::image;
  if (mime.startsWith(u"video/")) return RemoteFileKind::video;
  if (mime.startsWith(u"audio/")) return RemoteFileKind::audio;
  if (mime.contains(u"pdf")) return RemoteFileKind::pdf;
  if (mime.contains(u"zip") || mime.contains(u"compressed")) return RemoteFileKind::archive;
  // The last dot counts, so "a.tar.gz" is looked up as "gz" and ".png" as "png"; "name." and a
  // name without a dot have no extension and end as `other`.
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  struct Kind {
    RemoteFileKind kind;
    QStringList extensions;
  };
  // Built once, on first use. Extensions must be lower case here because the name's extension is
  // lowered before the lookup.
  static const QList<Kind> kinds = {
      {RemoteFileKind::pdf, {QStringLiteral("pdf")}},
      {RemoteFileKind::image,
       {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("svg")}},
      {RemoteFileKind::video,
       {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi"),
        QStringLiteral("mkv")}},
      {RemoteFileKind::audio,
       {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("flac"),
        QStringLiteral("aac")}},
      {RemoteFileKind::archive,
       {QStringLiteral("zip"), QStringLiteral("rar"), QStringLiteral("7z"), QStringLiteral("tar"),
        QStringLiteral("gz")}},
      {RemoteFileKind::wordProcessing, {QStringLiteral("doc"), QStringLiteral("docx")}},
      {RemoteFileKind::spreadsheet, {QStringLiteral("xls"), QStringLiteral("xlsx")}},
      {RemoteFileKind::presentation, {QStringLiteral("ppt"), QStringLiteral("pptx")}},
      {RemoteFileKind::structuredText,
       {QStringLiteral("json"), QStringLiteral("xml"), QStringLiteral("yaml"),
        QStringLiteral("yml")}},
      {RemoteFileKind::plainText, {QStringLiteral("md"), QStringLiteral("txt")}},
  };
  if (!ext.isEmpty())
    for (const Kind& k : kinds)
      if (k.extensions.contains(ext)) return k.kind;
  return RemoteFileKind::other;
}

QStringList remoteFavoriteMachineNames(const QList<FavoritePath>& favorites,
                                       const QString& currentMachine) {
  QSet<QString> names;
  for (const FavoritePath& f : favorites)
    names.insert(f.machineName);
  if (!currentMachine.isEmpty()) names.insert(currentMachine);
  QStringList sorted(names.begin(), names.end());
  // The set removes duplicates but has no stable order, hence the sort. It compares code units, so
  // "Zeta" comes before "alpha".
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

QList<FavoritePath> visibleRemoteFavorites(const QList<FavoritePath>& favorites,
                                           const std::optional<QString>& machine) {
  // No machine and an empty machine name differ: the first shows everything, the second just the
  // favourites saved without a name.
  if (!machine) return favorites;
  QList<FavoritePath> shown;
  for (const FavoritePath& f : favorites)
    if (f.machineName == *machine) shown << f;
  return shown;
}

QString remoteClearText(int count) {
  return i18n::tr(u"remote_file_picker_clear") + u'(' + QString::number(count) + u')';
}

} // namespace yorb::connector
