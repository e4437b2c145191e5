#pragma once

#include "richtext/ChatMarkdownRenderMode.h"

#include <QString>

class QWidget;

namespace yorb::richtext {

class ChatMarkdownStyleSheet;

// The view of a text the native renderer does not draw: the fallback renderer's element tree of
// the normalised text, laid out like every other Markdown view, with the formulas at their fixed
// sizes.
QWidget* buildFallbackMarkdownView(const QString& text, const ChatMarkdownStyleSheet& sheet,
                                   const ChatMarkdownCardContext& context);

} // namespace yorb::richtext
