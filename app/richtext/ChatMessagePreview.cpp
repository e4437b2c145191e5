/*
 * Reduces a chat message to a single line of plain text. cached looks it up by locale, form and
 * text, and calls build on a miss. build settles blank texts, open-session links and cards first,
 * then cuts, normalises and strips the rest through a chain of patterns whose order matters,
 * because several count on what earlier ones removed or left. The cache is shared by the whole
 * process and does no locking of its own, so uses of it must not overlap.
 */
#include "richtext/ChatMessagePreview.h"

#include "core/i18n/AppLocale.h"
#include "core/i18n/BuiltInText.h"
#include "core/i18n/Translations.h"
#include "core/text/CodePoints.h"
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "records/ChatMarkdownPatterns.h"
#include "records/cards/CardLinkUri.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardLink.h"
#include "richtext/ChatMarkdownNormalizer.h"
#include "richtext/ChatReplyText.h"

#include <QHash>

#include <list>

namespace yorb::richtext {

namespace {

using text::EcmaRegex;
using Match = QRegularExpressionMatch;

constexpr qsizetype cacheCapacity = 512;
constexpr qsizetype maxPreviewSource = 4000;

struct Patterns {
  EcmaRegex fencedBlock{u"```([^\\n`]*)\\n?([\\s\\S]*?)```", EcmaRegex::multiline};
  // The alternative text is looked for anywhere in the tag; a pattern that only tries it right
  // after "<img" never finds it behind a blank.
  EcmaRegex htmlImage{u"<img\\b(?:[^>]*?\\salt\\s*=\\s*[\"']?([^\"'>]*)[\"']?)?[^>]*>",
                      EcmaRegex::ignoreCase};
  EcmaRegex markdownImage{u"!\\[([^\\]]*)\\]\\([^)]+\\)"};
  EcmaRegex markdownLink{u"\\[([^\\]]+)\\]\\([^)]+\\)"};
  EcmaRegex autolink{u"<((?:https?|mailto):[^>\\s]+)>", EcmaRegex::ignoreCase};
  EcmaRegex tableSeparator{u"^\\s*\\|?(?:\\s*:?-{3,}:?\\s*\\|)+\\s*:?-{3,}:?\\s*\\|?\\s*$",
                           EcmaRegex::multiline};
  EcmaRegex heading{u"^\\s{0,3}#{1,6}\\s+", EcmaRegex::multiline};
  EcmaRegex quote{u"^\\s*>\\s?", EcmaRegex::multiline};
  EcmaRegex task{u"^\\s*[-+*]\\s+\\[[ xX]\\]\\s+", EcmaRegex::multiline};
  EcmaRegex list{u"^\\s*(?:[-+*]|\\d+\\.)\\s+", EcmaRegex::multiline};
  EcmaRegex inlineCode{u"`([^`]+)`"};
  EcmaRegex snippetEmphasis{u"(\\*\\*|__|~~|\\*|_)"};
  EcmaRegex titleEmphasis{u"(\\*\\*|~~)"};
  EcmaRegex htmlTag{u"<[^>]+>"};
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

QString translatedOr(QStringView key, const char16_t* fallback) {
  return i18n::has(key) ? i18n::tr(key) : QString::fromUtf16(fallback);
}

QString imagePlaceholder() {
  return translatedOr(YORB_TR_KEY("chat_preview_image"), u"[image]");
}
QString codePlaceholder() {
  return translatedOr(YORB_TR_KEY("chat_preview_code"), u"[code]");
}
QString diagramPlaceholder() {
  return translatedOr(YORB_TR_KEY("chat_preview_diagram"), u"[diagram]");
}

// The blanks keep a replacement from fusing with the words around it; collapseWhitespace later
// removes the surplus ones.
QString padded(const QString& text) {
  return u' ' + text + u' ';
}

// An image without alt text arrives as an empty capture and gets the placeholder, as do bare words
// such as "IMG". Other text keeps its case.
QString imageAltText(const QString& captured) {
  const QString alt = text::trimmed(captured);
  const QString lower = alt.toLower();
  if (alt.isEmpty() || lower == u"image" || lower == u"img" || lower == u"photo")
    return imagePlaceholder();
  return alt;
}

bool isPlainTextLanguage(const QString& language) {
  return language.isEmpty() || language == u"markdown" || language == u"md" ||
         language == u"text" || language == u"plain" || language == u"plaintext";
}

// The order decides: a mermaid block shows its placeholder even when empty, other empty blocks
// vanish, JSON holding a reply gives that reply, and only then does length matter.
QString fencedBlockText(const Match& m) {
  const QString language = ChatMarkdownNormalizer::fenceLanguage(m.capturedView(1));
  const QString body = collapseWhitespace(m.capturedView(2));
  if (language == u"mermaid") return padded(diagramPlaceholder());
  if (body.isEmpty()) return {};
  if (jsonLookingPattern().test(body))
    if (const QString unwrapped = unwrapJsonReplyText(body); unwrapped != body)
      return padded(unwrapped);
  // Prose is kept at whatever length, code only up to 48 code points: 48 are shown, 49 become the
  // placeholder.
  if (isPlainTextLanguage(language) || text::codePointCount(body) <= 48) return padded(body);
  return padded(codePlaceholder());
}

// One inner pipe is not enough, so "a | b" stays as prose while "a | b | c" and "| a" lose their
// pipes.
bool isTableLikeLine(QStringView line) {
  const QStringView t = text::trimmedView(line);
  if (t.isEmpty() || !t.contains(u'|')) return false;
  return t.startsWith(u'|') || t.endsWith(u'|') || t.count(u'|') >= 2 ||
         patterns().tableSeparator.test(t);
}

QString flattenTables(const QString& text) {
  // Separator rows go first; once their pipes were blanks, the dashes would stay behind as words.
  const QString withoutSeparators = patterns().tableSeparator.replace(text, u"");
  QStringList lines = withoutSeparators.split(u'\n');
  for (QString& line : lines)
    if (isTableLikeLine(line)) line.replace(u'|', u' ');
  return lines.join(u'\n');
}

// "C:\work\app\" gives "app"; a path of slashes alone has no parts and comes back unchanged.
QString lastPathComponent(const QString& directory) {
  QString path = directory;
  path.replace(u'\\', u'/');
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  return parts.isEmpty() ? directory : parts.constLast();
}

QString openSessionLinkPreview(QStringView text) {
  const QString cwd = openSessionCwdFromLink(text);
  return cwd.isEmpty() ? QString() : bindDirectoryMessageText(lastPathComponent(cwd));
}

QString deleteAll(const EcmaRegex& re, const QString& text) {
  return re.replace(text, u"");
}

QString replaceWithGroup(const EcmaRegex& re, const QString& text, bool trim) {
  return re.replace(text, [trim](const Match& m) {
    return trim ? text::trimmed(m.capturedView(1)) : m.captured(1);
  });
}

// ECMAScript's \s: the trimmed set without U+0085.
bool isRegexSpace(QChar c) {
  return c.unicode() != 0x85 && text::isTrimSpace(c.unicode());
}

// Least recently used first.
class PreviewCache {
public:
  // splice moves the node to the recently used end without invalidating the iterators in index_.
  // The returned pointer leads into that node and holds only until the entry is evicted.
  const QString* find(const QString& key) {
    const auto it = index_.constFind(key);
    if (it == index_.cend()) return nullptr;
    entries_.splice(entries_.end(), entries_, *it);
    return &entries_.back().second;
  }
  // Expects a key that find has just missed: a repeated one would leave two list nodes for a
  // single index entry, and evicting the older would unindex the newer.
  void insert(const QString& key, const QString& preview) {
    entries_.emplace_back(key, preview);
    index_.insert(key, std::prev(entries_.end()));
    if (index_.size() > cacheCapacity) {
      // The index goes first because the key passed to it is a reference into the node that
      // pop_front destroys.
      index_.remove(entries_.front().first);
      entries_.pop_front();
    }
  }
  qsizetype size() const { return index_.size(); }

private:
  using Entries = std::list<std::pair<QString, QString>>;
  Entries entries_;
  QHash<QString, Entries::iterator> index_;
};

PreviewCache& cache() {
  static PreviewCache c;
  return c;
}

} // namespace

QString collapseWhitespace(QStringView text) {
  QString out;
  out.reserve(text.size());
  bool pendingBlank = false;
  for (const QChar c : text) {
    if (isRegexSpace(c)) {
      // A blank is owed only once a word has been written and added only before the next one, so
      // neither end gets one: " a   b " becomes "a b".
      pendingBlank = !out.isEmpty();
      continue;
    }
    if (pendingBlank) out += u' ';
    pendingBlank = false;
    out += c;
  }
  return out;
}

QString openSessionCwdFromLink(QStringView link) {
  const QStringView t = text::trimmedView(link);
  if (!t.startsWith(u"yorb://")) return {};
  const auto uri = cards::CardLinkUri::split(t);
  if (!uri || uri->scheme != u"yorb" || uri->host != u"open") return {};
  // Slashes are dropped from the path, so "/session" and "/session/" both pass.
  if (text::trimmedView(QString(uri->path).remove(u'/')) != u"session") return {};
  const auto cwd = cards::cardLinkQueryValue(cards::parseCardLinkQuery(uri->query), u"cwd");
  return cwd ? text::trimmed(*cwd) : QString();
}

QString bindDirectoryMessageText(const QString& name) {
  const QString key = YORB_TR_KEY("chat_bind_directory_message");
  if (!i18n::has(key))
    return i18n::builtInText(QStringLiteral(u"绑定目录 ") + name,
                             QStringLiteral("Bound directory: ") + name);
  return i18n::tr(key, {{QStringLiteral("path"), name}});
}

QString ChatMessagePreview::placeholderFor(const QString& text) {
  const Patterns& p = patterns();
  if (p.markdownImage.test(text) || p.htmlImage.test(text)) return imagePlaceholder();
  // Has to come before the plain fence test, which a mermaid block would pass too.
  if (text.contains(u"```mermaid", Qt::CaseInsensitive)) return diagramPlaceholder();
  if (text.contains(u"```")) return codePlaceholder();
  return collapseWhitespace(text);
}

QString ChatMessagePreview::build(const QString& input, Form form) {
  const QString trimmed = text::trimmed(input);
  if (trimmed.isEmpty()) return {};
  if (QString bound = openSessionLinkPreview(trimmed); !bound.isEmpty()) return bound;
  // A card reads as the text its copy gives; its link (ids, escapes, underscores) means nothing
  // to a reader.
  if (const std::optional<QString> card = cards::cardPlainTextFromMessage(trimmed))
    return collapseWhitespace(*card);
  if (cardLinkOnlyPattern().test(trimmed)) return {};
  // Bounds the work of the patterns below on very long texts.
  const QString source =
      trimmed.size() > maxPreviewSource ? trimmed.left(maxPreviewSource) : trimmed;

  const Patterns& p = patterns();
  QString s =
      ChatMarkdownNormalizer::shared().normalize(unwrapJsonReplyText(source)).normalizedText();
  s = p.fencedBlock.replace(s, fencedBlockText);
  s = p.htmlImage.replace(s, [](const Match& m) { return imageAltText(m.captured(1)); });
  // Images go before links, whose pattern would match the "[alt](url)" part and leave the "!"
  // behind.
  s = p.markdownImage.replace(s, [](const Match& m) { return imageAltText(m.captured(1)); });
  s = replaceWithGroup(p.markdownLink, s, true);
  // Autolinks must be opened before the tag pattern below, which would delete the address with its
  // angle brackets.
  s = replaceWithGroup(p.autolink, s, true);
  s = flattenTables(s);
  // These patterns are anchored to line starts, so they run before white space is collapsed. Tasks
  // go before lists: the list pattern would strip "- " from "- [x] Buy milk" and leave "[x]".
  for (const EcmaRegex* marker : {&p.heading, &p.quote, &p.task, &p.list})
    s = deleteAll(*marker, s);
  s = replaceWithGroup(p.inlineCode, s, false);
  s = deleteAll(form == Form::title ? p.titleEmphasis : p.snippetEmphasis, s);
  // A blank instead of nothing keeps "one<br>two" from reading "onetwo".
  s = p.htmlTag.replace(s, u" ");
  s = collapseWhitespace(s);
  return s.isEmpty() ? placeholderFor(source) : s;
}

// Placeholders are translated, so the locale belongs in the key. Null characters part the fields,
// and the text comes last so that its content cannot blur them.
QString ChatMessagePreview::cached(const QString& text, Form form) {
  const auto locale = i18n::currentAppLocale();
  QString key = locale ? locale->code() : QString();
  key += QChar(0);
  key += form == Form::title ? u'T' : u'S';
  key += QChar(0);
  key += text;
  if (const QString* hit = cache().find(key)) return *hit;
  QString preview = build(text, form);
  cache().insert(key, preview);
  return preview;
}

qsizetype ChatMessagePreview::cacheSize() {
  return cache().size();
}

} // namespace yorb::richtext
