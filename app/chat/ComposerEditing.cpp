/*
 * Keeps a text input's value and focus consistent without a widget. The free functions fit a
 * value's selection and composing range to its text, and the two objects hold the value and the
 * focus flag and signal real changes. The controller stores what it is given, so a caller that
 * needs a fitted value runs normalizeComposerValue first.
 */
#include "chat/ComposerEditing.h"

#include <algorithm>

namespace yorb::chat {

bool isComposingRangeOpen(const TextEditingValue& value) {
  const int length = int(value.text.size());
  return value.composingStart >= 0 && value.composingEnd >= 0 &&
         value.composingStart != value.composingEnd && value.composingStart <= length &&
         value.composingEnd <= length;
}

TextEditingValue clampSelection(const TextEditingValue& value, int length) {
  TextEditingValue out = value;
  if (value.selectionStart() >= 0 && value.selectionBase >= 0 && value.selectionExtent >= 0) {
    out.selectionBase = std::min(value.selectionBase, length);
    out.selectionExtent = std::min(value.selectionExtent, length);
    return out;
  }
  out.selectionBase = out.selectionExtent = length;
  out.affinity = TextAffinity::downstream;
  out.selectionIsDirectional = false;
  return out;
}

TextEditingValue clampComposingRange(const TextEditingValue& value, int length) {
  TextEditingValue out = value;
  int start = value.composingStart;
  int end = value.composingEnd;
  if (start < 0 || end < 0 || start == end) {
    start = end = -1;
  } else {
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    // Limiting can empty a range: 5..9 in a text of 5 units becomes 5..5 and is dropped.
    if (start >= end) start = end = -1;
  }
  out.composingStart = start;
  out.composingEnd = end;
  return out;
}

TextEditingValue normalizeComposerValue(const TextEditingValue& value) {
  const int length = int(value.text.size());
  return clampComposingRange(clampSelection(value, length), length);
}

TextEditingValue caretAtEnd(const QString& text) {
  TextEditingValue value;
  value.text = text;
  value.selectionBase = value.selectionExtent = int(text.size());
  return value;
}

void ComposerTextController::setValue(const TextEditingValue& value) {
  if (disposed_ || value == value_) return;
  // Stored before the signal, so a slot that reads value() already sees the new one.
  value_ = value;
  Q_EMIT valueChanged();
}

void ComposerTextController::dispose() {
  disposed_ = true;
}

void ComposerFocusNode::requestFocus() {
  if (!canRequestFocus()) return;
  // Sent even when hasFocus_ is already true. If a slot reports the focus itself, the call below
  // finds no change and stays silent.
  Q_EMIT focusRequested();
  setHasFocus(true);
}

void ComposerFocusNode::setHasFocus(bool focused) {
  if (disposed_ || focused == hasFocus_) return;
  hasFocus_ = focused;
  Q_EMIT focusChanged();
}

void ComposerFocusNode::dispose() {
  // Cleared without focusChanged, so listeners are not told of this loss of focus.
  hasFocus_ = false;
  disposed_ = true;
}

} // namespace yorb::chat
