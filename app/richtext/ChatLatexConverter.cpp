/*
 * Rewrites LaTeX as Markdown, one line at a time. convertDocument() first evens out doubled
 * backslashes, then lets mathematics through unconverted, and after that tries the structural
 * forms in a fixed order: comments, preamble, title data, environments, headings and list items. A
 * line none of them takes goes to commandLine() and at last to convertInline(). Open lists, quote
 * depth, the mathematics state and the title data carry over from line to line, so lines must be
 * handled in order. Inline conversion recurses into braced groups by position within one string,
 * using a brace index built once for that string.
 */
#include "richtext/ChatLatexConverter.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/MarkdownLines.h"

#include <QStringList>

#include <array>
#include <vector>

namespace yorb::richtext {

using text::EcmaRegex;

namespace {

// The kind of an open list decides the marker its items get; convertDocument() keeps the open ones
// on a stack.
enum class LatexListKind { unordered, ordered, description };

// The match is exact, star and letter case included. An empty name is refused at once, because
// convertDocument() passes one whenever a line opens or closes no environment.
bool isMathEnvironment(QStringView name) {
  static const std::array<QStringView, 22> names = {
      u"equation", u"equation*", u"align",     u"align*",     u"aligned",  u"gather",
      u"gather*",  u"multline",  u"multline*", u"flalign",    u"flalign*", u"alignat",
      u"alignat*", u"split",     u"cases",     u"matrix",     u"pmatrix",  u"bmatrix",
      u"Bmatrix",  u"vmatrix",   u"Vmatrix",   u"smallmatrix"};
  if (name.isEmpty()) return false;
  for (QStringView n : names) {
    if (n == name) return true;
  }
  return false;
}

struct SectionCommand {
  QStringView name;
  int level;
};
// The level is the number of "#" signs. Markdown stops at six, so part and chapter share level 1
// to make the rest fit.
constexpr std::array<SectionCommand, 7> kSections = {{{u"part", 1},
                                                      {u"chapter", 1},
                                                      {u"section", 2},
                                                      {u"subsection", 3},
                                                      {u"subsubsection", 4},
                                                      {u"paragraph", 5},
                                                      {u"subparagraph", 6}}};

struct StyleCommand {
  QStringView name;
  QStringView marker;
};
constexpr std::array<StyleCommand, 8> kStyles = {{{u"textbf", u"**"},
                                                  {u"emph", u"*"},
                                                  {u"textit", u"*"},
                                                  {u"underline", u"*"},
                                                  {u"textsc", u"**"},
                                                  {u"texttt", u"`"},
                                                  {u"textsf", u""},
                                                  {u"textrm", u""}}};

// Returns s.size() when nothing but white space is left, so callers must check the bound before
// they read a character.
qsizetype skipSpace(QStringView s, qsizetype i) {
  while (i < s.size() && text::isTrimSpace(s[i].unicode()))
    ++i;
  return i;
}

bool isAsciiLetter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A bracketed group starting at `at`: its content is [contentStart, close).
struct Group {
  qsizetype contentStart;
  qsizetype close;
  QStringView content(QStringView s) const { return s.sliced(contentStart, close - contentStart); }
};

// `at` must be the position of an opening bracket. A backslash skips the character after it, so
// "\{" and "\}" do not count. In "{a{b}c}" from 0 the depth goes to 2 at the inner brace, back to
// 1 at position 4, and the brace at 6 closes the group, giving the content "a{b}c". An unclosed
// bracket gives nothing.
std::optional<Group> matchingBracket(QStringView s, qsizetype at, QChar open, QChar close) {
  int depth = 0;
  for (qsizetype i = at; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'\\') {
      ++i;
    } else if (c == open) {
      ++depth;
    } else if (c == close) {
      if (depth == 1) return Group{at + 1, i};
      --depth;
    }
  }
  return std::nullopt;
}

// A braced group at `i` once white space is skipped.
std::optional<Group> braceGroupAfter(QStringView s, qsizetype i) {
  i = skipSpace(s, i);
  if (i >= s.size() || s[i] != u'{') return std::nullopt;
  return matchingBracket(s, i, u'{', u'}');
}

// Tests the prefix only: "\emphasis" also starts with "emph". Callers rule that out by asking for
// a braced group right after the name.
bool startsWithCommand(QStringView s, qsizetype i, QStringView name) {
  return i + 1 + name.size() <= s.size() && s[i] == u'\\' && s.sliced(i + 1).startsWith(name);
}

struct Item {
  std::optional<QString> label;
  QString text;
};

// "\item[Foo] bar" gives the label "Foo" and the text "bar"; a bare "\item" gives no label and an
// empty text. A longer name such as "\items" does not match, since white space or a label must
// follow.
std::optional<Item> parseItem(QStringView t) {
  static const EcmaRegex re(u"^\\\\item(?:\\s*\\[([^\\]]+)\\])?(?:\\s+(.*))?$");
  const auto m = re.match(t);
  if (!m.hasMatch()) return std::nullopt;
  Item item;
  // The start is -1 when the optional label group took no part in the match, which keeps a missing
  // label apart from a blank one.
  if (m.capturedStart(1) >= 0) item.label = text::trimmed(m.capturedView(1));
  item.text = text::trimmed(m.capturedView(2));
  return item;
}

// The members are views into the parsed line, so that line must outlive the result.
struct ParsedCommand {
  QStringView name;
  std::vector<QStringView> arguments; // optional and required ones, in the order written
  QStringView rest;
};

std::optional<ParsedCommand> parseCommand(QStringView t) {
  static const EcmaRegex re(u"^\\\\([A-Za-z@]+)\\*?");
  const auto m = re.match(t);
  if (!m.hasMatch()) return std::nullopt;
  ParsedCommand command{m.capturedView(1), {}, {}};
  qsizetype i = m.capturedEnd();
  // Takes groups as long as one follows, with white space allowed between them: "\foo[x]{y} z"
  // gives the arguments "x" and "y" and the rest "z". A bracket that is never closed ends the loop
  // and stays in the rest.
  while (true) {
    const qsizetype j = skipSpace(t, i);
    std::optional<Group> g;
    if (j < t.size() && t[j] == u'[')
      g = matchingBracket(t, j, u'[', u']');
    else if (j < t.size() && t[j] == u'{')
      g = matchingBracket(t, j, u'{', u'}');
    if (!g) {
      i = j;
      break;
    }
    command.arguments.push_back(g->content(t));
    i = g->close + 1;
  }
  command.rest = t.sliced(i);
  return command;
}

bool matchesAny(QStringView t, std::initializer_list<const EcmaRegex*> patterns) {
  for (const EcmaRegex* p : patterns) {
    if (p->test(t)) return true;
  }
  return false;
}

} // namespace

ChatLatexConverter::ChatLatexConverter(DateSource today) : today_(std::move(today)) {}

// An unset date source falls back to the system date. The fields are padded with zeros to 4, 2 and
// 2 digits, so month 3 is written "03".
QString ChatLatexConverter::todayText() const {
  const QDate d = today_ ? today_() : QDate::currentDate();
  return QStringLiteral("%1-%2-%3")
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Succeeds only if the command with its braced argument makes up the whole line, apart from a "%"
// comment: "\section*{Intro} % x" gives "Intro". For "\section{A} text" it gives nothing, and the
// line is later treated as prose.
std::optional<QString> ChatLatexConverter::commandArgument(QStringView line, QStringView name) {
  if (!startsWithCommand(line, 0, name)) return std::nullopt;
  qsizetype i = 1 + name.size();
  if (i < line.size() && line[i] == u'*') ++i;
  const auto g = braceGroupAfter(line, i);
  if (!g) return std::nullopt;
  const QStringView after = text::trimmedView(line.sliced(g->close + 1));
  if (!after.isEmpty() && !after.startsWith(u'%')) return std::nullopt;
  return g->content(line).toString();
}

// Shows a command without a rule of its own by name: "\foo{a}{b} c" becomes "**foo**: a / b / c".
// No value means that the line is not for this method and the caller should convert it inline; an
// empty string is a real result and yields a blank line.
std::optional<QString> ChatLatexConverter::commandLine(QStringView line) const {
  static const std::array<QStringView, 20> structural = {
      u"begin",        u"end",     u"item",       u"documentclass", u"usepackage",
      u"title",        u"author",  u"date",       u"maketitle",     u"part",
      u"chapter",      u"section", u"subsection", u"subsubsection", u"paragraph",
      u"subparagraph", u"label",   u"pageref",    u"ref",           u"cite"};
  const auto command = parseCommand(line);
  if (!command) return std::nullopt;
  // These commands have meaning elsewhere in the conversion or occur within prose, so a line
  // starting with one is not printed by name.
  for (QStringView n : structural) {
    if (n == command->name) return std::nullopt;
  }
  // A line that starts with a link, a date or a style command is prose for convertInline, not
  // a "**name**: argument" line.
  if (command->name == u"href" || command->name == u"url" || command->name == u"today") {
    return std::nullopt;
  }
  for (const StyleCommand& style : kStyles) {
    if (style.name == command->name) return std::nullopt;
  }
  if (command->name == u"newline" || command->name == u"linebreak") return QString();
  QStringList parts;
  for (QStringView argument : command->arguments) {
    QString part = text::trimmed(convertInline(argument));
    if (!part.isEmpty()) parts << part;
  }
  const QStringView rest = text::trimmedView(command->rest);
  if (!rest.isEmpty()) {
    QString part = text::trimmed(convertInline(rest));
    if (!part.isEmpty()) parts << part;
  }
  QString out = concat(u"**", command->name, u"**");
  if (!parts.isEmpty()) out += QStringLiteral(": ") + parts.join(QStringLiteral(" / "));
  return out;
}

// The closing brace of every "{" that has one, found in one pass, so that inline conversion
// stays linear however many groups a line leaves unclosed.
class LatexBraceIndex {
public:
  // Pairs braces with a stack of open positions. In "{a{b}" the brace at 4 closes the one at 2,
  // and position 0 keeps -1 as it never closes. A closing brace with nothing open is ignored, and
  // escaped characters are skipped just as matchingBracket() does.
  explicit LatexBraceIndex(QStringView s) : close_(s.size(), -1) {
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < s.size(); ++i) {
      if (s[i] == u'\\') {
        ++i;
      } else if (s[i] == u'{') {
        open.push_back(i);
      } else if (s[i] == u'}' && !open.empty()) {
        close_[open.back()] = i;
        open.pop_back();
      }
    }
  }
  // The braced group at `i` once white space is skipped (as matchingBracket finds it).
  std::optional<Group> groupAfter(QStringView s, qsizetype i) const {
    // `s` must be the very string the index was built from, since positions in it are looked up in
    // close_.
    i = skipSpace(s, i);
    if (i >= s.size() || s[i] != u'{' || close_[i] < 0) return std::nullopt;
    return Group{i + 1, close_[i]};
  }

private:
  std::vector<qsizetype> close_;
};

// The index is built for the whole text here and shared by the recursion, which passes positions
// and not substrings, so they stay valid at any depth.
QString ChatLatexConverter::convertInline(QStringView s) const {
  return convertInlineRange(s, LatexBraceIndex(s), 0, s.size(), 0);
}

// Converts [from, to). A group that opens inside another group also closes inside it, because the
// index pairs braces by nesting, so a nested call stays within its range.
QString ChatLatexConverter::convertInlineRange(QStringView s, const LatexBraceIndex& braces,
                                               qsizetype from, qsizetype to, int depth) const {
  // Deeper nesting than any document has is copied as it is rather than risking the stack.
  constexpr int kMaxDepth = 32;
  if (depth > kMaxDepth) return s.sliced(from, to - from).toString();
  static const EcmaRegex leadingCommand(u"^\\\\([A-Za-z@]+)\\*?");
  auto inner = [&](const Group& g) {
    return convertInlineRange(s, braces, g.contentStart, g.close, depth + 1);
  };
  QString out;
  out.reserve(to - from);
  // End of the backslash run the scan is in: found once per run, not once per backslash, so a
  // long run of backslashes stays linear.
  qsizetype slashes = from;
  for (qsizetype i = from; i < to; ++i) {
    if (s[i] != u'\\') {
      out += s[i];
      continue;
    }
    // Needs both groups; with one missing, control falls through to the later checks. The 5 is the
    // length of "\href". "\href{u}{site}" becomes "[site](u)"; an empty label shows the address
    // instead, and an empty address leaves just the label.
    if (startsWithCommand(s, i, u"href")) {
      if (const auto address = braces.groupAfter(s, i + 5)) {
        if (const auto label = braces.groupAfter(s, address->close + 1)) {
          const QString a = text::trimmed(inner(*address));
          const QString l = text::trimmed(inner(*label));
          out += a.isEmpty() ? l : concat(u"[", l.isEmpty() ? a : l, u"](", a, u")");
          // Stops on the closing brace, as the loop's own ++i then steps past it. The other
          // branches that jump ahead count on the same step.
          i = label->close;
          continue;
        }
      }
    }
    if (startsWithCommand(s, i, u"url")) {
      if (const auto g = braces.groupAfter(s, i + 4)) {
        const QString u = text::trimmed(inner(*g));
        if (!u.isEmpty()) out += concat(u"[", u, u"](", u, u")");
        i = g->close;
        continue;
      }
    }
    if (slashes <= i) {
      slashes = i;
      while (slashes < to && s[slashes] == u'\\')
        ++slashes;
    }
    if (s.sliced(slashes, to - slashes).startsWith(u"today")) {
      const qsizetype after = slashes + 5;
      // The name must end here, so "\todayx" is not taken for a date. The whole run of backslashes
      // before the word is replaced along with it.
      if (after >= to || !(isAsciiLetter(s[after]) || s[after] == u'@')) {
        out += todayText();
        i = after - 1;
        continue;
      }
    }
    bool styled = false;
    // The content is converted before it is wrapped, so styles nest: "\textbf{a \emph{b}}" becomes
    // "**a *b***".
    for (const StyleCommand& style : kStyles) {
      if (!startsWithCommand(s, i, style.name)) continue;
      if (const auto g = braces.groupAfter(s, i + 1 + style.name.size())) {
        out += style.marker;
        out += inner(*g);
        out += style.marker;
        i = g->close;
        styled = true;
        break;
      }
    }
    if (styled) continue;
    // Only at the start of the range is an unknown command dropped in favour of its braced
    // argument: "\foo{x} y" gives "x y". Further on in the range it is copied as written. The
    // start of a nested group counts as a start too.
    if (i == from) {
      const auto m = leadingCommand.match(s.sliced(from, to - from));
      if (m.hasMatch()) {
        if (const auto g = braces.groupAfter(s, from + m.capturedEnd())) {
          out += inner(*g);
          i = g->close;
          continue;
        }
      }
    }
    out += s[i];
  }
  return out;
}

QString ChatLatexConverter::convertDocument(QStringView input) const {
  if (input.isEmpty()) return {};
  // Input may carry its backslashes doubled, as after escaping. The run is cut to one before a
  // letter or square bracket, so "\\section{A}" is read as "\section{A}". The next pattern does
  // the same behind an opening "$$".
  static const EcmaRegex doubledSlashes(u"^(\\s*)\\\\{2,}(?=[A-Za-z\\[\\]])");
  static const EcmaRegex doubledAfterDollars(u"^(\\s*\\$\\$\\s*)\\\\{2,}(?=[A-Za-z])");
  // For "$$" written on the same line as an environment's begin or end. The dollars are dropped
  // when the environment is a mathematical one, since it already marks its content as mathematics.
  static const EcmaRegex dollarBegin(u"^(\\s*)\\$\\$\\s*\\\\+begin\\{([A-Za-z*]+)\\}(.*)$");
  static const EcmaRegex dollarEnd(u"^(.*)\\\\+end\\{([A-Za-z*]+)\\}\\s*\\$\\$\\s*$");
  // Text after the closing brace must be set off by white space. As endLine is anchored to the
  // start of the line, "\begin{align} x \end{align}" matches as a begin and not as an end.
  static const EcmaRegex beginLine(u"^\\\\+begin\\{([A-Za-z*]+)\\}(?:\\s+.*)?$");
  static const EcmaRegex endLine(u"^\\\\+end\\{([A-Za-z*]+)\\}(?:\\s+.*)?$");
  static const EcmaRegex documentClass(
      u"^\\\\documentclass(?:\\[[^\\]]*\\])?\\{[^}]+\\}(?:\\s*%.*)?\\s*$");
  static const EcmaRegex usePackage(
      u"^\\\\usepackage(?:\\[[^\\]]*\\])?\\{[^}]+\\}(?:\\s*%.*)?\\s*$");
  static const EcmaRegex documentEnvironment(u"^\\\\(?:begin|end)\\{document\\}(?:\\s*%.*)?\\s*$");
  static const EcmaRegex makeTitle(u"^\\\\maketitle(?:\\s*%.*)?\\s*$");
  static const EcmaRegex tableOfContents(u"^\\\\tableofcontents(?:\\s*%.*)?\\s*$");

  QStringList out;
  int quoteDepth = 0;
  std::vector<LatexListKind> lists;
  // Three separate marks of being inside mathematics: "$$" lines toggle the first, "\[" and "\]"
  // set and clear the second, and the third counts open environments, which may be nested.
  bool displayMath = false;
  bool bracketMath = false;
  int mathDepth = 0;
  // Kept until \maketitle prints them. A later command of the same name replaces the earlier
  // value, and without \maketitle they do not appear.
  std::optional<QString> title, author, date;

  // Blank lines are stored as empty strings without a quote prefix, which the tidying at the end
  // relies on to recognise them.
  auto put = [&](const QString& line) {
    if (text::isBlank(line))
      out << QString();
    else
      out << QStringLiteral("> ").repeated(quoteDepth) + line;
  };
  auto replaceDoubledSlashes = [](const EcmaRegex& re, QString& line) {
    const auto m = re.match(line);
    if (m.hasMatch()) {
      line = m.captured(1) + u'\\' + line.sliced(m.capturedEnd());
    }
  };

  for (QStringView raw : splitLines(input)) {
    QString l = raw.toString();
    replaceDoubledSlashes(doubledSlashes, l);
    replaceDoubledSlashes(doubledAfterDollars, l);
    if (const auto m = dollarBegin.match(l); m.hasMatch() && isMathEnvironment(m.capturedView(2))) {
      l = m.captured(1) + QStringLiteral("\\begin{") + m.captured(2) + u'}' + m.captured(3);
    }
    if (const auto m = dollarEnd.match(l); m.hasMatch() && isMathEnvironment(m.capturedView(2))) {
      l = m.captured(1) + QStringLiteral("\\end{") + m.captured(2) + u'}';
    }
    // The trimmed line is used for the tests, while `l` keeps the indentation for lines that are
    // copied or converted as prose.
    const QString t = text::trimmed(l);
    const auto bm = beginLine.match(t);
    const auto em = endLine.match(t);
    const QString b = bm.hasMatch() ? bm.captured(1) : QString();
    const QString e = em.hasMatch() ? em.captured(1) : QString();

    // Comes before the other rules because "%", "\\" and commands inside mathematics must reach
    // the output unchanged. Delimiter lines are copied as well, and the state changes after that.
    // With aligned inside equation the depth goes 1, 2, 1, 0, and the line that brings it to 0 is
    // still copied.
    if (displayMath || bracketMath || mathDepth > 0 || isMathEnvironment(b) || t == u"\\[" ||
        t == u"\\]" || t == u"$$") {
      put(l);
      if (t == u"$$") displayMath = !displayMath;
      if (t == u"\\[") bracketMath = true;
      if (t == u"\\]") bracketMath = false;
      if (isMathEnvironment(b)) ++mathDepth;
      if (isMathEnvironment(e) && mathDepth > 0) --mathDepth;
      // An environment opened and closed on one line must not leave the rest of the document
      // inside mathematics.
      if (isMathEnvironment(b) && e.isEmpty() && mathDepth > 0 &&
          t.endsWith(QStringLiteral("\\end{") + b + u'}')) {
        --mathDepth;
      }
      continue;
    }
    if (t.isEmpty()) {
      put(QString());
      continue;
    }
    // Drops the dollars and one "%": "$$% note" becomes "note". Taken as ordinary text, the
    // dollars would open mathematics in the output.
    if (t.startsWith(u"$$%")) {
      QStringView rest = text::trimStartView(QStringView(t).sliced(2));
      if (rest.startsWith(u'%')) rest = text::trimStartView(rest.sliced(1));
      if (!rest.isEmpty()) put(rest.toString());
      continue;
    }
    // The text of a comment is kept without its "%" and without conversion; an empty comment
    // leaves no line at all.
    if (t.startsWith(u'%')) {
      const QStringView rest = text::trimStartView(QStringView(t).sliced(1));
      if (!rest.isEmpty()) put(rest.toString());
      continue;
    }
    if (matchesAny(t, {&documentClass, &usePackage, &documentEnvironment})) continue;
    if (const auto a = commandArgument(t, u"title")) {
      title = convertInline(*a);
      continue;
    }
    if (const auto a = commandArgument(t, u"author")) {
      author = convertInline(*a);
      continue;
    }
    if (const auto a = commandArgument(t, u"date")) {
      date = convertInline(*a);
      continue;
    }
    // Writes the title as a top heading and the author and date on one quoted line below it,
    // leaving out whatever is missing or blank.
    if (makeTitle.test(t)) {
      if (title && !text::isBlank(*title)) put(QStringLiteral("# ") + text::trimmed(*title));
      QStringList byline;
      for (const auto* part : {&author, &date}) {
        if (*part && !text::isBlank(**part)) byline << text::trimmed(**part);
      }
      if (!byline.isEmpty()) put(QStringLiteral("> ") + byline.join(u" \u00B7 "));
      continue;
    }
    if (b == u"itemize" || b == u"enumerate" || b == u"description") {
      lists.push_back(b == u"itemize"     ? LatexListKind::unordered
                      : b == u"enumerate" ? LatexListKind::ordered
                                          : LatexListKind::description);
      continue;
    }
    if (b == u"quote" || b == u"quotation") {
      ++quoteDepth;
      continue;
    }
    if (e == u"itemize" || e == u"enumerate" || e == u"description") {
      // Closes the innermost list whatever its kind, and a surplus end is ignored. The quote depth
      // below is likewise held at zero or above, as it is used as a repeat count.
      if (!lists.empty()) lists.pop_back();
      continue;
    }
    if (e == u"quote" || e == u"quotation") {
      if (quoteDepth > 0) --quoteDepth;
      continue;
    }
    auto isAlignment = [](const QString& env) {
      return env == u"center" || env == u"flushleft" || env == u"flushright";
    };
    // The lines that set alignment vanish and the text between them is converted as usual.
    if (isAlignment(b) || isAlignment(e)) continue;

    bool headed = false;
    // Tried before the list rules, so a heading inside an open list still comes out as a heading,
    // without indentation.
    for (const SectionCommand& section : kSections) {
      if (const auto a = commandArgument(t, section.name)) {
        put(QString(section.level, u'#') + u' ' + convertInline(*a));
        headed = true;
        break;
      }
    }
    if (headed) continue;
    if (!lists.empty()) {
      const qsizetype depth = qsizetype(lists.size());
      if (const auto item = parseItem(t)) {
        // The outermost list has depth 1 and no indentation; each further level adds two spaces.
        const QString indent = QStringLiteral("  ").repeated(depth - 1);
        const QString body = convertInline(item->text);
        switch (lists.back()) {
        case LatexListKind::description:
          if (item->label && !item->label->isEmpty()) {
            // "\item[Foo] bar" becomes "- **Foo**: bar". Without a label the item is written like
            // one of an unordered list.
            put(indent + QStringLiteral("- **") + *item->label + QStringLiteral("**") +
                (body.isEmpty() ? QString() : QStringLiteral(": ") + body));
          } else {
            put(indent + (body.isEmpty() ? QStringLiteral("-") : QStringLiteral("- ") + body));
          }
          break;
        case LatexListKind::ordered:
          // The number is always 1, because Markdown counts up from the first item by itself and
          // no counter is needed per list.
          put(indent + (body.isEmpty() ? QStringLiteral("1.") : QStringLiteral("1. ") + body));
          break;
        case LatexListKind::unordered:
          put(indent + (body.isEmpty() ? QStringLiteral("-") : QStringLiteral("- ") + body));
          break;
        }
        continue;
      }
      // A line in a list that is no item continues the one before it, so it is indented one level
      // deeper than the item's marker.
      put(QStringLiteral("  ").repeated(depth) + convertInline(t));
      continue;
    }
    // Must come before commandLine(), which would print the command by name.
    if (tableOfContents.test(t)) {
      put(QStringLiteral("## \u76EE\u5F55"));
      continue;
    }
    if (const auto line = commandLine(t)) {
      put(*line);
      continue;
    }
    put(convertInline(l));
  }

  // Reduces a run of blank lines to one and drops those at the start; the loop after it removes
  // the one that may be left at the end. The lines "", "a", "", "", "b", "" come out as "a", "",
  // "b".
  QStringList tidy;
  for (const QString& line : out) {
    if (line.isEmpty() && (tidy.isEmpty() || tidy.back().isEmpty())) continue;
    tidy << line;
  }
  while (!tidy.isEmpty() && tidy.back().isEmpty())
    tidy.removeLast();
  return tidy.join(u'\n');
}

} // namespace yorb::richtext
