/*
 * Picks the links and files to open out of the process arguments. launchOperands first drops
 * options and their values, then launchLinks and launchFiles each filter the rest by their own
 * test. An operand that passes neither is left out silently.
 */
#include "core/profile/LaunchArguments.h"

#include <QFileInfo>
#include <QUrl>

namespace yorb::core {

namespace {

// Options of the toolkit that take a value; neither is a file or a link to open.
bool takesValue(const QString& option) {
  static const QStringList options = {
      QStringLiteral("-platform"),      QStringLiteral("-platformpluginpath"),
      QStringLiteral("-platformtheme"), QStringLiteral("-plugin"),
      QStringLiteral("-style"),         QStringLiteral("-stylesheet"),
      QStringLiteral("-session"),       QStringLiteral("-display"),
      QStringLiteral("-geometry"),      QStringLiteral("-title"),
      QStringLiteral("-name"),          QStringLiteral("-qwindowgeometry"),
      QStringLiteral("-qwindowicon"),   QStringLiteral("-qwindowtitle")};
  QString bare = option;
  // Cutting one dash accepts both spellings: "--style" becomes "-style". A joined "-style=x" is
  // not in the list, so the argument after it is kept.
  if (bare.startsWith(u"--")) bare.remove(0, 1);
  return options.contains(bare);
}

} // namespace

QStringList launchOperands(const QStringList& arguments) {
  QStringList operands;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument.startsWith(u'-')) {
      // Skips the value too: "-style", "fusion", "a.txt" leaves only "a.txt". When the option
      // comes last, i passes the end and the loop stops.
      if (takesValue(argument)) ++i;
      continue;
    }
    operands << argument;
  }
  return operands;
}

QStringList launchLinks(const QStringList& arguments) {
  QStringList links;
  for (const QString& operand : launchOperands(arguments)) {
    const QUrl url(operand, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) continue;
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) continue;
    links << operand;
  }
  return links;
}

QStringList launchFiles(const QStringList& arguments, const QString& workingFolder) {
  QStringList files;
  for (const QString& operand : launchOperands(arguments)) {
    const QUrl asUrl(operand);
    // Only a "file:" URL is decoded: "%20" becomes a space there but stays as typed in a plain
    // path.
    const QString path = asUrl.isLocalFile() ? asUrl.toLocalFile() : operand;
    if (path.isEmpty()) continue;
    // An absolute path ignores workingFolder; a relative "../c.txt" under "/a/b" gives "/a/c.txt"
    // if that file exists.
    const QFileInfo info(QDir(workingFolder), path);
    if (info.isFile()) files << QDir::cleanPath(info.absoluteFilePath());
  }
  return files;
}

} // namespace yorb::core
