#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

namespace yorb::diagrams {

// Dashes measured along the whole polyline: a dash of length `on` starts at every multiple of
// `period` of the distance from the first point and runs on across corners; the last one is cut
// at the end. (A pen's dash pattern scales with the pen width, so it cannot draw these.)
// Each dash is one subpath holding the corners it passes, so round joins stay round.
QPainterPath dashPath(const QPolygonF& polyline, double on, double period);

// A rounded rectangle whose corner radius is clamped to half its shorter side (a radius of 999
// gives a pill at any height).
QPainterPath pillPath(const QRectF& rect, double radius = 999.0);

} // namespace yorb::diagrams
