/*
 * Turns feed XML into release records and decides which of them is newer than the running program.
 * The reader walks the XML once and collects the items that have a version. Comparison splits each
 * version text into runs of digits and runs of other characters and settles on the first pair that
 * differs; the release checks build on that and use the build number to break a tie. Nothing is
 * kept between calls.
 */
#include "core/appcast/AppcastReader.h"

#include "core/text/TextTrim.h"

#include <QXmlStreamReader>

#include <vector>

namespace yorb::core {

namespace {

// The text is a view into the version string it was cut from, so that string must outlive the
// part.
struct VersionPart {
  bool numeric = false;
  QStringView text;
};

bool isSeparator(QChar c) {
  return c == u'.' || c == u'-' || c == u'_' || c == u'+' || c.isSpace();
}

// Cuts at separators and wherever digits meet other characters: "1.0b12" gives 1, 0, b, 12.
// Repeated separators leave no empty parts, so "1..0" equals "1.0", and an empty text has no
// parts.
std::vector<VersionPart> versionParts(QStringView text) {
  std::vector<VersionPart> parts;
  qsizetype i = 0;
  while (i < text.size()) {
    if (isSeparator(text[i])) {
      ++i;
      continue;
    }
    const bool numeric = text[i].isDigit();
    const qsizetype start = i;
    while (i < text.size() && !isSeparator(text[i]) && text[i].isDigit() == numeric)
      ++i;
    parts.push_back({numeric, text.mid(start, i - start)});
  }
  return parts;
}

int sign(qsizetype v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Digit runs of any length, without converting them (a 40-digit build number must not overflow).
int compareNumbers(QStringView a, QStringView b) {
  // Leading zeros go but the last digit stays, so "000" becomes "0". After that the longer run is
  // the larger number: "007" against "12" is one digit against two, giving -1. Runs of equal
  // length order as text.
  while (a.size() > 1 && a.front() == u'0')
    a = a.mid(1);
  while (b.size() > 1 && b.front() == u'0')
    b = b.mid(1);
  if (a.size() != b.size()) return sign(a.size() - b.size());
  return sign(a.compare(b));
}

int compareParts(const VersionPart& a, const VersionPart& b) {
  if (a.numeric && b.numeric) return compareNumbers(a.text, b.text);
  // At the same position a number beats a word, so 1.0.1 is newer than 1.0.beta.
  if (a.numeric != b.numeric) return a.numeric ? 1 : -1;
  return sign(a.text.compare(b.text, Qt::CaseInsensitive));
}

// The value of an attribute by its local name, whatever namespace prefix it carries.
QString attribute(const QXmlStreamAttributes& attributes, QLatin1String name) {
  for (const QXmlStreamAttribute& a : attributes)
    if (a.name() == name) return text::trimmed(a.value().toString());
  return QString();
}

void readEnclosure(const QXmlStreamAttributes& attributes, AppcastItem& item) {
  item.downloadUrl = attribute(attributes, QLatin1String("url"));
  if (item.version.isEmpty()) item.version = attribute(attributes, QLatin1String("version"));
  if (item.shortVersion.isEmpty())
    item.shortVersion = attribute(attributes, QLatin1String("shortVersionString"));
}

// Reads one <item>; the reader stands on its start element and ends on its end element.
void readItem(QXmlStreamReader& reader, AppcastItem& item) {
  while (reader.readNextStartElement()) {
    const QStringView name = reader.name();
    if (name == QLatin1String("enclosure")) {
      readEnclosure(reader.attributes(), item);
      // Moves on to the enclosure's end tag. Without this the next readNextStartElement() would
      // meet that tag, return false and end the loop before the item's remaining elements.
      reader.skipCurrentElement();
      continue;
    }
    QString* field = nullptr;
    if (name == QLatin1String("title"))
      field = &item.title;
    else if (name == QLatin1String("link"))
      field = &item.link;
    else if (name == QLatin1String("version"))
      field = &item.version;
    else if (name == QLatin1String("shortVersionString"))
      field = &item.shortVersion;
    else if (name == QLatin1String("releaseNotesLink"))
      field = &item.releaseNotesLink;
    if (!field) {
      reader.skipCurrentElement();
      continue;
    }
    const QString value =
        text::trimmed(reader.readElementText(QXmlStreamReader::IncludeChildElements));
    // The item's own element wins over the enclosure's attribute read before it.
    if (!value.isEmpty()) *field = value;
  }
}

} // namespace

Outcome<QList<AppcastItem>> readAppcast(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  QList<AppcastItem> items;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement() && reader.name() == QLatin1String("item")) {
      AppcastItem item;
      readItem(reader, item);
      if (!item.displayVersion().isEmpty()) items.append(std::move(item));
    }
  }
  // atEnd() also turns true on an error, so the two endings are told apart here; items read before
  // the error are dropped.
  if (reader.hasError()) {
    return Outcome<QList<AppcastItem>>::failure(
        QStringLiteral("appcast is not well-formed (line %1): %2")
            .arg(reader.lineNumber())
            .arg(reader.errorString()));
  }
  return Outcome<QList<AppcastItem>>::success(std::move(items));
}

int compareVersions(const QString& a, const QString& b) {
  const std::vector<VersionPart> left = versionParts(a);
  const std::vector<VersionPart> right = versionParts(b);
  const size_t common = std::min(left.size(), right.size());
  for (size_t i = 0; i < common; ++i)
    if (const int c = compareParts(left[i], right[i]); c != 0) return c;
  if (left.size() == right.size()) return 0;
  // The longer one's next part decides: a number makes it newer, a word (a pre-release) older.
  if (left.size() > right.size()) return left[common].numeric ? 1 : -1;
  return right[common].numeric ? -1 : 1;
}

namespace {

int compareReleases(const AppcastItem& item, const QString& version, const QString& build) {
  if (const int c = compareVersions(item.displayVersion(), version); c != 0) return c;
  // An item without a short version has already had its build compared as the display version.
  // Otherwise the build decides: 1.2 (45) against a running 1.2 (44) gives 1.
  if (item.shortVersion.isEmpty() || item.version.isEmpty() || build.isEmpty()) return 0;
  return compareVersions(item.version, build);
}

} // namespace

bool isNewerRelease(const AppcastItem& item, const QString& runningVersion,
                    const QString& runningBuild) {
  return compareReleases(item, runningVersion, runningBuild) > 0;
}

qsizetype newestReleaseIndex(const QList<AppcastItem>& items, const QString& runningVersion,
                             const QString& runningBuild) {
  qsizetype best = -1;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (!isNewerRelease(items[i], runningVersion, runningBuild)) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const AppcastItem& current = items[best];
    // The best item so far stands in for the running release. Its version counts as a build only
    // beside a short version, because displayVersion() returns it otherwise.
    const QString build = current.shortVersion.isEmpty() ? QString() : current.version;
    // The strict comparison keeps the earlier of two equal items.
    if (compareReleases(items[i], current.displayVersion(), build) > 0) best = i;
  }
  return best;
}

} // namespace yorb::core
