/*
 * Recognizes the delimiter row of a pipe table, splits rows into cells and builds the table
 * element from them. The delimiter row goes through the same splitting as the header and body
 * rows, and its cells give the alignment of each column. The header fixes the number of columns,
 * to which body rows are fitted. Cells are views into the row they came from, so that text must
 * outlive them.
 */
#include "richtext/MarkdownPipeTable.h"

#include "richtext/MarkdownText.h"

namespace yorb::richtext {

using namespace mdtext;

namespace {} // namespace

// "^[ ]{0,3}\|?([ \t]*:?-+:?[ \t]*\|[ \t]*)+([ \t]|[ \t]*:?-+:?[ \t]*)?$" by hand: cells of
// dashes with optional colons, each closed by a pipe, then at most one cell without a pipe.
bool MarkdownPipeTable::isDelimiterRow(QStringView s) {
  qsizetype i = 0;
  while (i < 3 && i < s.size() && s[i] == u' ')
    ++i;
  if (i < s.size() && s[i] == u'|') ++i;
  const auto skipSpaces = [&] {
    while (i < s.size() && isSpaceOrTab(s[i].unicode()))
      ++i;
  };
  // At least one cell must be closed by a pipe, so "---" and "|---" are refused, while "---|---"
  // passes with one closed cell and an open last one.
  int closed = 0;
  for (;;) {
    skipSpaces();
    if (i == s.size()) return closed > 0;
    if (s[i] == u':') ++i;
    const qsizetype dashes = i;
    while (i < s.size() && s[i] == u'-')
      ++i;
    // Colons alone make no cell, and neither does the gap in "||".
    if (i == dashes) return false;
    if (i < s.size() && s[i] == u':') ++i;
    skipSpaces();
    if (i == s.size()) return closed > 0;
    if (s[i] != u'|') return false;
    ++i;
    ++closed;
  }
}

std::vector<QStringView> MarkdownPipeTable::cells(QStringView row) {
  QStringView r = trimmedSpaces(row);
  if (r.startsWith(u'|')) r = r.sliced(1);
  // An escaped pipe at the end is content of the last cell, not the outer border.
  if (r.endsWith(u'|') && !(r.size() >= 2 && r[r.size() - 2] == u'\\')) r.chop(1);
  std::vector<QStringView> cells;
  qsizetype from = 0;
  // Running one step past the last character closes the last cell, so even an empty row yields one
  // empty cell. The row "| a | b\|c |" gives "a" and "b\|c".
  for (qsizetype i = 0; i <= r.size(); ++i) {
    // A backslash escapes the character after it; a last one is only text of the last cell.
    if (i + 1 < r.size() && r[i] == u'\\') {
      ++i;
      continue;
    }
    if (i == r.size() || r[i] == u'|') {
      cells.push_back(trimmedSpaces(r.sliced(from, i - from)));
      from = i + 1;
    }
  }
  return cells;
}

std::optional<MarkdownElement> MarkdownPipeTable::build(QStringView header, QStringView delimiter,
                                                        const std::vector<QStringView>& rows) {
  const std::vector<QStringView> heads = cells(header);
  const std::vector<QStringView> marks = cells(delimiter);
  // Equal counts also keep every column index below within the bounds of aligns.
  if (heads.size() != marks.size() || heads.empty()) return std::nullopt;
  std::vector<QString> aligns;
  for (QStringView m : marks) {
    const bool left = m.startsWith(u':');
    const bool right = m.endsWith(u':');
    aligns.push_back(left && right ? QStringLiteral("center")
                     : left        ? QStringLiteral("left")
                     : right       ? QStringLiteral("right")
                                   : QString());
  }
  auto cell = [&](const QString& tag, QStringView source, std::size_t column) {
    QString content = source.toString();
    // The row is already split, so the backslash has done its work and must go before the inline
    // phase sees the text.
    content.replace(QStringLiteral("\\|"), QStringLiteral("|"));
    MarkdownElement::Attributes attrs;
    if (!aligns[column].isEmpty()) attrs.emplace_back(QStringLiteral("align"), aligns[column]);
    return MarkdownElement::wrapping(tag, MarkdownElement::inlineSource(content), std::move(attrs));
  };
  MarkdownElement::Children headCells;
  for (std::size_t i = 0; i < heads.size(); ++i)
    headCells.push_back(cell(QStringLiteral("th"), heads[i], i));
  MarkdownElement::Children parts;
  parts.push_back(MarkdownElement::wrapping(
      QStringLiteral("thead"),
      MarkdownElement::element(QStringLiteral("tr"), std::move(headCells))));
  MarkdownElement::Children bodyRows;
  for (QStringView row : rows) {
    const std::vector<QStringView> rowCells = cells(row);
    MarkdownElement::Children tr;
    // Counting by the header pads a short row with empty cells and ignores surplus ones: under
    // three headings, "a|b" gets a third, empty td.
    for (std::size_t i = 0; i < heads.size(); ++i)
      tr.push_back(
          cell(QStringLiteral("td"), i < rowCells.size() ? rowCells[i] : QStringView(), i));
    bodyRows.push_back(MarkdownElement::element(QStringLiteral("tr"), std::move(tr)));
  }
  // A table without body rows gets no tbody at all.
  if (!bodyRows.empty())
    parts.push_back(MarkdownElement::element(QStringLiteral("tbody"), std::move(bodyRows)));
  return MarkdownElement::element(QStringLiteral("table"), std::move(parts));
}

} // namespace yorb::richtext
