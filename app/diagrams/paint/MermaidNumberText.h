#pragma once

#include <QString>

namespace yorb::diagrams {

// `value` in fixed-point notation with exactly one digit after the point: the exact binary value
// taken to the nearest tenth, a tie going away from zero (6.25 gives "6.3", where printf's
// ties-to-even gives "6.2"). Not-a-number and the infinities give "nan", "inf" and "-inf".
QString mermaidOneDecimal(double value);

} // namespace yorb::diagrams
