/*
 * Builds a fresh value from the new text's digits, so the composing range, affinity and direction
 * fall back to their defaults.
 */
#include "core/views/DigitsOnlyInputFormatter.h"

namespace yorb::core {

TextEditingValue
DigitsOnlyInputFormatter::formatEditUpdate(const TextEditingValue&,
                                           const TextEditingValue& newValue) const {
  TextEditingValue out;
  out.text.reserve(newValue.text.size());
  for (QChar c : newValue.text)
    if (c >= u'0' && c <= u'9') out.text.append(c);
  // "a1b2" gives "12" with the caret at 2.
  out.selectionBase = out.selectionExtent = int(out.text.size());
  return out;
}

} // namespace yorb::core
