#include "richtext/ChatMarkdownSyntaxes.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/ChatMathLines.h"
#include "richtext/MarkdownBlockParser.h"
#include "richtext/MarkdownPipeTable.h"
#include "richtext/MarkdownText.h"

#include <array>

namespace yorb::richtext {

using text::EcmaRegex;

namespace {

// ECMAScript's "\s": white space and line terminators.
bool isPatternSpace(char16_t c) {
  return c != 0x85 && text::isTrimSpace(c);
}
bool isLineTerminator(char16_t c) {
  return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// A search from a position, through the subject's remembered searches when there are any.
template <class Search>
qsizetype findFrom(MarkdownInlineSearches* searches, QStringView key, qsizetype from,
                   const Search& search) {
  return searches ? searches->find(key, from, search) : search(from);
}

QStringView mediaName(bool video) {
  return video ? QStringView(u"video") : QStringView(u"audio");
}

// `s` is `lowerName` in any letter case; ASCII letters compared directly, as this is asked at
// every "<" of a text.
bool sameNameFolded(QStringView s, QStringView lowerName) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c >= 0x80) return s.compare(lowerName, Qt::CaseInsensitive) == 0;
    if ((c >= u'A' && c <= u'Z' ? c + 0x20 : c) != lowerName[i].unicode()) return false;
  }
  return true;
}

// "<audio" or "<video" in any letter case at `pos`, then a word boundary.
bool mediaNameAt(QStringView s, qsizetype pos, bool video) {
  if (pos + 6 > s.size() || s[pos] != u'<' ||
      !sameNameFolded(s.sliced(pos + 1, 5), mediaName(video)))
    return false;
  if (pos + 6 == s.size()) return true;
  const char16_t c = s[pos + 6].unicode();
  return !(mdtext::isAsciiAlnum(c) || c == u'_');
}

// The first "</audio" + white space + ">" (or the video one) at or after `from`, or -1. Found
// through its "<", which nothing else folds to, as a case-insensitive search of the whole needle
// would find it, but without folding every character of a long text.
qsizetype closingTagFrom(QStringView s, qsizetype from, bool video) {
  for (qsizetype at = s.indexOf(u'<', from); at >= 0 && at + 7 <= s.size();
       at = s.indexOf(u'<', at + 1)) {
    if (s[at + 1] != u'/' || s.sliced(at + 2, 5).compare(mediaName(video), Qt::CaseInsensitive))
      continue;
    qsizetype j = at + 7;
    while (j < s.size() && isPatternSpace(s[j].unicode()))
      ++j;
    if (j < s.size() && s[j] == u'>') return at;
  }
  return -1;
}

qsizetype closingTagEnd(QStringView s, qsizetype at) {
  qsizetype j = at + 7;
  while (s[j] != u'>')
    ++j;
  return j + 1;
}

// A line holding a closing tag, or a tag that closes itself ("<video ... />").
bool endsMediaBlock(QStringView line, bool video) {
  if (closingTagFrom(line, 0, video) >= 0) return true;
  qsizetype open = -1; // the first opening name since the last ">"
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line[i] == u'>') {
      if (open >= 0 && i - 1 >= open + 6 && line[i - 1] == u'/') return true;
      open = -1;
    } else if (open < 0 && line[i] == u'<' && mediaNameAt(line, i, video)) {
      open = i;
    }
  }
  return false;
}

struct MediaTag {
  qsizetype length = 0;
  QStringView attributes;
  QStringView inner;
};

// The tag "<video\b([^>]*?)\s*/?>(?:([\s\S]*?)</video\s*>)?" (case-insensitive) matched at
// `pos`, by hand: the tag runs to the first ">", and its inner part to the first closing tag
// after it, when there is one.
std::optional<MediaTag> mediaTagAt(QStringView s, qsizetype pos, bool video,
                                   MarkdownInlineSearches* searches) {
  if (!mediaNameAt(s, pos, video)) return std::nullopt;
  const qsizetype gt = findFrom(searches, u"media: >", pos + 6,
                                [s](qsizetype from) { return s.indexOf(u'>', from); });
  if (gt < 0) return std::nullopt;
  qsizetype attrEnd = gt;
  if (attrEnd > pos + 6 && s[attrEnd - 1] == u'/') --attrEnd;
  while (attrEnd > pos + 6 && isPatternSpace(s[attrEnd - 1].unicode()))
    --attrEnd;
  MediaTag tag{gt + 1 - pos, s.sliced(pos + 6, attrEnd - pos - 6), {}};
  const qsizetype close =
      findFrom(searches, video ? u"media: </video" : u"media: </audio", gt + 1,
               [s, video](qsizetype from) { return closingTagFrom(s, from, video); });
  if (close >= 0) {
    tag.inner = s.sliced(gt + 1, close - gt - 1);
    tag.length = closingTagEnd(s, close) - pos;
  }
  return tag;
}

// Each match of "([A-Za-z][A-Za-z0-9-]*)\s*=\s*(?:"([^"]*)"|'([^']*)')" in turn, by hand, given
// to `visit` as its name and value. A name that forms no attribute is passed over whole, since
// every later start inside it fails alike.
template <class Visit> void forEachMediaTagAttribute(QStringView attributeText, Visit&& visit) {
  const QStringView t = attributeText;
  // The next quote of each kind, remembered: unclosed quotes must not cost a scan each.
  qsizetype quoteFrom[2] = {-1, -1}, quoteAt[2] = {-1, -1};
  auto nextQuote = [&](int kind, qsizetype from) {
    if (quoteFrom[kind] < 0 || from < quoteFrom[kind] ||
        (quoteAt[kind] >= 0 && from > quoteAt[kind])) {
      quoteFrom[kind] = from;
      quoteAt[kind] = t.indexOf(kind == 0 ? u'"' : u'\'', from);
    }
    return quoteAt[kind];
  };
  qsizetype i = 0;
  while (i < t.size()) {
    if (!mdtext::isAsciiAlpha(t[i].unicode())) {
      ++i;
      continue;
    }
    qsizetype nameEnd = i + 1;
    while (nameEnd < t.size() && (mdtext::isAsciiAlnum(t[nameEnd].unicode()) || t[nameEnd] == u'-'))
      ++nameEnd;
    qsizetype k = nameEnd;
    while (k < t.size() && isPatternSpace(t[k].unicode()))
      ++k;
    if (k < t.size() && t[k] == u'=') {
      ++k;
      while (k < t.size() && isPatternSpace(t[k].unicode()))
        ++k;
      if (k < t.size() && (t[k] == u'"' || t[k] == u'\'')) {
        const qsizetype close = nextQuote(t[k] == u'"' ? 0 : 1, k + 1);
        if (close >= 0) {
          visit(t.sliced(i, nameEnd - i), t.sliced(k + 1, close - k - 1));
          i = close + 1;
          continue;
        }
      }
    }
    i = nameEnd;
  }
}

// The value of the last of `names` attributes (ASCII names, lower-case) in `attributeText`, as
// parseMediaTagAttributes would give them, without building the list: a tag is read for a few
// names only.
template <std::size_t N>
std::array<QString, N> mediaAttributeValues(QStringView attributeText,
                                            const std::array<QStringView, N>& names) {
  std::array<QString, N> values;
  forEachMediaTagAttribute(attributeText, [&](QStringView name, QStringView value) {
    for (std::size_t i = 0; i < N; ++i)
      if (name.compare(names[i], Qt::CaseInsensitive) == 0) values[i] = value.toString();
  });
  return values;
}

// The first "<source ...>" tag of `inner` (case-insensitive), its attribute text.
std::optional<QStringView> sourceTagAttributes(QStringView inner) {
  for (qsizetype at = inner.indexOf(u"<source", 0, Qt::CaseInsensitive); at >= 0;
       at = inner.indexOf(u"<source", at + 1, Qt::CaseInsensitive)) {
    const qsizetype after = at + 7;
    if (after < inner.size() &&
        (mdtext::isAsciiAlnum(inner[after].unicode()) || inner[after] == u'_'))
      continue;
    const qsizetype gt = inner.indexOf(u'>', after);
    if (gt < 0) return std::nullopt;
    return inner.sliced(after, gt - after);
  }
  return std::nullopt;
}

MarkdownElement mediaElement(bool video, QStringView attributeText, QStringView inner) {
  const std::array<QStringView, 3> names{u"src", video ? QStringView(u"width") : u"title",
                                         video ? QStringView(u"poster") : u""};
  std::array<QString, 3> values = mediaAttributeValues(attributeText, names);
  QString& src = values[0];
  if (src.isEmpty())
    if (const std::optional<QStringView> source = sourceTagAttributes(inner))
      src = mediaAttributeValues<1>(*source, {u"src"})[0];
  MarkdownElement::Attributes out;
  auto add = [&out](const QString& name, QString& value) {
    if (!value.isEmpty()) out.emplace_back(name, std::move(value));
  };
  add(QStringLiteral("src"), src);
  if (video) {
    add(QStringLiteral("width"), values[1]);
    add(QStringLiteral("poster"), values[2]);
  } else {
    add(QStringLiteral("title"), values[1]);
  }
  return MarkdownElement::element(
      video ? QStringLiteral("chat-video") : QStringLiteral("chat-audio"), {}, std::move(out));
}

// "^\s*<audio\b" (or the video one), case-insensitive.
bool mediaCanParse(bool video, const MarkdownBlockCursor& cursor) {
  const QStringView line = cursor.current();
  qsizetype i = 0;
  while (i < line.size() && isPatternSpace(line[i].unicode()))
    ++i;
  return mediaNameAt(line, i, video);
}

std::optional<MarkdownElement> mediaParse(bool video, MarkdownBlockCursor& cursor) {
  QString collected;
  while (!cursor.isDone()) {
    const QStringView line = cursor.current();
    if (text::isBlank(line) && !collected.isEmpty()) break;
    collected += line;
    collected += u'\n';
    cursor.advance();
    if (endsMediaBlock(line, video)) break;
  }
  // The first opening name decides: when no ">" follows it, none follows a later one either.
  qsizetype at = 0;
  while ((at = collected.indexOf(u'<', at)) >= 0 && !mediaNameAt(collected, at, video))
    ++at;
  const std::optional<MediaTag> tag =
      at >= 0 ? mediaTagAt(collected, at, video, nullptr) : std::nullopt;
  if (!tag) {
    return MarkdownElement::element(
        QStringLiteral("p"), {MarkdownElement::text(text::trimmedView(collected).toString())});
  }
  return mediaElement(video, tag->attributes, tag->inner);
}

qsizetype mediaInlineMatch(bool video, QStringView subject, qsizetype pos,
                           MarkdownInlineSearches& searches, MarkdownElement::Children& out) {
  const std::optional<MediaTag> tag = mediaTagAt(subject, pos, video, &searches);
  if (!tag) return 0;
  out.push_back(mediaElement(video, tag->attributes, tag->inner));
  return tag->length;
}

MarkdownElement latexElement(bool display, const QString& tex) {
  return MarkdownElement::wrapping(
      display ? QStringLiteral("latex-block") : QStringLiteral("latex-inline"),
      MarkdownElement::text(tex), MarkdownElement::oneAttribute(QStringLiteral("tex"), tex));
}

QString trimmedEnd(QStringView s) {
  return text::trimEndView(s).toString();
}

// Which form of display math starts on the current line, or 0: 1 "$$...$$" and 2 "\[...\]" on
// one line, 3 "$$" and text up to a later line ending in "$$", 4 a bare "$$" up to another, 5 a
// bare "\[" up to a bare "\]".
int displayMathCase(const MarkdownBlockCursor& cursor) {
  using namespace mathlines;
  const QStringView line = cursor.current();
  if (!opensDisplayMath(line)) return 0;
  if (oneLineDisplayMath(line, false)) return 1;
  if (oneLineDisplayMath(line, true)) return 2;
  const auto later = [&cursor](QStringView key, bool (*test)(QStringView)) {
    return cursor.firstLaterLine(key, test).has_value();
  };
  if (openingWithText(line) &&
      later(u"math: text $$", [](QStringView l) { return closingWithText(l).has_value(); }))
    return 3;
  if (isBareMarker(line, u"$$") &&
      later(u"math: bare $$", [](QStringView l) { return isBareMarker(l, u"$$"); }))
    return 4;
  if (isBareMarker(line, u"\\[") &&
      later(u"math: bare \\]", [](QStringView l) { return isBareMarker(l, u"\\]"); }))
    return 5;
  return 0;
}

// The closing text of each of latexBlockEnvironments(), "\end{name}", in the same order.
const QStringList& latexEnvironmentEnds() {
  static const QStringList ends = [] {
    QStringList out;
    for (const QString& name : latexBlockEnvironments())
      out << QStringLiteral("\\end{") + name + u'}';
    return out;
  }();
  return ends;
}

// The environment the line opens when it is one of latexBlockEnvironments(): its closing text
// and what follows the opening on the line.
struct OpenedEnvironment {
  const QString* end = nullptr;
  QStringView rest;
};

std::optional<OpenedEnvironment> openedEnvironment(QStringView line) {
  const std::optional<mathlines::EnvironmentOpening> opening = mathlines::environmentOpening(line);
  if (!opening) return std::nullopt;
  // Lengths first: this is asked on every line that opens an environment.
  const QStringList& names = latexBlockEnvironments();
  for (qsizetype i = 0; i < names.size(); ++i)
    if (names[i].size() == opening->name.size() && names[i] == opening->name)
      return OpenedEnvironment{&latexEnvironmentEnds()[i], opening->rest};
  return std::nullopt;
}

} // namespace

const QStringList& latexBlockEnvironments() {
  static const QStringList names{
      QStringLiteral("equation"),   QStringLiteral("equation*"), QStringLiteral("align"),
      QStringLiteral("align*"),     QStringLiteral("aligned"),   QStringLiteral("gather"),
      QStringLiteral("gather*"),    QStringLiteral("multline"),  QStringLiteral("multline*"),
      QStringLiteral("flalign"),    QStringLiteral("flalign*"),  QStringLiteral("alignat"),
      QStringLiteral("alignat*"),   QStringLiteral("split"),     QStringLiteral("cases"),
      QStringLiteral("matrix"),     QStringLiteral("pmatrix"),   QStringLiteral("bmatrix"),
      QStringLiteral("Bmatrix"),    QStringLiteral("vmatrix"),   QStringLiteral("Vmatrix"),
      QStringLiteral("smallmatrix")};
  return names;
}

std::vector<std::pair<QString, QString>> parseMediaTagAttributes(QStringView attributeText) {
  std::vector<std::pair<QString, QString>> out;
  forEachMediaTagAttribute(attributeText, [&out](QStringView nameView, QStringView valueView) {
    const QString name = nameView.toString().toLower();
    const QString value = valueView.toString();
    bool replaced = false;
    for (auto& [key, old] : out) {
      if (key == name) {
        old = value;
        replaced = true;
      }
    }
    if (!replaced) out.emplace_back(name, value);
  });
  return out;
}

bool ChatAudioBlockSyntax::canParse(const MarkdownBlockCursor& c) const {
  return mediaCanParse(false, c);
}
std::optional<MarkdownElement> ChatAudioBlockSyntax::parse(MarkdownBlockCursor& c) const {
  return mediaParse(false, c);
}
bool ChatVideoBlockSyntax::canParse(const MarkdownBlockCursor& c) const {
  return mediaCanParse(true, c);
}
std::optional<MarkdownElement> ChatVideoBlockSyntax::parse(MarkdownBlockCursor& c) const {
  return mediaParse(true, c);
}

bool ChatDisplayMathSyntax::canParse(const MarkdownBlockCursor& cursor) const {
  return displayMathCase(cursor) != 0;
}

std::optional<MarkdownElement> ChatDisplayMathSyntax::parse(MarkdownBlockCursor& cursor) const {
  const int form = displayMathCase(cursor);
  const QStringView line = cursor.current();
  if (form == 1 || form == 2) {
    const QString tex = text::trimmed(*mathlines::oneLineDisplayMath(line, form == 2));
    cursor.advance();
    return latexElement(true, tex);
  }
  QString tex;
  auto append = [&tex](QStringView piece) {
    if (!tex.isEmpty()) tex += u'\n';
    tex += piece;
  };
  if (form == 3) {
    tex = trimmedEnd(*mathlines::openingWithText(line));
    cursor.advance();
    while (!cursor.isDone()) {
      const QStringView next = cursor.current();
      if (const std::optional<QStringView> close = mathlines::closingWithText(next)) {
        append(trimmedEnd(*close));
        cursor.advance();
        break;
      }
      append(next);
      cursor.advance();
    }
  } else if (form == 4 || form == 5) {
    const QStringView closing = form == 4 ? QStringView(u"$$") : QStringView(u"\\]");
    cursor.advance();
    QStringList lines;
    while (!cursor.isDone()) {
      const QStringView next = cursor.current();
      cursor.advance();
      if (mathlines::isBareMarker(next, closing)) break;
      lines.push_back(next.toString());
    }
    tex = lines.join(u'\n');
  } else {
    cursor.advance();
  }
  tex = text::trimmed(tex);
  if (tex.isEmpty()) return std::nullopt;
  return latexElement(true, tex);
}

bool ChatLatexEnvironmentSyntax::canParse(const MarkdownBlockCursor& cursor) const {
  const std::optional<OpenedEnvironment> opened = openedEnvironment(cursor.current());
  if (!opened) return false;
  const QString& end = *opened->end;
  if (opened->rest.contains(end)) return true;
  return cursor.firstLaterLine(end, [&end](QStringView line) { return line.contains(end); })
      .has_value();
}

std::optional<MarkdownElement>
ChatLatexEnvironmentSyntax::parse(MarkdownBlockCursor& cursor) const {
  const QString first = cursor.current().toString();
  const OpenedEnvironment opened = *openedEnvironment(first);
  const QString& end = *opened.end;
  cursor.advance();
  if (opened.rest.contains(end)) return latexElement(true, text::trimmed(first));
  QStringList lines{first};
  while (!cursor.isDone()) {
    const QString next = cursor.current().toString();
    cursor.advance();
    lines.push_back(next);
    if (next.contains(end)) break;
  }
  return latexElement(true, text::trimmed(lines.join(u'\n')));
}

bool ChatIndentedTableSyntax::canParse(const MarkdownBlockCursor& cursor) const {
  static const EcmaRegex head(uR"(^ {4,}.*\|.*$)");
  static const EcmaRegex delimiter(
      uR"(^ {4,}\|?([ \t]*:?\-+:?[ \t]*\|[ \t]*)+([ \t]|[ \t]*:?\-+:?[ \t]*)?$)");
  const QStringView line = cursor.current();
  const auto indented = [line] {
    for (qsizetype i = 0; i < 4; ++i)
      if (i >= line.size() || line[i] != u' ') return false;
    return true;
  };
  if (!indented() || !line.contains(u'|') || !head.test(line)) return false;
  const std::optional<QStringView> next = cursor.peek(1);
  if (!next || !delimiter.test(*next)) return false;
  // Header and delimiter must agree on the cells, or the lines make no table at all.
  return MarkdownPipeTable::cells(line).size() == MarkdownPipeTable::cells(*next).size();
}

std::optional<MarkdownElement> ChatIndentedTableSyntax::parse(MarkdownBlockCursor& cursor) const {
  const QString header = cursor.current().toString();
  cursor.advance();
  const QString delimiter = cursor.current().toString();
  cursor.advance();
  std::vector<QString> rows;
  while (!cursor.isDone()) {
    const QStringView line = cursor.current();
    if (mdtext::isBlankLine(line) || !line.contains(u'|')) break;
    rows.push_back(line.toString());
    cursor.advance();
  }
  const std::vector<QStringView> views(rows.begin(), rows.end());
  return MarkdownPipeTable::build(header, delimiter, views);
}

qsizetype ChatInlineMathSyntax::match(QStringView subject, qsizetype pos,
                                      MarkdownInlineSearches& searches,
                                      MarkdownElement::Children& out) const {
  // "\\\[(.+?)\\\]|\\\((.+?)\\\)|\$\$([^\$]+?)\$\$|\$([^\s\$][^\$]*?[^\s\$])\$(?![0-9\$])|
  // \$([^\s\$])\$(?![0-9\$])", every form by hand: a dollar form never reads past the next "$".
  const char16_t c = subject[pos].unicode();
  if (c == u'\\') {
    // "\[...\]" and "\(...\)" by hand: the closer is the first one after at least one character,
    // on the same line.
    if (pos + 1 >= subject.size() || (subject[pos + 1] != u'[' && subject[pos + 1] != u'('))
      return 0;
    const bool display = subject[pos + 1] == u'[';
    const QStringView closer = display ? QStringView(u"\\]") : QStringView(u"\\)");
    const qsizetype close =
        searches.find(display ? u"math: \\]" : u"math: \\)", pos + 3,
                      [subject, closer](qsizetype from) { return subject.indexOf(closer, from); });
    if (close < 0) return 0;
    const qsizetype lineEnd = searches.find(u"line end", pos + 2, [subject](qsizetype from) {
      for (qsizetype i = from; i < subject.size(); ++i)
        if (isLineTerminator(subject[i].unicode())) return i;
      return qsizetype(-1);
    });
    if (lineEnd >= 0 && lineEnd < close) return 0;
    out.push_back(latexElement(display, text::trimmed(subject.sliced(pos + 2, close - pos - 2))));
    return close + 2 - pos;
  }
  if (c != u'$') return 0;
  // Every dollar form needs a later "$"; the first one closes it.
  const qsizetype close = searches.find(
      u"math: $", pos + 2, [subject](qsizetype from) { return subject.indexOf(u'$', from); });
  if (close < 0) return 0;
  if (subject[pos + 1] == u'$') {
    // "$$...$$": at least one character, and the closing "$" doubled.
    if (close == pos + 2 || close + 1 >= subject.size() || subject[close + 1] != u'$') return 0;
    out.push_back(latexElement(true, text::trimmed(subject.sliced(pos + 2, close - pos - 2))));
    return close + 2 - pos;
  }
  // "$x$" and "$x...y$": no white space next to the dollars, and no digit or "$" right after.
  const qsizetype from = pos + 1;
  if (isPatternSpace(subject[from].unicode()) || isPatternSpace(subject[close - 1].unicode()))
    return 0;
  if (close + 1 < subject.size()) {
    const char16_t after = subject[close + 1].unicode();
    if ((after >= u'0' && after <= u'9') || after == u'$') return 0;
  }
  out.push_back(latexElement(false, text::trimmed(subject.sliced(from, close - from))));
  return close + 1 - pos;
}

qsizetype ChatAudioInlineSyntax::match(QStringView subject, qsizetype pos,
                                       MarkdownInlineSearches& searches,
                                       MarkdownElement::Children& out) const {
  return mediaInlineMatch(false, subject, pos, searches, out);
}

qsizetype ChatVideoInlineSyntax::match(QStringView subject, qsizetype pos,
                                       MarkdownInlineSearches& searches,
                                       MarkdownElement::Children& out) const {
  return mediaInlineMatch(true, subject, pos, searches, out);
}

// "\*\*("[^"\n\r\u2028\u2029]+"|'[^'\n\r\u2028\u2029]+'|“[^”\n\r\u2028\u2029]+”|‘[^’\n\r\u2028\u2029]+’)
// \*\*(?=\S)" by hand: the quotation ends at the first closing mark, which must come before the
// end of the line and after at least one character.
qsizetype ChatQuotedStrongSyntax::match(QStringView subject, qsizetype pos,
                                        MarkdownInlineSearches& searches,
                                        MarkdownElement::Children& out) const {
  if (pos + 2 >= subject.size() || subject[pos + 1] != u'*') return 0;
  const char16_t quote = subject[pos + 2].unicode();
  char16_t closing = 0;
  QStringView key;
  switch (quote) {
  case u'"':
    closing = quote;
    key = u"strong: \"";
    break;
  case u'\'':
    closing = quote;
    key = u"strong: '";
    break;
  case u'\u201C':
    closing = u'\u201D';
    key = u"strong: \u201D";
    break;
  case u'\u2018':
    closing = u'\u2019';
    key = u"strong: \u2019";
    break;
  default:
    return 0;
  }
  const qsizetype close = searches.find(key, pos + 3, [subject, closing](qsizetype from) {
    return subject.indexOf(QChar(closing), from);
  });
  if (close <= pos + 3) return 0;
  const qsizetype lineEnd = searches.find(u"line end", pos + 3, [subject](qsizetype from) {
    for (qsizetype i = from; i < subject.size(); ++i)
      if (isLineTerminator(subject[i].unicode())) return i;
    return qsizetype(-1);
  });
  if (lineEnd >= 0 && lineEnd < close) return 0;
  if (close + 3 >= subject.size() || subject[close + 1] != u'*' || subject[close + 2] != u'*' ||
      isPatternSpace(subject[close + 3].unicode()))
    return 0;
  out.push_back(MarkdownElement::wrapping(
      QStringLiteral("strong"),
      MarkdownElement::text(subject.sliced(pos + 2, close - pos - 1).toString())));
  return close + 3 - pos;
}

} // namespace yorb::richtext
