#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Numbers as the chart diagrams write them. Reading reports failure instead of throwing.
namespace yorb::diagrams::MermaidChartNumbers {

// A decimal number: surrounding white space, an optional sign, digits with an optional fraction
// (".5" and "5." both read) and an optional exponent. No thousands separators, no hexadecimal,
// no "Infinity" or "NaN"; a value too large for a double does not read either, since no chart
// can place it.
std::optional<double> readNumber(QStringView text);

// A whole number in int range: surrounding white space, an optional sign and decimal digits.
std::optional<int> readWholeNumber(QStringView text);

// The value as ECMAScript's number-to-text writes it ("2.5", "0.001", "1e-7"), except that a
// whole value is always written out in full, without an exponent; -0 is "0". Non-finite values,
// which readNumber() never yields, are "0".
QString numberText(double value);

} // namespace yorb::diagrams::MermaidChartNumbers
