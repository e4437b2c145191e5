#pragma once

// The composer's input without widgets: its value (text, selection, composing range) and its
// focus, which the page's text field mirrors, and the safe forms of a value the composer keeps.

#include "core/views/DigitsOnlyInputFormatter.h"

#include <QObject>
#include <QString>

#include <functional>

namespace yorb::chat {

using core::TextAffinity;
using core::TextEditingValue;

// One edit of the composer's value, queued while an input method composes.
struct DeferredComposerEdit {
  std::function<TextEditingValue(const TextEditingValue&)> edit;
  bool refocus = false; // the refocus target takes the focus after the edit
};

// A composing range that is open now: both ends set, different, within the text.
bool isComposingRangeOpen(const TextEditingValue& value);
// The selection limited to a text of `length` code units; a caret at the end when any offset is
// negative.
TextEditingValue clampSelection(const TextEditingValue& value, int length);
// No range for a negative, empty or (after limiting to the text) reversed range.
TextEditingValue clampComposingRange(const TextEditingValue& value, int length);
// Both of the above for the value's own text.
TextEditingValue normalizeComposerValue(const TextEditingValue& value);
// The text with a collapsed caret at its end and no composing range.
TextEditingValue caretAtEnd(const QString& text);

// The composer's value. Listeners hear every change (valueChanged), never an equal value.
class ComposerTextController : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  const TextEditingValue& value() const { return value_; }
  const QString& text() const { return value_.text; }
  void setValue(const TextEditingValue& value);
  // After dispose the value stays as it is and nobody hears of changes.
  void dispose();
  bool isDisposed() const { return disposed_; }

Q_SIGNALS:
  void valueChanged();

private:
  TextEditingValue value_;
  bool disposed_ = false;
};

// The focus of one input. The page reports the field's real focus with setHasFocus; logic asks
// for it with requestFocus and drops it with unfocus.
class ComposerFocusNode : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  bool hasFocus() const { return hasFocus_; }
  bool canRequestFocus() const { return canRequestFocus_ && !disposed_; }
  void setCanRequestFocus(bool can) { canRequestFocus_ = can; }
  void requestFocus();
  void unfocus() { setHasFocus(false); }
  void setHasFocus(bool focused);
  void dispose();

Q_SIGNALS:
  void focusChanged();
  // Asked for by logic; the page moves the real focus.
  void focusRequested();

private:
  bool hasFocus_ = false;
  bool canRequestFocus_ = true;
  bool disposed_ = false;
};

} // namespace yorb::chat
