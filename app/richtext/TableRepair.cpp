/*
 * Finds damaged pipe tables in Markdown text and writes them again in a regular form. Outside
 * quotes, lines go through splitGluedRows, which cuts lines holding several rows, and then
 * repairTableBlock, which returns the whole table rewritten or nothing; on nothing, the text
 * functions put the original lines back. Cell counts and cell contents come from one cutter,
 * forEachCell, so they agree. Quoted tables have to be unquoted before repairTablesInText runs,
 * since it passes over quoted lines.
 */
#include "richtext/TableRepair.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/MarkdownLines.h"

#include <algorithm>
#include <unordered_map>

namespace yorb::richtext {

using text::EcmaRegex;

namespace tables {

namespace {

// The fullwidth bar, the broken bar and the divides sign. Each is one UTF-16 unit like "|", so
// replacing them keeps the offsets of a line.
bool isBarLookAlike(QChar c) {
  return c == u'\uFF5C' || c == u'\u00A6' || c == u'\u2223';
}

// Delimiter cells accept "=" and the long dashes for "-".
QString dashed(QStringView cell) {
  // Trimmed first because the delimiter patterns are anchored at both ends: " :== " becomes ":--".
  QString s = text::trimmed(cell);
  for (QChar& c : s) {
    if (c == u'=' || c == u'\u2014' || c == u'\u2013') c = u'-';
  }
  return s;
}

QString joined(const Row& cells, qsizetype from, QStringView separator) {
  QString out;
  for (qsizetype i = from; i < qsizetype(cells.size()); ++i) {
    if (i > from) out += separator;
    out += cells[i];
  }
  return out;
}

// Has to accept at least every character isDelimiterCell does, or splitRowAt would skip its check
// for a wide delimiter row.
bool isDelimiterRowChar(QChar c) {
  return c == u'|' || c == u'-' || c == u':' || c == u'=' || c == u'\u2014' || c == u'\u2013' ||
         text::isTrimSpace(c.unicode());
}

qsizetype spaceOrTabCount(QStringView s) {
  qsizetype i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
    ++i;
  return i;
}

bool startsOrEndsWithBar(QStringView s) {
  return s.startsWith(u'|') || s.endsWith(u'|');
}

// Cuts one line holding several rows of `n` cells into those rows; a trailing fragment of a
// delimiter row ("| --- | --- | -") is dropped. Works on offsets so a long glued line stays linear.
void splitRowAt(const QString& line, qsizetype n, QStringList& out) {
  const std::vector<qsizetype> pipes = pipePositions(line);
  const qsizetype lastBar = line.lastIndexOf(u'|');
  // Past this position the line holds only what delimiter rows are made of, so the check for a
  // wide delimiter row below runs at most once per line in practice.
  qsizetype lastNonDelimiter = line.size() - 1;
  while (lastNonDelimiter >= 0 && isDelimiterRowChar(line[lastNonDelimiter]))
    --lastNonDelimiter;
  qsizetype start = 0;
  std::size_t k = 0;
  while (true) {
    while (k < pipes.size() && pipes[k] < start)
      ++k;
    // A row of n cells with outer bars has n + 1 bars, so pipes[k + n] closes the row beginning at
    // start. With n = 2, "| a | b | | c | d |" has bars at 0, 4, 8, 10, 14 and 18: the first row
    // ends at 8, start moves to 10, and the rest is written as the last row.
    if (line[start] == u'|' && qsizetype(pipes.size() - k) > n) {
      const qsizetype p = pipes[k + n];
      const QStringView head = text::trimEndView(QStringView(line).sliced(start, p + 1 - start));
      qsizetype t = p + 1;
      while (t < line.size() && text::isTrimSpace(line[t].unicode()))
        ++t;
      const QStringView tail = QStringView(line).sliced(t);
      if (!tail.isEmpty()) {
        const Row headCells = splitCells(head);
        // A tail such as "c | d |" means that the row is merely wider than n, so the line stays
        // whole. A new row needs a leading bar, one of these openings, or a tail without further
        // bars.
        const bool tailStartsRow = tail.startsWith(u'|') || tail.startsWith(u"---") ||
                                   tail.startsWith(u"***") || tail.startsWith(u"**") ||
                                   tail.startsWith(u"__") || tail.startsWith(u"~~") ||
                                   tail.startsWith(u'#') || lastBar < t;
        // pipePositions also counts bars inside code spans and formulas, where splitCells does not
        // cut; when the two disagree, the rest of the line stays in one piece.
        if (qsizetype(headCells.size()) == n && tailStartsRow) {
          const bool delimiterHead = isDelimiterRow(headCells);
          if (delimiterHead && isDelimiterFragment(tail)) {
            out << head.toString();
            return;
          }
          // A delimiter row wider than the header is one row (the table widens to it), not a
          // delimiter row with another glued on.
          if (delimiterHead && lastNonDelimiter < t &&
              isDelimiterRow(
                  splitCells(tail.startsWith(u'|') ? tail.toString() : concat(u"|", tail)))) {
            out << line.sliced(start);
            return;
          }
          out << head.toString();
          start = t;
          continue;
        }
      }
    }
    out << line.sliced(start);
    return;
  }
}

} // namespace

QString normalizeBars(QStringView s) {
  QString out = s.toString();
  for (QChar& c : out) {
    if (isBarLookAlike(c)) c = u'|';
  }
  return out;
}

bool hasBar(QStringView s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c == u'|' || isBarLookAlike(c); });
}

namespace {

// The cells of a row as ranges of `s` (bars already normalised, outer bars dropped): every
// character but a separating bar belongs to a cell, so a cell is the slice between separators.
template <typename OnCell> void forEachCell(QStringView s, OnCell onCell) {
  // One pass ahead finds the backtick runs and the last unescaped "$", so that "does a matching
  // run / dollar follow" is answered without searching again for every run.
  std::vector<qsizetype> runs;
  std::unordered_map<qsizetype, int> runsLeft;
  qsizetype lastDollar = -1;
  for (qsizetype i = 0; i < s.size();) {
    const QChar c = s[i];
    if (c == u'\\') {
      i += 2;
    } else if (c == u'`') {
      qsizetype j = i;
      while (j < s.size() && s[j] == u'`')
        ++j;
      runs.push_back(j - i);
      ++runsLeft[j - i];
      i = j;
    } else {
      if (c == u'$') lastDollar = i;
      ++i;
    }
  }

  qsizetype cellStart = 0;
  qsizetype span = 0;
  bool math = false;
  // Index of the next backtick run. Both passes must step over the text alike, backslash pairs
  // included, or it would point at the wrong run.
  std::size_t runIndex = 0;
  for (qsizetype i = 0; i < s.size();) {
    const QChar c = s[i];
    if (c == u'\\') {
      i += 2;
    } else if (c == u'`') {
      const qsizetype length = runs[runIndex++];
      --runsLeft[length];
      if (span == 0) {
        // A run opens a code span only if one of equal length follows; otherwise it is plain text
        // and later bars still separate. In "`a|b` | c" one more run of length 1 follows the
        // first, so the bar between them is kept and two cells result.
        if (runsLeft[length] > 0) span = length;
      } else if (length == span) {
        span = 0;
      }
      i += length;
    } else if (span == 0 && c == u'$') {
      // A "$" with none after it is text, so "$5 | b" gives two cells, while "$a|b$ | c" keeps its
      // first bar inside the formula.
      math = math ? false : lastDollar > i;
      ++i;
    } else if (span == 0 && !math && c == u'|') {
      onCell(s.sliced(cellStart, i - cellStart));
      cellStart = ++i;
    } else {
      ++i;
    }
  }
  // The last cell has no bar behind it; an empty text therefore still gives one empty cell.
  onCell(s.sliced(std::min(cellStart, s.size())));
}

// The row text that splitCells cuts, or none when it holds no bar.
template <typename OnCell> bool withCells(QStringView line, OnCell onCell) {
  // The views handed to onCell may point into this string, so they are valid only during the call.
  QString normalized;
  QStringView s = text::trimmedView(line);
  if (std::any_of(s.begin(), s.end(), isBarLookAlike)) {
    normalized = normalizeBars(s);
    s = normalized;
  }
  if (!s.contains(u'|')) return false;
  // Just one bar goes at each end: "||a|" keeps an empty first cell and has two cells.
  if (s.startsWith(u'|')) s = s.sliced(1);
  if (s.endsWith(u'|')) s.chop(1);
  forEachCell(s, onCell);
  return true;
}

// Gives the size splitCells would, without copying a cell; a line without a bar has 0.
qsizetype cellCount(QStringView line) {
  qsizetype n = 0;
  withCells(line, [&](QStringView) { ++n; });
  return n;
}

} // namespace

Row splitCells(QStringView line) {
  Row cells;
  withCells(line, [&](QStringView cell) { cells.push_back(text::trimmed(cell)); });
  return cells;
}

std::vector<qsizetype> pipePositions(QStringView s) {
  std::vector<qsizetype> out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == u'\\') {
      ++i;
    } else if (s[i] == u'|') {
      out.push_back(i);
    }
  }
  return out;
}

bool isDelimiterCell(QStringView cell) {
  static const EcmaRegex re(u"^:?-+:?$");
  return re.test(dashed(cell));
}

bool isDelimiterRow(const Row& row) {
  // all_of holds for no cells at all, so the empty row that a line without bars yields is ruled
  // out first.
  return !row.empty() &&
         std::all_of(row.begin(), row.end(), [](const QString& c) { return isDelimiterCell(c); });
}

// Exactly one dash with optional colons, such as "-" or ":-:"; "--" is none. The length test
// spares longer cells the pattern.
bool isDelimiterFragment(QStringView cell) {
  static const EcmaRegex re(u"^:?-:?$");
  const QStringView t = text::trimmedView(cell);
  return t.size() <= 3 && re.test(dashed(t));
}

QStringList splitGluedRows(const QList<QStringView>& lines) {
  QStringList kept;
  for (QStringView line : lines) {
    QString t = text::trimmed(normalizeBars(line));
    if (!t.isEmpty()) kept << t;
  }
  if (kept.isEmpty()) return kept;
  // The first line sets the width by which the others are cut.
  const qsizetype n = cellCount(kept.front());
  if (n < 2) return kept;
  QStringList out;
  for (const QString& line : kept)
    splitRowAt(line, n, out);
  return out;
}

// Pads a short row with empty cells and joins the surplus of a long one into its last cell: for n
// = 2, the cells a, b, c become a and "b | c".
Row fitRow(const Row& row, qsizetype n) {
  if (n <= 1) return {text::trimmed(joined(row, 0, u" | "))};
  const qsizetype size = qsizetype(row.size());
  Row out;
  out.reserve(n);
  const qsizetype kept = size <= n ? size : n - 1;
  for (qsizetype i = 0; i < kept; ++i)
    out.push_back(text::trimmed(row[i]));
  if (size > n) out.push_back(text::trimmed(joined(row, n - 1, u" | ")));
  out.resize(n);
  return out;
}

QString rowText(const Row& cells) {
  return QStringLiteral("| ") + joined(cells, 0, u" | ") + QStringLiteral(" |");
}

std::vector<TableColumnAlignment> alignmentsOf(const Row& row, qsizetype n) {
  std::vector<TableColumnAlignment> out;
  // Cells that fitRow adds are empty and count as none: ":--:" and "-:" at n = 3 give center,
  // right, none.
  for (const QString& cell : fitRow(row, n)) {
    const QString d = dashed(cell);
    const bool starts = d.startsWith(u':');
    const bool ends = d.endsWith(u':');
    out.push_back(starts && ends ? TableColumnAlignment::center
                  : ends         ? TableColumnAlignment::right
                  : starts       ? TableColumnAlignment::left
                                 : TableColumnAlignment::none);
  }
  return out;
}

QString delimiterRowText(const std::vector<TableColumnAlignment>& alignments) {
  Row cells;
  for (TableColumnAlignment a : alignments) {
    switch (a) {
    case TableColumnAlignment::none:
      cells.push_back(QStringLiteral("---"));
      break;
    case TableColumnAlignment::left:
      cells.push_back(QStringLiteral(":---"));
      break;
    case TableColumnAlignment::center:
      cells.push_back(QStringLiteral(":---:"));
      break;
    case TableColumnAlignment::right:
      cells.push_back(QStringLiteral("---:"));
      break;
    }
  }
  return rowText(cells);
}

// Callers rely on getting nothing for a doubtful block, as they then keep their text. Blank lines
// are dropped, but one line with fewer than two cells rejects the whole block.
std::optional<QStringList> repairTableBlock(const QStringList& input) {
  QStringList lines;
  for (const QString& line : input) {
    QString t = text::trimmed(normalizeBars(line));
    if (!t.isEmpty()) lines << t;
  }
  if (lines.size() < 2) return std::nullopt;
  std::vector<Row> rows;
  rows.reserve(lines.size());
  for (const QString& line : lines) {
    rows.push_back(splitCells(line));
    if (rows.back().size() < 2) return std::nullopt;
  }
  const qsizetype headerCells = qsizetype(rows[0].size());
  Row& second = rows[1];
  // Done before the width is taken, or a loose dash would add a column: under a header of two
  // cells, "| --- | --- | - |" is cut back to two.
  if (qsizetype(second.size()) > headerCells) {
    const Row firstCells(second.begin(), second.begin() + headerCells);
    const bool strayDashes = std::all_of(second.begin() + headerCells, second.end(),
                                         [](const QString& c) { return isDelimiterFragment(c); });
    if (isDelimiterRow(firstCells) && strayDashes) second = firstCells;
  }
  qsizetype delimiter = -1;
  for (qsizetype i = 0; i < qsizetype(rows.size()); ++i) {
    if (isDelimiterRow(rows[i])) {
      delimiter = i;
      break;
    }
  }
  QStringList out;
  if (delimiter < 0) {
    const bool bounded = std::any_of(lines.begin(), lines.end(), startsOrEndsWithBar);
    const bool even = std::all_of(rows.begin(), rows.end(),
                                  [&](const Row& r) { return qsizetype(r.size()) == headerCells; });
    // Without a delimiter row only the shape can speak for a table: three lines, an outer bar
    // somewhere and equal cell counts. The first row then becomes the header.
    if (lines.size() < 3 || !bounded || !even) return std::nullopt;
    out << rowText(fitRow(rows[0], headerCells));
    out << delimiterRowText(std::vector(headerCells, TableColumnAlignment::none));
    for (std::size_t i = 1; i < rows.size(); ++i)
      out << rowText(fitRow(rows[i], headerCells));
    return out;
  }
  // The first delimiter row must be the second row and have a row beneath it; further delimiter
  // rows are kept as body rows.
  if (delimiter != 1 || rows.size() < 3) return std::nullopt;
  // The widest row decides, so fitRow only pads here and merges no cells: a header of two over a
  // row of three gets an empty third cell.
  qsizetype n = 0;
  for (const Row& r : rows)
    n = std::max(n, qsizetype(r.size()));
  out << rowText(fitRow(rows[0], n));
  out << delimiterRowText(alignmentsOf(rows[1], n));
  for (std::size_t i = 2; i < rows.size(); ++i)
    out << rowText(fitRow(rows[i], n));
  return out;
}

// "^[ \t]*>": a line of a block quote.
static bool isQuoted(QStringView line) {
  return line.sliced(std::min(line.size(), spaceOrTabCount(line))).startsWith(u'>');
}

bool isTableLike(QStringView line) {
  return hasBar(line) && !text::isBlank(line) && cellCount(line) >= 2;
}

bool looksLikeTableRow(QStringView line) {
  static const EcmaRegex delimiterPart(u"\\|\\s*:?-{3,}:?\\s*\\|");
  const QStringView t = text::trimmedView(line);
  if (t.isEmpty() || !t.contains(u'|')) return false;
  // Either sign is enough by itself; otherwise an outer bar and two cells with text are required,
  // so "a | b" does not pass.
  if (t.contains(u"||") || delimiterPart.test(t)) return true;
  if (!startsOrEndsWithBar(t)) return false;
  const Row cells = splitCells(t);
  return std::count_if(cells.begin(), cells.end(), [](const QString& c) { return !c.isEmpty(); }) >=
         2;
}

} // namespace tables

using namespace tables;

QString repairQuotedTables(const QString& text) {
  if (!text.contains(u'>')) return text;
  static const EcmaRegex marker(u"^[ \\t]*>[ \\t]?");
  const QList<QStringView> lines = splitLines(text);
  LineWriter out(text.size() + 16);
  for (qsizetype i = 0; i < lines.size();) {
    if (!isQuoted(lines[i])) {
      out << lines[i];
      ++i;
      continue;
    }
    qsizetype j = i;
    QStringList unquoted;
    while (j < lines.size() && isQuoted(lines[j])) {
      const QStringView line = lines[j];
      unquoted << line.sliced(marker.match(line).capturedLength()).toString();
      ++j;
    }
    // The markers go only when the whole run of quoted lines is a table; a single line of prose
    // among them keeps every line as written.
    if (const auto table = repairTableBlock(unquoted)) {
      out << *table;
    } else {
      for (qsizetype k = i; k < j; ++k)
        out << lines[k];
    }
    i = j;
  }
  return out.take();
}

QString repairTablesInText(const QString& text) {
  if (!hasBar(text)) return text;
  // Quoted lines are no rows here: a quote that is only a table was unquoted before, and any
  // other quote stays as it was, its markers kept out of the cells.
  auto isRow = [](QStringView line) { return isTableLike(line) && !isQuoted(line); };
  const QList<QStringView> lines = splitLines(text);
  LineWriter out(text.size() + 16);
  for (qsizetype i = 0; i < lines.size();) {
    if (!isRow(lines[i])) {
      out << lines[i];
      ++i;
      continue;
    }
    qsizetype j = i + 1;
    while (j < lines.size() && isRow(lines[j]))
      ++j;
    // Not empty, since each line of the run holds a bar; front() below depends on it.
    const QStringList glued = splitGluedRows(lines.mid(i, j - i));

    qsizetype n = cellCount(glued.front());
    qsizetype tableEnd = 1;
    for (; tableEnd < glued.size(); ++tableEnd) {
      const QString& line = glued[tableEnd];
      if (!isTableLike(line)) break;
      const Row cells = splitCells(line);
      // A line with an outer bar may differ in width, as the repair pads it; one without must
      // match n.
      if (!startsOrEndsWithBar(line) && qsizetype(cells.size()) != n) break;
      // After "| --- | --- | --- |" under two header cells, n becomes 3 and the bare line "1 | 2 |
      // 3" still belongs to the table.
      if (qsizetype(cells.size()) > n && isDelimiterRow(cells)) n = qsizetype(cells.size());
    }

    if (const auto table = repairTableBlock(glued.mid(0, tableEnd))) {
      out << *table;
      const QStringList rest = glued.mid(tableEnd);
      const bool textFollows = !rest.isEmpty()    ? !text::isBlank(rest.front())
                               : j < lines.size() ? !text::isBlank(lines[j])
                                                  : false;
      // In GitHub Flavored Markdown a table runs on until an empty line or another block, so text
      // right below would become a row.
      if (textFollows) out << QStringView(u"");
      out << rest;
    } else {
      for (qsizetype k = i; k < j; ++k)
        out << lines[k];
    }
    i = j;
  }
  return out.take();
}

QString separateRuleAfterTable(const QString& text) {
  if (!text.contains(u"\n---")) return text;
  static const EcmaRegex rule(u"^-{3,}$");
  const QList<QStringView> lines = splitLines(text);
  QList<QStringView> out;
  out.reserve(lines.size() + 4);
  for (QStringView line : lines) {
    // A row just after a blank line is let through: it is the first line of its block, not the end
    // of a longer table.
    if (!out.isEmpty() && rule.test(text::trimmedView(line)) && looksLikeTableRow(out.back()) &&
        !(out.size() >= 2 && text::isBlank(out[out.size() - 2]))) {
      // Directly under paragraph text, CommonMark reads "---" as a heading underline; the empty
      // line keeps it a rule.
      out << QStringView();
    }
    out << line;
  }
  return joinLines(out);
}

std::optional<QString> repairFencedTable(QStringView body) {
  QString unified = body.toString();
  unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The views point into unified, which has to outlive them; splitGluedRows makes strings of its
  // own.
  const auto table = repairTableBlock(splitGluedRows(splitLines(unified)));
  if (!table) return std::nullopt;
  return table->join(u'\n');
}

bool isFencedTable(const QList<QStringView>& lines) {
  const QStringList glued = splitGluedRows(lines);
  if (glued.size() < 2) return false;
  // A header with its delimiter row is enough here, though repairTableBlock refuses a table
  // without body rows.
  if (isTableLike(glued[0]) && isDelimiterRow(splitCells(glued[1]))) return true;
  return repairTableBlock(glued).has_value();
}

} // namespace yorb::richtext
