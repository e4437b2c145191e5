#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace yorb::diagrams {

struct DiagramTextStyle;

// Diagram colours are 32-bit ARGB. Light or dark is decided per diagram from the block's
// background colour alone; the application theme is never consulted.
inline constexpr quint32 mermaidInkColor = 0xFF2A2214;
inline constexpr quint32 mermaidNightColor = 0xFF111827;
inline constexpr quint32 mermaidSlateColor = 0xFF1F2937;
inline constexpr quint32 mermaidPaperColor = 0xFFF7F4EC;
inline constexpr quint32 mermaidWhiteColor = 0xFFFFFFFF;

// The colour with its alpha channel replaced (not multiplied) by `alpha` (0..1), the 8-bit value
// taken to the nearest integer with halves away from zero.
quint32 mermaidWithAlpha(quint32 color, double alpha);

// The sRGB relative luminance (channels linearised, then 0.2126 R + 0.7152 G + 0.0722 B).
double mermaidRelativeLuminance(quint32 color);
// Light only when (L + 0.05)^2 > 0.15: a luminance exactly on the threshold is dark.
bool isDarkDiagramLuminance(double luminance);
bool isDarkDiagramBackground(quint32 backgroundColor);

quint32 mermaidTextColor(std::optional<quint32> styleColor);
quint32 mermaidGraphTextColor(std::optional<quint32> styleColor);
quint32 mermaidSurfaceColor(quint32 backgroundColor);
quint32 mermaidBoxFillColor(quint32 backgroundColor);
quint32 mermaidLabelBackgroundColor(quint32 backgroundColor);
quint32 mermaidSubgraphFillColor(quint32 backgroundColor);
quint32 mermaidNodeFillColor(quint32 backgroundColor);
// The gantt chart's panel colour.
quint32 mermaidPanelColor(quint32 backgroundColor);

// The ten chart colours shared by the chart kinds; an item takes entry `order` mod 10.
inline constexpr std::array<quint32, 10> mermaidChartPalette = {
    0xFF0F766E, 0xFF1D4ED8, 0xFFB45309, 0xFF166534, 0xFF9A3412,
    0xFF7C3AED, 0xFFDB2777, 0xFF0891B2, 0xFF65A30D, 0xFFDC2626,
};
quint32 mermaidChartColor(int order);

// The style's font size, or 13 when unset.
double mermaidBaseFontSize(const DiagramTextStyle& style);

} // namespace yorb::diagrams
