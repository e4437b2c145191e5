#include "core/text/ElidedText.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace yorb::text {

namespace {

constexpr QChar kEllipsis(0x2026);

bool isLineEnd(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
         c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85);
}

// The text's own lines without their ends ("\r\n" ends one line); blank ones are left out, since
// in a box of a few lines they would only take room.
QStringList ownLines(const QString& text) {
  QStringList out;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !isLineEnd(text[i])) continue;
    const QString line = text.mid(start, i - start);
    if (!line.trimmed().isEmpty()) out << line;
    start = i + 1;
  }
  return out;
}

// `rest` on one line; when more text follows it or it is too wide, it ends in an ellipsis.
QString lastLine(const QString& rest, bool more, const QFont& font, qreal width) {
  const QFontMetricsF metrics(font);
  const QString shown = rest.simplified();
  if (!more) return metrics.elidedText(shown, Qt::ElideRight, width);
  const QString marked = shown + kEllipsis;
  if (metrics.horizontalAdvance(marked) <= width) return marked;
  return metrics.elidedText(marked, Qt::ElideRight, width);
}

} // namespace

QStringList elidedLines(const QString& text, const QFont& font, qreal width, int maxLines) {
  QStringList lines;
  if (text.isEmpty() || maxLines <= 0 || width <= 0) return lines;
  // A text layout does not break at line ends: each of the text's lines is wrapped on its own.
  const QStringList own = ownLines(text);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  for (qsizetype p = 0; p < own.size() && lines.size() < maxLines; ++p) {
    const QString& paragraph = own[p];
    const bool laterLines = p + 1 < own.size();
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      const qsizetype end = line.textStart() + line.textLength();
      if (lines.size() == maxLines - 1) {
        // The last allowed line takes the rest of its line of text.
        lines << lastLine(paragraph.mid(line.textStart()), laterLines, font, width);
        break;
      }
      lines << paragraph.mid(line.textStart(), end - line.textStart()).trimmed();
    }
    layout.endLayout();
  }
  return lines;
}

} // namespace yorb::text
