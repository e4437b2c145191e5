#pragma once

// Binds a TextFieldModel to an editor: the editor shows the model's text and selection, and what
// the user types or selects goes to the model as the user's edit. Several editors may show one
// model (the page's field and the expanded editor); each follows the others through it. The
// binding lives as a child of the editor.

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace yorb::agents {

class TextFieldModel;

void bindTextField(QLineEdit* editor, TextFieldModel* model);
void bindTextField(QPlainTextEdit* editor, TextFieldModel* model);
void bindTextField(QTextEdit* editor, TextFieldModel* model);

} // namespace yorb::agents
