#pragma once

#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QStringList>
#include <QStringView>

#include <array>
#include <span>

namespace yorb::diagrams {

// How a kind recognises its header line (trimmed).
enum class MermaidHeaderTest {
  equal,          // the line is one of the headers
  prefix,         // the line starts with the header
  equalLowerCase, // the lower-cased line is one of the headers
  statementSearch // the flowchart: a statement anywhere matches the header expression
};

// One diagram kind: how its header is recognised and which parser reads it. A kind whose parser
// is not built yet has neither parser and is answered with an error text.
struct MermaidKindEntry {
  using LinesParser = ChatMermaidParseResult (*)(const QStringList& lines);
  using TextParser = ChatMermaidParseResult (*)(const QString& text);

  ChatMermaidDiagramKind kind;
  const char16_t* name;                   // in error texts
  std::array<const char16_t*, 4> headers; // unused slots are null
  MermaidHeaderTest test;
  LinesParser parseLines; // takes the diagram lines (the flowchart: its statements)
  TextParser parseText;   // takes the text from the header line on (the mindmap)

  bool built() const { return parseLines || parseText; }
  bool matchesHeader(QStringView header) const;
};

// The twenty kinds in the order their header tests run.
std::span<const MermaidKindEntry> mermaidKindTable();

// The first kind, flowchart excluded, whose header test holds for `header`; null when none.
const MermaidKindEntry* mermaidKindForHeader(QStringView header);

// The entry's parser on `input` (lines, or the text for a text parser), or the error of a kind
// whose parser is not built.
ChatMermaidParseResult dispatchMermaidKind(const MermaidKindEntry& entry, const QStringList& lines,
                                           const QString& text);

} // namespace yorb::diagrams
