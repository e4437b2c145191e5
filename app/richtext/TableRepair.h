#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace yorb::richtext {

// Rewrites the pipe tables agents write in broken shapes (no delimiter row, glued rows, look-alike
// bars and dashes, stray dashes, block-quoted, fenced) into one canonical form:
// "| a | b |", "| --- | :---: |", ...
namespace tables {

enum class TableColumnAlignment { none, left, center, right };

using Row = std::vector<QString>;

QString normalizeBars(QStringView s);
bool hasBar(QStringView s);
Row splitCells(QStringView line);
std::vector<qsizetype> pipePositions(QStringView s);
bool isDelimiterCell(QStringView cell);
bool isDelimiterRow(const Row& row);
bool isDelimiterFragment(QStringView cell);
// Bars made "|", trimmed, blank lines dropped, rows glued onto one line cut apart.
QStringList splitGluedRows(const QList<QStringView>& lines);
std::optional<QStringList> repairTableBlock(const QStringList& lines);
Row fitRow(const Row& row, qsizetype n);
QString rowText(const Row& cells);
std::vector<TableColumnAlignment> alignmentsOf(const Row& row, qsizetype n);
QString delimiterRowText(const std::vector<TableColumnAlignment>& alignments);
bool looksLikeTableRow(QStringView line);
bool isTableLike(QStringView line);

} // namespace tables

QString repairQuotedTables(const QString& text);
QString repairTablesInText(const QString& text);
QString separateRuleAfterTable(const QString& text);
// The canonical table a fence body holds, or none.
std::optional<QString> repairFencedTable(QStringView body);
// Whether the inner lines of a plain fence are a table.
bool isFencedTable(const QList<QStringView>& lines);

} // namespace yorb::richtext
