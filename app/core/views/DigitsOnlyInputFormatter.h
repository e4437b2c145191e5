#pragma once

#include <QString>

namespace yorb::core {

// Which side of a caret between two lines it belongs to.
enum class TextAffinity { downstream, upstream };

// The state of a text field: its text, its selection (base and extent, in UTF-16 units, with its
// affinity and whether it was made in one direction) and its composing range (-1 when there is
// none).
struct TextEditingValue {
  QString text;
  int selectionBase = 0;
  int selectionExtent = 0;
  int composingStart = -1;
  int composingEnd = -1;
  TextAffinity affinity = TextAffinity::downstream;
  bool selectionIsDirectional = false;

  int selectionStart() const {
    return selectionBase < selectionExtent ? selectionBase : selectionExtent;
  }
  int selectionEnd() const {
    return selectionBase < selectionExtent ? selectionExtent : selectionBase;
  }

  bool operator==(const TextEditingValue&) const = default;
};

// Keeps only the digits 0 to 9 of a field's new value and puts the cursor at the end, whatever the
// user edited (a paste in the middle included); no composing range is left.
struct DigitsOnlyInputFormatter {
  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) const;
};

} // namespace yorb::core
