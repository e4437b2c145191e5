#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::richtext {

// A fence run at the start of a string.
struct FenceMarker {
  QChar character;        // backtick or tilde
  qsizetype length = 0;   // the run without backslashes, 3 or more
  qsizetype occupied = 0; // characters the run takes in the string (twice `length` when escaped)
};

// The fence character and run length of an opening fence line.
struct FenceOpening {
  QChar character;
  qsizetype length = 0;
  friend bool operator==(const FenceOpening&, const FenceOpening&) = default;
};

// A run of one repeated backtick or tilde, at least 3 long, written plainly or with a backslash
// before each character; a mixed run gives none.
std::optional<FenceMarker> fenceMarkerAt(QStringView s);

// A line that opens a fence: at most 3 characters of leading white space, then a fence run.
std::optional<FenceOpening> openingFenceOf(QStringView line);

// The lower-cased, trimmed text after the fence run when the line opens `fence`; else empty.
QString openingFenceInfo(QStringView line, FenceOpening fence);

// At most 3 leading spaces, a run of `character` at least `length` long, nothing but white space
// after it.
bool isClosingFence(QStringView line, QChar character, qsizetype length);

// The language an info string names: its first word, lower-cased, without a "language-" prefix.
QString fenceLanguage(QStringView info);

// The fence languages whose blocks hold prose rather than code.
bool isPlainFenceLanguage(QStringView language);

} // namespace yorb::richtext
