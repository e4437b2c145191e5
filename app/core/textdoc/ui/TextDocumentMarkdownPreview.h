#pragma once

class QString;
class QWidget;

namespace yorb::core {

// The rendered Markdown of a document, in a vertically scrolling view with 20 logical pixels of
// space left and right, 16 above and 40 below. For now the toolkit's own Markdown reader draws
// it; the application's rich-text view takes its place behind this one function.
QWidget* createTextDocumentMarkdownPreview(const QString& markdown, QWidget* parent = nullptr);

} // namespace yorb::core
