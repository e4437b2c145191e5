#include "richtext/ChatMarkdownSyntaxes.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/MarkdownBlockParser.h"
#include "richtext/MarkdownPipeTable.h"
#include "richtext/MarkdownText.h"

namespace yorb::richtext {

using text::EcmaRegex;

namespace {

QRegularExpressionMatch matchAt(const EcmaRegex& re, QStringView s, qsizetype pos) {
  // Inline subjects are valid UTF-16, so the text is not checked again at every try.
  return re.native().match(s, pos, QRegularExpression::NormalMatch,
                           QRegularExpression::AnchorAtOffsetMatchOption |
                               QRegularExpression::DontCheckSubjectStringMatchOption);
}

// A cheap test before the patterns: most lines hold none of the markers.
bool startsAfterSpace(QStringView line, QStringView marker) {
  return text::trimStartView(line).startsWith(marker);
}

struct MediaPatterns {
  EcmaRegex start, close, selfClose, tag, source;
};

const MediaPatterns& mediaPatterns(bool video) {
  static const MediaPatterns audio{
      EcmaRegex(uR"(^\s*<audio\b)", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(</audio\s*>)", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(<audio\b[^>]*/>)", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(<audio\b([^>]*?)\s*/?>(?:([\s\S]*?)</audio\s*>)?)", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(<source\b([^>]*)>)", EcmaRegex::ignoreCase)};
  static const MediaPatterns videoPatterns{
      EcmaRegex(uR"(^\s*<video\b)", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(</video\s*>)", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(<video\b[^>]*/>)", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(<video\b([^>]*?)\s*/?>(?:([\s\S]*?)</video\s*>)?)", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(<source\b([^>]*)>)", EcmaRegex::ignoreCase)};
  return video ? videoPatterns : audio;
}

QString attributeValue(const std::vector<std::pair<QString, QString>>& attrs, QStringView name) {
  for (const auto& [key, value] : attrs)
    if (key == name) return value;
  return {};
}

MarkdownElement mediaElement(bool video, QStringView attributeText, QStringView inner) {
  const auto attrs = parseMediaTagAttributes(attributeText);
  QString src = attributeValue(attrs, u"src");
  if (src.isEmpty()) {
    const QRegularExpressionMatch source = mediaPatterns(video).source.match(inner);
    if (source.hasMatch())
      src = attributeValue(parseMediaTagAttributes(source.capturedView(1)), u"src");
  }
  MarkdownElement::Attributes out;
  auto add = [&out](const QString& name, const QString& value) {
    if (!value.isEmpty()) out.emplace_back(name, value);
  };
  add(QStringLiteral("src"), src);
  if (video) {
    add(QStringLiteral("width"), attributeValue(attrs, u"width"));
    add(QStringLiteral("poster"), attributeValue(attrs, u"poster"));
  } else {
    add(QStringLiteral("title"), attributeValue(attrs, u"title"));
  }
  return MarkdownElement::element(
      video ? QStringLiteral("chat-video") : QStringLiteral("chat-audio"), {}, std::move(out));
}

bool mediaCanParse(bool video, const MarkdownBlockCursor& cursor) {
  const QStringView line = cursor.current();
  return line.contains(u'<') && mediaPatterns(video).start.test(line);
}

std::optional<MarkdownElement> mediaParse(bool video, MarkdownBlockCursor& cursor) {
  const MediaPatterns& p = mediaPatterns(video);
  QString collected;
  while (!cursor.isDone()) {
    const QStringView line = cursor.current();
    if (text::isBlank(line) && !collected.isEmpty()) break;
    collected += line;
    collected += u'\n';
    cursor.advance();
    if (p.close.test(line) || p.selfClose.test(line)) break;
  }
  const QRegularExpressionMatch m = p.tag.match(collected);
  if (!m.hasMatch()) {
    return MarkdownElement::element(
        QStringLiteral("p"),
        {MarkdownElement::text(mdtext::escapedHtml(text::trimmedView(collected)))});
  }
  return mediaElement(video, m.capturedView(1), m.capturedView(2));
}

qsizetype mediaInlineMatch(bool video, QStringView subject, qsizetype pos,
                           MarkdownElement::Children& out) {
  static const EcmaRegex audioTag(uR"(<audio\b([^>]*?)\s*/?>(?:([\s\S]*?)</audio\s*>)?)",
                                  EcmaRegex::ignoreCase);
  static const EcmaRegex videoTag(uR"(<video\b([^>]*?)\s*/?>(?:([\s\S]*?)</video\s*>)?)",
                                  EcmaRegex::ignoreCase);
  if (pos + 6 > subject.size() ||
      subject.sliced(pos + 1, 5).compare(video ? u"video" : u"audio", Qt::CaseInsensitive) != 0)
    return 0;
  const QRegularExpressionMatch m = matchAt(video ? videoTag : audioTag, subject, pos);
  if (!m.hasMatch()) return 0;
  out.push_back(mediaElement(video, m.capturedView(1), m.capturedView(2)));
  return m.capturedLength(0);
}

MarkdownElement latexElement(bool display, const QString& tex) {
  MarkdownElement::Attributes attrs{{QStringLiteral("tex"), tex}};
  return MarkdownElement::element(
      display ? QStringLiteral("latex-block") : QStringLiteral("latex-inline"),
      {MarkdownElement::text(mdtext::escapedHtml(tex))}, std::move(attrs));
}

QString trimmedEnd(QStringView s) {
  return text::trimEndView(s).toString();
}

bool someLaterLine(const MarkdownBlockCursor& cursor, QStringView key, const EcmaRegex& re) {
  return cursor.firstLaterLine(key, [&re](QStringView line) { return re.test(line); }).has_value();
}

struct MathPatterns {
  EcmaRegex line{uR"(^\s*(\$\$|\\\[))"};
  EcmaRegex oneLineDollars{uR"(^\s*\$\$(.+?)\$\$\s*$)"};
  EcmaRegex oneLineBrackets{uR"(^\s*\\\[(.+?)\\\]\s*$)"};
  EcmaRegex openWithText{uR"(^\s*\$\$(.+)$)"};
  EcmaRegex closeWithText{uR"(^(.*)\$\$\s*$)"};
  EcmaRegex bareDollars{uR"(^\s*\$\$\s*$)"};
  EcmaRegex bareOpenBracket{uR"(^\s*\\\[\s*$)"};
  EcmaRegex bareCloseBracket{uR"(^\s*\\\]\s*$)"};
};

const MathPatterns& mathPatterns() {
  static const MathPatterns p;
  return p;
}

// Which form of display math starts on the current line: 1 to 5 as listed in MathPatterns, or 0.
int displayMathCase(const MarkdownBlockCursor& cursor) {
  const QStringView line = cursor.current();
  if (!startsAfterSpace(line, u"$$") && !startsAfterSpace(line, u"\\[")) return 0;
  const MathPatterns& p = mathPatterns();
  if (!p.line.test(line)) return 0;
  if (p.oneLineDollars.test(line)) return 1;
  if (p.oneLineBrackets.test(line)) return 2;
  if (p.openWithText.test(line) && someLaterLine(cursor, u"math: text $$", p.closeWithText))
    return 3;
  if (p.bareDollars.test(line) && someLaterLine(cursor, u"math: bare $$", p.bareDollars)) return 4;
  if (p.bareOpenBracket.test(line) && someLaterLine(cursor, u"math: bare \\]", p.bareCloseBracket))
    return 5;
  return 0;
}

const EcmaRegex& environmentPattern() {
  static const EcmaRegex re(uR"(^\s*\\begin\{([A-Za-z*]+)\}(.*)$)");
  return re;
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
  static const EcmaRegex re(uR"re(([A-Za-z][A-Za-z0-9-]*)\s*=\s*(?:"([^"]*)"|'([^']*)'))re");
  std::vector<std::pair<QString, QString>> out;
  QRegularExpressionMatchIterator it = re.native().globalMatch(attributeText);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString name = m.captured(1).toLower();
    const QString value = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
    bool replaced = false;
    for (auto& [key, old] : out) {
      if (key == name) {
        old = value;
        replaced = true;
      }
    }
    if (!replaced) out.emplace_back(name, value);
  }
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
  const MathPatterns& p = mathPatterns();
  const int form = displayMathCase(cursor);
  const QString line = cursor.current().toString();
  if (form == 1 || form == 2) {
    const QRegularExpressionMatch m =
        (form == 1 ? p.oneLineDollars : p.oneLineBrackets).match(line);
    cursor.advance();
    return latexElement(true, text::trimmed(m.capturedView(1)));
  }
  QString tex;
  auto append = [&tex](QStringView piece) {
    if (!tex.isEmpty()) tex += u'\n';
    tex += piece;
  };
  if (form == 3) {
    tex = trimmedEnd(p.openWithText.match(line).capturedView(1));
    cursor.advance();
    while (!cursor.isDone()) {
      const QStringView next = cursor.current();
      const QRegularExpressionMatch close = p.closeWithText.match(next);
      if (close.hasMatch()) {
        append(trimmedEnd(close.capturedView(1)));
        cursor.advance();
        break;
      }
      append(next);
      cursor.advance();
    }
  } else if (form == 4 || form == 5) {
    const EcmaRegex& closing = form == 4 ? p.bareDollars : p.bareCloseBracket;
    cursor.advance();
    QStringList lines;
    while (!cursor.isDone()) {
      const QStringView next = cursor.current();
      cursor.advance();
      if (closing.test(next)) break;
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
  const QStringView line = cursor.current();
  if (!line.contains(u"\\begin{")) return false;
  const QRegularExpressionMatch m = environmentPattern().match(line);
  if (!m.hasMatch() || !latexBlockEnvironments().contains(m.captured(1))) return false;
  const QString end = QStringLiteral("\\end{") + m.captured(1) + u'}';
  if (m.capturedView(2).contains(end)) return true;
  return cursor.firstLaterLine(end, [&end](QStringView line) { return line.contains(end); })
      .has_value();
}

std::optional<MarkdownElement>
ChatLatexEnvironmentSyntax::parse(MarkdownBlockCursor& cursor) const {
  const QString first = cursor.current().toString();
  const QRegularExpressionMatch m = environmentPattern().match(first);
  const QString end = QStringLiteral("\\end{") + m.captured(1) + u'}';
  cursor.advance();
  if (m.capturedView(2).contains(end)) return latexElement(true, text::trimmed(first));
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
  if (!line.startsWith(u"    ") || !line.contains(u'|') || !head.test(line)) return false;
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
                                      MarkdownElement::Children& out) const {
  static const EcmaRegex re(
      uR"(\\\[(.+?)\\\]|\\\((.+?)\\\)|\$\$([^\$]+?)\$\$|\$([^\s\$][^\$]*?[^\s\$])\$(?![0-9\$])|\$([^\s\$])\$(?![0-9\$]))");
  // Cheap tests first: every form needs "\[", "\(" or a later "$".
  const char16_t c = subject[pos].unicode();
  if (c == u'\\' &&
      (pos + 1 >= subject.size() || (subject[pos + 1] != u'[' && subject[pos + 1] != u'(')))
    return 0;
  if (c == u'$' && subject.indexOf(u'$', pos + 2) < 0) return 0;
  const QRegularExpressionMatch m = matchAt(re, subject, pos);
  if (!m.hasMatch()) return 0;
  for (int group = 1; group <= 5; ++group) {
    if (m.capturedStart(group) < 0) continue;
    const bool display = group == 1 || group == 3;
    out.push_back(latexElement(display, text::trimmed(m.capturedView(group))));
    return m.capturedLength(0);
  }
  return 0;
}

qsizetype ChatAudioInlineSyntax::match(QStringView subject, qsizetype pos,
                                       MarkdownElement::Children& out) const {
  return mediaInlineMatch(false, subject, pos, out);
}

qsizetype ChatVideoInlineSyntax::match(QStringView subject, qsizetype pos,
                                       MarkdownElement::Children& out) const {
  return mediaInlineMatch(true, subject, pos, out);
}

qsizetype ChatQuotedStrongSyntax::match(QStringView subject, qsizetype pos,
                                        MarkdownElement::Children& out) const {
  static const EcmaRegex re(
      uR"(\*\*("[^"\n\r\u2028\u2029]+"|'[^'\n\r\u2028\u2029]+'|“[^”\n\r\u2028\u2029]+”|‘[^’\n\r\u2028\u2029]+’)\*\*(?=\S))");
  if (pos + 2 >= subject.size() || subject[pos + 1] != u'*') return 0;
  const char16_t quote = subject[pos + 2].unicode();
  if (quote != u'"' && quote != u'\'' && quote != u'\u201C' && quote != u'\u2018') return 0;
  const QRegularExpressionMatch m = matchAt(re, subject, pos);
  if (!m.hasMatch()) return 0;
  out.push_back(MarkdownElement::element(
      QStringLiteral("strong"), {MarkdownElement::text(mdtext::escapedHtml(m.capturedView(1)))}));
  return m.capturedLength(0);
}

} // namespace yorb::richtext
