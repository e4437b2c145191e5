#pragma once

// TextFieldModel: the value of one editable text field (its text and selection) held by a
// controller, so the controller runs without widgets and a page binds it to a QLineEdit or a
// QPlainTextEdit. Positions are UTF-16 offsets, as Qt's editors count them; a collapsed selection
// is the caret. The model remembers whether the user has edited it, so a late refill from the
// service can leave typed text alone.

#include <QObject>
#include <QString>

namespace yorb::agents {

class TextFieldModel : public QObject {
  Q_OBJECT
public:
  explicit TextFieldModel(QString text = {}, QObject* parent = nullptr);

  const QString& text() const { return text_; }
  // -1 for both while the field has no selection (the caret is then after the last character).
  int selectionStart() const { return start_; }
  int selectionEnd() const { return end_; }
  bool hasSelection() const { return start_ >= 0 && end_ >= 0 && start_ != end_; }
  // The caret: the end of the selection, or the text's end without one.
  int caret() const { return end_ < 0 ? int(text_.size()) : end_; }

  // Set by the program: not an edit by the user.
  void setText(QString text); // the caret after the last character
  void setValue(QString text, int selectionStart, int selectionEnd);
  void clear() { setText({}); }

  // What the user typed or selected in the bound editor. Text beyond maxCodePoints is cut at a
  // code point, never inside a surrogate pair.
  void editByUser(QString text, int selectionStart, int selectionEnd);
  void selectByUser(int selectionStart, int selectionEnd);
  bool isUserEdited() const { return userEdited_; }

  // Unicode code points the user may enter; 0: no limit.
  void setMaxCodePoints(int limit) { maxCodePoints_ = limit; }
  int maxCodePoints() const { return maxCodePoints_; }

Q_SIGNALS:
  // The text or the selection changed (by the program or the user).
  void changed();

private:
  void apply(QString text, int start, int end);

  QString text_;
  int start_ = -1;
  int end_ = -1;
  int maxCodePoints_ = 0;
  bool userEdited_ = false;
};

} // namespace yorb::agents
