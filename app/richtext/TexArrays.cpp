// Environments: matrices, arrays, aligned and gathered rows, cases, and the rows they stack.

#include "richtext/TexTypesetting.h"

namespace yorb::richtext::tex {

// Reads an environment name, picks a layout shape for it, then parses cells into a grid of boxes
// until the matching \end. The grid goes to stackRows, which sizes columns and rows and places the
// cells in one box centred on the math axis; delimited shapes then get fences sized to that box.
// The caller's list gains a single atom, and only on success: each false return leaves it
// untouched. Cell parsing shares the read position and failure flag with the rest of the
// typesetter.
bool Typesetter::environment(Atoms& atoms, Style st) {
  const std::optional<QString> raw = readRawGroup();
  if (!raw) return false;
  const QString name = raw->trimmed();
  ArrayShape shape;
  shape.cellStyle = Style{1, st.cramped};
  const Style display{0, st.cramped};
  if (name == u"matrix" || name == u"pmatrix" || name == u"bmatrix" || name == u"Bmatrix" ||
      name == u"vmatrix" || name == u"Vmatrix" || name == u"smallmatrix") {
    shape.columns = {'c'};
    shape.delimited = name != u"matrix" && name != u"smallmatrix";
    // Case matters here: bmatrix gets square brackets, Bmatrix braces. Plain matrix and
    // smallmatrix fall through to the last value, which goes unread because delimited is false for
    // them.
    const QChar kind = name[0];
    shape.open = kind == u'p'   ? '('
                 : kind == u'b' ? '['
                 : kind == u'B' ? '{'
                 : kind == u'v' ? '|'
                                : 0x2225;
    shape.close = kind == u'p'   ? ')'
                  : kind == u'b' ? ']'
                  : kind == u'B' ? '}'
                  : kind == u'v' ? '|'
                                 : 0x2225;
    if (name == u"smallmatrix") {
      shape.cellStyle = Style{2, st.cramped};
      shape.stretch = 0.5;
      shape.columnGap = 0.333;
    }
  } else if (name == u"array" || name == u"subarray") {
    const std::optional<QString> spec = readRawGroup();
    if (!spec) return false;
    // Letters other than l, c and r are skipped, so "|l|c|" gives two columns and draws no bars.
    for (QChar c : *spec)
      if (c == u'l' || c == u'c' || c == u'r') shape.columns.append(char(c.unicode()));
    if (shape.columns.isEmpty()) return fail(QStringLiteral("array without columns"));
    shape.outerPadding = name == u"array";
    if (name == u"subarray") shape.cellStyle = Style{2, st.cramped};
  } else if (name == u"aligned" || name == u"align" || name == u"align*" || name == u"split" ||
             name == u"alignat" || name == u"alignat*" || name == u"alignedat" ||
             name == u"flalign" || name == u"flalign*") {
    shape.columns = {'r', 'l'};
    shape.cellStyle = display;
    // With this set, stackRows aligns by column parity instead of reading the columns list, and
    // puts the gap only between pairs.
    shape.alignedPairs = true;
    shape.jot = true;
    shape.columnGap = 1.0;
    // The column count of an alignat that became aligned.
    skipSpace();
    if (peek() == u'{') {
      // The brace may open the first cell rather than hold a count. "{3}" is consumed, while "{x}"
      // is not an integer, so the position is rewound and any error from reading the group is
      // cleared; otherwise the cell loop would stop on it.
      const qsizetype save = pos_;
      const std::optional<QString> count = readRawGroup();
      bool number = false;
      if (count) count->trimmed().toInt(&number);
      if (!number) {
        pos_ = save;
        failed_ = false;
        error_.clear();
      }
    }
  } else if (name == u"gathered" || name == u"gather" || name == u"gather*" ||
             name == u"multline" || name == u"multline*" || name == u"equation" ||
             name == u"equation*") {
    shape.columns = {'c'};
    shape.cellStyle = display;
    shape.jot = true;
  } else if (name == u"cases" || name == u"dcases" || name == u"rcases") {
    shape.columns = {'l', 'l'};
    shape.stretch = 1.2;
    shape.delimited = true;
    // Zero means no fence on that side; an empty box takes its place below.
    shape.open = name == u"rcases" ? 0 : '{';
    shape.close = name == u"rcases" ? '}' : 0;
    if (name == u"dcases") shape.cellStyle = display;
  } else {
    return fail(QStringLiteral("unknown environment ") + name);
  }
  // Starts with one empty row so that grid.back() is valid before the first cell.
  std::vector<std::vector<TexBox>> grid(1);
  for (;;) {
    // Style and font mode start afresh for each cell, so a change made inside one cell does not
    // carry into the next.
    Style cell = shape.cellStyle;
    FontMode mode = FontMode::normal;
    Stop stop = Stop::end;
    Atoms items;
    const std::size_t column = grid.back().size();
    // The right half of an aligned pair starts as if after an empty atom, so "= b" keeps
    // the space before its relation.
    if (shape.alignedPairs && column % 2 == 1) items.push_back(boxAtom(TexBox{}, C::ord, cell));
    Atoms parsed = parseList(cell, mode, stop, inArray);
    if (failed_) return false;
    // The parsed atoms must follow the empty one: hbox turns a leading binary operator into an
    // ordinary atom, and with something before it "+ b" keeps its operator spacing.
    items.insert(items.end(), std::make_move_iterator(parsed.begin()),
                 std::make_move_iterator(parsed.end()));
    grid.back().push_back(hbox(items));
    if (stop == Stop::row) {
      grid.emplace_back();
      continue;
    }
    if (stop == Stop::endEnv) {
      const std::optional<QString> endName = readRawGroup();
      if (!endName) return false;
      if (endName->trimmed() != name) return fail(QStringLiteral("mismatched \\end"));
      break;
    }
    // A cell stop loops round and adds the next column to the same row. Whatever else ended the
    // list means the environment was never closed.
    if (stop != Stop::cell) return fail(QStringLiteral("missing \\end"));
  }
  // A last line break leaves an empty row behind.
  if (grid.size() > 1 && grid.back().size() == 1 && grid.back().front().items.empty() &&
      grid.back().front().width == 0)
    grid.pop_back();
  TexBox box = stackRows(grid, shape.columns, shape.cellStyle, shape.columnGap, shape.outerPadding,
                         shape.stretch, shape.jot, shape.alignedPairs);
  if (shape.delimited) {
    const qreal e = em(st);
    const qreal axis = kAxis * e;
    // The fence must reach the farther edge measured from the axis. With height 1.45, depth 0.95
    // and an axis of 0.25 both distances are 1.2; they can differ when the cells and st have
    // different em sizes.
    const qreal delta = std::max(box.height - axis, box.depth + axis);
    // As with TeX's \left and \right, a fence may fall short of the content by a proportion or by
    // a fixed amount, whichever leaves it taller.
    const qreal total = std::max(2 * delta * kDelimiterFactor, 2 * delta - kDelimiterShortfall * e);
    TexBox open = shape.open ? delimiter(shape.open, total, st) : TexBox{};
    TexBox close = shape.close ? delimiter(shape.close, total, st) : TexBox{};
    TexBox gap;
    // Only braces get this gap, and it is added on both sides, so cases also gains it on the side
    // without a fence.
    gap.width = shape.open == '{' || shape.close == '}' ? 0.15 * e : 0;
    box = concat({&open, &gap, &box, &gap, &close});
  }
  atoms.push_back(boxAtom(std::move(box), shape.delimited ? C::inner : C::ord, st));
  return true;
}

// Measures first, places second: column widths and row extents, then x offsets, then cells. Rows
// may differ in length; a short row leaves its remaining columns blank. The columns list must not
// be empty.
TexBox Typesetter::stackRows(const std::vector<std::vector<TexBox>>& grid,
                             const QVector<char>& columns, Style st, qreal columnGapEm,
                             bool outerPadding, qreal stretch, bool jot, bool alignedPairs) {
  const qreal e = em(st);
  const qreal skip = stretch * kBaselineSkip * e;
  std::size_t columnCount = 0;
  for (const auto& row : grid)
    columnCount = std::max(columnCount, row.size());
  std::vector<qreal> widths(columnCount, 0);
  std::vector<qreal> heights, depths;
  for (const auto& row : grid) {
    // Acts as a strut: two plain rows sit 0.3 + 0.7 of a skip apart, exactly one skip. Taller or
    // deeper cells push their own row open.
    qreal h = 0.7 * skip, d = 0.3 * skip;
    for (std::size_t j = 0; j < row.size(); ++j) {
      widths[j] = std::max(widths[j], row[j].width);
      h = std::max(h, row[j].height);
      d = std::max(d, row[j].depth);
    }
    heights.push_back(h);
    depths.push_back(d + (jot ? kJot * e : 0));
  }
  // The extra space belongs between rows, so three rows keep two jots; a trailing one would shift
  // the centring.
  if (jot && !depths.empty()) depths.back() -= kJot * e;
  std::vector<qreal> xs(columnCount, 0);
  qreal x = outerPadding ? columnGapEm * e / 2 : 0;
  for (std::size_t j = 0; j < columnCount; ++j) {
    // For four aligned columns the gap comes only before column 2, so the halves of each pair
    // touch.
    if (j > 0 && (!alignedPairs || j % 2 == 0)) x += columnGapEm * e;
    xs[j] = x;
    x += widths[j];
  }
  if (outerPadding) x += columnGapEm * e / 2;
  qreal total = 0;
  for (std::size_t i = 0; i < heights.size(); ++i)
    total += heights[i] + depths[i];
  TexBox box;
  box.width = x;
  // Splits the total evenly about the axis: a total of 3 with an axis of 0.25 gives height 1.75
  // and depth 1.25. The y below therefore runs from -1.75 down to 1.25.
  box.height = total / 2 + kAxis * e;
  box.depth = total / 2 - kAxis * e;
  qreal y = -box.height;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    y += heights[i];
    for (std::size_t j = 0; j < grid[i].size(); ++j) {
      // Columns past the end of the list reuse its last entry, which is how a single 'c' serves a
      // matrix of any width.
      const char align = columns[std::min<qsizetype>(qsizetype(j), columns.size() - 1)];
      const char a = alignedPairs ? (j % 2 == 0 ? 'r' : 'l') : align;
      // A cell 1 wide in a column 2 wide has 1 free: shifted by 0 for l, 0.5 for c, 1 for r.
      const qreal free = widths[j] - grid[i][j].width;
      const qreal cx = xs[j] + (a == 'l' ? 0 : a == 'r' ? free : free / 2);
      box.place(grid[i][j], cx, y);
    }
    y += depths[i];
  }
  return box;
}

} // namespace yorb::richtext::tex
