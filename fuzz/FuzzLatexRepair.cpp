// LaTeX conversion and the table and list repairs, each on the whole input, on its lines and on
// every latex fence the scanner finds: none may crash, trip a sanitizer or take too long.
#include "FuzzSupport.h"

#include "richtext/ChatLatexConverter.h"
#include "richtext/ChatMarkdownSegmentScanner.h"
#include "richtext/LatexConversion.h"
#include "richtext/ListRepair.h"
#include "richtext/TableRepair.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace yorb::fuzz {

namespace {

using namespace yorb::richtext;

const ChatLatexConverter& converter() {
  static const ChatLatexConverter c([] { return QDate(2024, 3, 7); });
  return c;
}

// Per-line helpers on the first lines only: the whole-text steps see every line anyway.
constexpr int kMaxLines = 64;

} // namespace

void latexRepair(const std::uint8_t* data, std::size_t size) {
  const QString text = inputText(data, size);
  const ChatLatexConverter& latex = converter();

  (void)latex.convertDocument(text);
  (void)latex.convertInline(text);
  (void)convertLatexRun(text, latex);
  (void)stripDisplayMathDelimiters(text);
  (void)containsMathDelimiters(text);
  for (const ChatMarkdownSegment& s : ChatMarkdownSegmentScanner::shared().scan(text)) {
    if (s.type == ChatMarkdownSegmentType::fencedCode) (void)convertLatexFence(s, latex);
  }

  (void)repairLists(text);
  (void)spaceDisplayMathLines(text);
  (void)repairQuotedTables(text);
  (void)separateRuleAfterTable(repairTablesInText(text));
  (void)repairFencedTable(text);

  int lines = 0;
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (++lines > kMaxLines) break;
    (void)latex.commandLine(line);
    (void)ChatLatexConverter::commandArgument(line, u"section");
    (void)tables::repairTableBlock(QStringList{line.toString()});
    (void)tables::looksLikeTableRow(line);
    (void)endsWithLabel(line);
  }
}

} // namespace yorb::fuzz
