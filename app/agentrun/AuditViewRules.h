#pragma once

// The rules behind the audit detail page's views, kept apart from the widgets so they are tested
// headless: the header's formatters, the status and quality classification, the span row's texts,
// the token chart's layout, zoom, hit test and bar geometry, and the span content sheet's content
// resolution and JSON lines.

#include "core/json/JsonReaders.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <optional>

namespace yorb::agentrun {

// Keeps member order, so a resolved `content` can follow its `content_id`.
using AuditOrderedJson = nlohmann::ordered_json;

// ---- Header and report formatters
// "—" for none; below 1000 "850ms"; else seconds with two decimals, "1.50s".
QString formatAuditDuration(std::optional<qint64> ms);
// hh:mm:ss in `zone` of an ISO-8601 date-time (local time when it names no zone); the time-missing
// text when the value is no such text.
QString formatAuditClock(const json::Json& value,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());
// "—" when empty; up to 20 characters whole; else the first 10, "…" and the last 6.
QString shortenAuditId(const json::Json& value);
bool isAuditQualityComplete(const json::Json& value);

enum class AuditStatusTone { error, primary, tertiary };
struct AuditStatusLook {
  QString labelKey;
  AuditStatusTone tone = AuditStatusTone::tertiary;
};
AuditStatusLook auditStatusLook(const json::Json& status);

struct AuditQualityRowSpec {
  const char* labelKey;
  const char* qualityKey;
};
const std::array<AuditQualityRowSpec, 6>& auditQualityRows();
// The six rows are complete: the section's chip reads "completed", else "partial".
bool auditQualityAllComplete(const json::Json& quality);

// Code points of the icons the Parts give for statistics and span kinds.
char32_t auditStatIcon(const QString& labelKey);
char32_t auditSpanKindIcon(const QString& kind);

// ---- The span row
QString formatTokenCount(qint64 value);
// "1200 Input → 40 Output", each part only when its total is there.
QString auditSpanUsageLine(const json::Json& span);
QString auditSpanDurationText(const json::Json& span);
// The span's name, else its kind, else empty.
QString auditSpanTitle(const json::Json& span);

// ---- The token chart
inline constexpr double kAuditChartMargin = 12.0;
inline constexpr double kAuditChartHeight = 184.0;
inline constexpr double kAuditChartPlotTop = 14.0;
inline constexpr double kAuditChartPlotBottom = 30.0;
inline constexpr double kAuditZoomStep = 1.35;

struct AuditSpanUsage {
  qint64 input = 0;
  qint64 output = 0;
};
QList<AuditSpanUsage> auditSpanUsages(const QList<json::Json>& spans);
bool auditUsagePresent(const QList<AuditSpanUsage>& usages);

struct AuditSlotRange {
  int first = 0;
  int last = -1; // empty when last < first
};

struct AuditChartBar {
  QRectF rect;
  bool input = true;
  bool stub = false; // a zero value: a 2-unit mark
  int slot = 0;
};

// The chart's settings and the figures of its last layout.
class AuditTokenChartModel {
public:
  bool showInput = true;
  bool showOutput = true;
  bool fitAll = true;
  double slotWidth = 34.0;

  // Lays the chart out for `availableWidth` and `count` spans.
  void layout(double availableWidth, int count);
  double viewport() const { return viewport_; }
  double fitSlot() const { return fitSlot_; }
  int count() const { return count_; }
  // The slot width in use.
  double slot() const { return fitAll ? fitSlot_ : slotWidth; }
  double contentWidth() const;

  qint64 maxVisibleValue(const QList<AuditSpanUsage>& usages) const;
  // False when the change would hide the only shown series.
  bool toggleInput();
  bool toggleOutput();
  // Zooms by `factor` around the viewport's centre at `offset`; gives the slot position (in
  // slots) that stays under the centre.
  double zoom(double factor, double offset);
  // Where to scroll after the zoom, once the new layout is in: within [0, maxOffset].
  double scrollTargetFor(double anchor, double maxOffset) const;
  // The span index under x (content coordinates); none outside the slots.
  std::optional<int> slotAt(double x) const;
  AuditSlotRange visibleSlots(double offset) const;
  // The bars of the visible slots on a content of `height`, scrolled to `offset`.
  QList<AuditChartBar> bars(const QList<AuditSpanUsage>& usages, double height,
                            double offset) const;
  double barWidth() const;
  double barGap() const;

private:
  int shownSeries() const { return int(showInput) + int(showOutput); }

  double viewport_ = 1.0;
  double fitSlot_ = 34.0;
  int count_ = 0;
};

// ---- The span content sheet
// The content ids of maps whose `content` is missing or null, each once, in order of discovery.
QStringList collectPendingContentIds(const json::Json& value);
// The value with each loaded text put under `content` right after its `content_id`.
AuditOrderedJson resolveSpanContents(const json::Json& value, const QHash<QString, QString>& texts);
// The resolved span as the clipboard gets it: indented by two blanks.
QString auditSpanJsonText(const AuditOrderedJson& span);

// One line of the JSON view; a `content` text is a content line (drawn collapsible).
struct AuditJsonLine {
  QString text;
  bool content = false;
  QString contentText; // content lines: the raw text
  int depth = 0;
  QString path;
  bool trailingComma = false;
};
QList<AuditJsonLine> buildAuditJsonLines(const AuditOrderedJson& value, int depth = 0,
                                         const QString& path = QStringLiteral("$"),
                                         bool trailingComma = false,
                                         const std::optional<QString>& key = std::nullopt);
// A content line's text: indent, "\"content\": ", the text as a JSON string and the comma.
QString auditContentLineText(const AuditJsonLine& line);
QString auditJsonIndent(int depth);

} // namespace yorb::agentrun
