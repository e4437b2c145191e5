#include "agents/ui/TextFieldBinding.h"

#include "agents/TextFieldModel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace yorb::agents {

namespace {

// The document editors (QPlainTextEdit, QTextEdit) share this binding.
template <class Editor> class DocumentBinding : public QObject {
public:
  DocumentBinding(Editor* editor, TextFieldModel* model)
      : QObject(editor), editor_(editor), model_(model) {
    showModel();
    connect(model, &TextFieldModel::changed, this, &DocumentBinding::showModel);
    connect(editor, &Editor::textChanged, this, &DocumentBinding::takeEdit);
    connect(editor, &Editor::cursorPositionChanged, this, &DocumentBinding::takeSelection);
  }

private:
  void showModel() {
    if (!model_ || updating_) return;
    updating_ = true;
    if (editor_->toPlainText() != model_->text()) editor_->setPlainText(model_->text());
    const int size = int(editor_->document()->characterCount()) - 1;
    QTextCursor cursor = editor_->textCursor();
    const int start =
        qBound(0, model_->hasSelection() ? model_->selectionStart() : model_->caret(), size);
    const int end = qBound(0, model_->caret(), size);
    if (cursor.anchor() != start || cursor.position() != end) {
      cursor.setPosition(start);
      cursor.setPosition(end, QTextCursor::KeepAnchor);
      editor_->setTextCursor(cursor);
    }
    updating_ = false;
  }
  void takeEdit() {
    if (!model_ || updating_) return;
    const QTextCursor cursor = editor_->textCursor();
    updating_ = true;
    model_->editByUser(editor_->toPlainText(), cursor.selectionStart(), cursor.selectionEnd());
    updating_ = false;
    // The model may have cut what was typed beyond its limit.
    if (editor_->toPlainText() != model_->text()) showModel();
  }
  void takeSelection() {
    if (!model_ || updating_) return;
    const QTextCursor cursor = editor_->textCursor();
    if (editor_->toPlainText() != model_->text()) return; // the text change reports it
    updating_ = true;
    model_->selectByUser(cursor.selectionStart(), cursor.selectionEnd());
    updating_ = false;
  }

  Editor* editor_;
  QPointer<TextFieldModel> model_;
  bool updating_ = false;
};

class LineBinding : public QObject {
public:
  LineBinding(QLineEdit* editor, TextFieldModel* model)
      : QObject(editor), editor_(editor), model_(model) {
    showModel();
    connect(model, &TextFieldModel::changed, this, &LineBinding::showModel);
    connect(editor, &QLineEdit::textEdited, this, &LineBinding::takeEdit);
    connect(editor, &QLineEdit::cursorPositionChanged, this, &LineBinding::takeSelection);
    connect(editor, &QLineEdit::selectionChanged, this, &LineBinding::takeSelection);
  }

private:
  void showModel() {
    if (!model_ || updating_) return;
    updating_ = true;
    if (editor_->text() != model_->text()) editor_->setText(model_->text());
    if (model_->hasSelection())
      editor_->setSelection(model_->selectionStart(),
                            model_->selectionEnd() - model_->selectionStart());
    else if (editor_->cursorPosition() != model_->caret())
      editor_->setCursorPosition(model_->caret());
    updating_ = false;
  }
  void takeEdit(const QString& text) {
    if (!model_ || updating_) return;
    updating_ = true;
    model_->editByUser(text, selectionStart(), selectionEnd());
    updating_ = false;
    if (editor_->text() != model_->text()) showModel();
  }
  void takeSelection() {
    if (!model_ || updating_ || editor_->text() != model_->text()) return;
    updating_ = true;
    model_->selectByUser(selectionStart(), selectionEnd());
    updating_ = false;
  }
  int selectionStart() const {
    return editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
  }
  int selectionEnd() const {
    return editor_->hasSelectedText() ? editor_->selectionEnd() : editor_->cursorPosition();
  }

  QLineEdit* editor_;
  QPointer<TextFieldModel> model_;
  bool updating_ = false;
};

} // namespace

void bindTextField(QLineEdit* editor, TextFieldModel* model) {
  if (editor && model) new LineBinding(editor, model);
}

void bindTextField(QPlainTextEdit* editor, TextFieldModel* model) {
  if (editor && model) new DocumentBinding<QPlainTextEdit>(editor, model);
}

void bindTextField(QTextEdit* editor, TextFieldModel* model) {
  if (editor && model) new DocumentBinding<QTextEdit>(editor, model);
}

} // namespace yorb::agents
