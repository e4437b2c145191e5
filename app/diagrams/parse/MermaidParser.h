#pragma once

#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The diagram text parser. It has no state: every operation is a pure function of its input and
// never throws; the only side effect is debug log lines. The kind parsers live beside their models
// (MermaidFlowchart.h, ...) in this same namespace, and MermaidKindTable.cpp dispatches to them.
namespace yorb::diagrams::MermaidParser {

// The text of a "mermaid" block as one diagram model or one error text.
ChatMermaidParseResult parse(const QString& source);

// Writes "[MermaidParser] " + message to the debug log.
void log(const QString& message);

// The source with "\r\n" made "\n" and trimmed: what the frame and the statement splitter read.
QString normalize(const QString& source);

// The diagram lines of a normalised text: split at "\n", each line without its trailing white
// space, blank lines dropped. `starts`, when given, receives each line's offset in `normalized`.
QStringList diagramLines(const QString& normalized, QList<qsizetype>* starts = nullptr);

// Trims; then drops one enclosing pair of double quotes, else of single quotes.
QString unquote(QStringView text);
// "<br>", "<br/>", "<BR />" and a backslash-n pair become line breaks; the lines are trimmed.
QString expandLineBreaks(const QString& text);
// unquote() followed by expandLineBreaks(): the label form of flowchart texts.
QString cleanLabel(QStringView text);
// True when the statement, left-trimmed, starts with "%%".
bool isComment(QStringView statement);
// Splits a flowchart text at "\n" and ";" outside quotes, pipes and brackets.
QStringList splitStatements(const QString& text);

} // namespace yorb::diagrams::MermaidParser
