#include "diagrams/paint/MermaidNumberText.h"

#include <cmath>

namespace yorb::diagrams {

QString mermaidOneDecimal(double value) {
  if (std::isnan(value)) return QStringLiteral("nan");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
  // A value lies exactly halfway between two tenths only when it is an odd number of quarters
  // (x.25 or x.75); times 4 is exact in binary, and such values are far below 2^50.
  const double quarters = value * 4;
  if (std::abs(quarters) < 0x1p50 && quarters == std::trunc(quarters) &&
      std::fmod(quarters, 2.0) != 0) {
    // value * 10 is then exactly k + 0.5; away from zero is k + 1 in magnitude.
    const qint64 tenths = qint64(std::trunc(std::abs(value) * 10)) + 1;
    return QString(value < 0 ? QStringLiteral("-") : QString()) + QString::number(tenths / 10) +
           u'.' + QString::number(tenths % 10);
  }
  // Every other value has one nearest tenth, which Qt's conversion finds from the exact value
  // (and, unlike printf, whatever the C locale's decimal point is).
  return QString::number(value, 'f', 1);
}

} // namespace yorb::diagrams
