#pragma once

#include <QStringView>

#include <optional>

// Hand-written matchers for the statement patterns of the chart diagrams. Each behaves exactly as
// its ECMAScript pattern (given beside it) on any text, but in linear time: a backtracking engine
// goes quadratic on these patterns over long blank runs and then gives up with "no match".
namespace yorb::diagrams::MermaidChartPatterns {

inline constexpr char16_t quadrantCaptionPattern[] = u"^quadrant-([1-4])\\s+(.+)$";
inline constexpr char16_t quadrantPointPattern[] =
    u"^(.+?)\\s*:\\s*\\[\\s*(-?[0-9]*\\.?[0-9]+)\\s*,\\s*(-?[0-9]*\\.?[0-9]+)\\s*\\]$";
inline constexpr char16_t radarAxisPattern[] = u"^([^\\[\\]]+?)\\s*(?:\\[(.*)\\])?$";
inline constexpr char16_t radarCurvePattern[] =
    u"^([^\\[\\{]+?)\\s*(?:\\[(.*?)\\])?\\s*\\{(.*)\\}$";
inline constexpr char16_t journeyTaskPattern[] = u"^(.+):\\s*(\\d)\\s*:\\s*(.+)$";

struct QuadrantCaption {
  int quadrant = 0; // 1..4
  QStringView caption;
};
std::optional<QuadrantCaption> matchQuadrantCaption(QStringView s);

struct QuadrantPoint {
  QStringView label, x, y;
};
std::optional<QuadrantPoint> matchQuadrantPoint(QStringView s);

struct RadarAxis {
  QStringView id;
  std::optional<QStringView> label; // the bracket part, when present
};
std::optional<RadarAxis> matchRadarAxis(QStringView s);

struct RadarCurve {
  QStringView id;
  std::optional<QStringView> label; // the bracket part, when present
  QStringView body;                 // between the braces
};
std::optional<RadarCurve> matchRadarCurve(QStringView s);

struct JourneyTask {
  QStringView name;
  int digit = 0;
  QStringView actors;
};
std::optional<JourneyTask> matchJourneyTask(QStringView s);

} // namespace yorb::diagrams::MermaidChartPatterns
