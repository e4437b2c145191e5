/*
 * Derives a diagram's ARGB colours from its background colour. The background is reduced to a
 * luminance and held against one threshold, and the fill and panel functions use that answer to
 * choose between two colours or two strengths of white. The text colours ignore the background and
 * take the style's colour, or the ink colour, at a fixed alpha. There is no shared state, so calls
 * may come in any order.
 */
#include "diagrams/paint/MermaidColors.h"

#include "diagrams/paint/DiagramTextStyle.h"

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

quint32 mermaidWithAlpha(quint32 color, double alpha) {
  // Clamping keeps the result within 8 bits; 0.86 gives 219.3, which becomes 219 (0xDB).
  const long a = std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0);
  return (quint32(a) << 24) | (color & 0x00FFFFFFu);
}

namespace {

double linearChannel(quint32 channel) {
  const double c = double(channel) / 255.0;
  // Channel values up to 10 (10/255 = 0.0392) take the straight part of the curve, 11 and above
  // the power.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double mermaidRelativeLuminance(quint32 color) {
  // Alpha is left out, so a transparent white background still counts as light.
  const double r = linearChannel((color >> 16) & 0xFF);
  const double g = linearChannel((color >> 8) & 0xFF);
  const double b = linearChannel(color & 0xFF);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

bool isDarkDiagramLuminance(double luminance) {
  // Solved for the luminance, the threshold lies at about 0.337.
  const double v = luminance + 0.05;
  return !(v * v > 0.15);
}

bool isDarkDiagramBackground(quint32 backgroundColor) {
  return isDarkDiagramLuminance(mermaidRelativeLuminance(backgroundColor));
}

quint32 mermaidTextColor(std::optional<quint32> styleColor) {
  return mermaidWithAlpha(styleColor.value_or(mermaidInkColor), 0.86);
}

quint32 mermaidGraphTextColor(std::optional<quint32> styleColor) {
  return mermaidWithAlpha(styleColor.value_or(mermaidInkColor), 0.88);
}

quint32 mermaidSurfaceColor(quint32 backgroundColor) {
  return mermaidWithAlpha(mermaidWhiteColor, isDarkDiagramBackground(backgroundColor) ? 0.04 : 0.9);
}

quint32 mermaidBoxFillColor(quint32 backgroundColor) {
  return mermaidWithAlpha(mermaidWhiteColor,
                          isDarkDiagramBackground(backgroundColor) ? 0.08 : 0.94);
}

quint32 mermaidLabelBackgroundColor(quint32 backgroundColor) {
  return isDarkDiagramBackground(backgroundColor) ? mermaidWithAlpha(mermaidNightColor, 0.96)
                                                  : mermaidWithAlpha(mermaidWhiteColor, 0.96);
}

quint32 mermaidSubgraphFillColor(quint32 backgroundColor) {
  return isDarkDiagramBackground(backgroundColor) ? mermaidNightColor : mermaidPaperColor;
}

quint32 mermaidNodeFillColor(quint32 backgroundColor) {
  return isDarkDiagramBackground(backgroundColor) ? mermaidSlateColor : mermaidWhiteColor;
}

quint32 mermaidPanelColor(quint32 backgroundColor) {
  return isDarkDiagramBackground(backgroundColor) ? mermaidWithAlpha(mermaidWhiteColor, 0.03)
                                                  : 0xFFF0F5FF;
}

quint32 mermaidChartColor(int order) {
  const int n = int(mermaidChartPalette.size());
  // The added n brings negative orders into range: -1 gives entry 9, and 12 gives entry 2.
  return mermaidChartPalette[std::size_t(((order % n) + n) % n)];
}

double mermaidBaseFontSize(const DiagramTextStyle& style) {
  return style.fontSize.value_or(13.0);
}

} // namespace yorb::diagrams
