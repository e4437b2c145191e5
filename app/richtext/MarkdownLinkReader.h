#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace yorb::richtext {

struct MarkdownLinkReference {
  QString destination;
  QString title;
};

// The pieces of link syntax that inline links and link reference definitions share. Each reads
// at `pos` and returns the position after what it read, or -1 when nothing of its kind is there.
class MarkdownLinkReader {
public:
  // "[...]" of at most 999 characters, without unescaped brackets inside.
  static qsizetype readLabel(QStringView s, qsizetype pos);
  // "<...>" or a run with balanced parentheses; the result is unescaped and percent-encoded.
  static qsizetype readDestination(QStringView s, qsizetype pos, QString* destination);
  // '"..."', "'...'" or "(...)", unescaped.
  static qsizetype readTitle(QStringView s, qsizetype pos, QString* title);
  // One link reference definition at the start of `s` into `references` (an earlier definition
  // of the same label wins); returns the length read, 0 when there is none.
  static qsizetype readReferenceDefinition(QStringView s,
                                           QHash<QString, MarkdownLinkReference>& references);
};

} // namespace yorb::richtext
