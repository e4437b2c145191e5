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

// What may follow the run of a closing fence line: spaces and tabs only. The segment scanner, the
// normaliser and the block parser all close a code block by this one rule, so that they agree on
// where it ends (a no-break space after the run leaves the block open for all of them).
inline bool isClosingFenceTail(QStringView rest) noexcept {
  for (QChar c : rest) {
    if (c != u' ' && c != u'\t') return false;
  }
  return true;
}

// `s` starts with a plain run of `character` at least `length` long and only spaces and tabs
// follow it.
bool closesFence(QStringView s, QChar character, qsizetype length);

// At most 3 leading spaces, a run of `character` (plain or escaped) at least `length` long, and
// only spaces and tabs after it.
bool isClosingFence(QStringView line, QChar character, qsizetype length);

// The language an info string names: its first word, lower-cased, without a "language-" prefix.
QString fenceLanguage(QStringView info);

// The fence languages whose blocks hold prose rather than code.
bool isPlainFenceLanguage(QStringView language);

} // namespace yorb::richtext
