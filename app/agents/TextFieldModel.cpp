/*
 * Stores a field's text and selection through one private step, apply(), which the program's and
 * the user's setters share and which signals only real changes. editByUser() adds the length cut
 * and the edited mark.
 */
#include "agents/TextFieldModel.h"

#include "core/text/CodePoints.h"

#include <utility>

namespace yorb::agents {

TextFieldModel::TextFieldModel(QString text, QObject* parent)
    : QObject(parent), text_(std::move(text)) {}

void TextFieldModel::setText(QString text) {
  const int end = int(text.size());
  apply(std::move(text), end, end);
}

void TextFieldModel::setValue(QString text, int selectionStart, int selectionEnd) {
  apply(std::move(text), selectionStart, selectionEnd);
}

void TextFieldModel::editByUser(QString text, int selectionStart, int selectionEnd) {
  if (maxCodePoints_ > 0 && text::codePointCount(text) > maxCodePoints_)
    text.truncate(text::codePointOffset(text, maxCodePoints_));
  // Compared after the cut and before apply() replaces text_; input cut back to the present text
  // is no edit.
  if (text != text_) userEdited_ = true;
  apply(std::move(text), selectionStart, selectionEnd);
}

void TextFieldModel::selectByUser(int selectionStart, int selectionEnd) {
  apply(text_, selectionStart, selectionEnd);
}

void TextFieldModel::apply(QString text, int start, int end) {
  const int size = int(text.size());
  if (start < 0 || end < 0) {
    start = -1;
    end = -1;
  } else {
    // For "abc", 2 to 9 becomes 2 to 3.
    start = qMin(start, size);
    end = qMin(end, size);
  }
  if (text == text_ && start == start_ && end == end_) return;
  text_ = std::move(text);
  start_ = start;
  end_ = end;
  Q_EMIT changed();
}

} // namespace yorb::agents
