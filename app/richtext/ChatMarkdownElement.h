#pragma once

#include "richtext/ChatMarkdownInlineBuilder.h"
#include "richtext/ChatMarkdownNode.h"
#include "richtext/ChatMarkdownTextStyle.h"

#include <QString>

#include <optional>
#include <vector>

namespace yorb::richtext {

// One element of a rendered document, as the native renderer lays it out: built once per
// content, then measured and placed for each width by the view.
struct ChatMarkdownElement {
  enum class Kind {
    empty,       // zero size (a paragraph without content)
    column,      // children top to bottom, each after its gap
    richText,    // spans in one text flow
    divider,     // a 1-px rule
    quote,       // a bar on the left and 12 px of padding, then the child
    indent,      // the child moved right by `indent`
    itemRow,     // a list marker (text or check box) and the item's body
    footnoteRow, // a 20-px label column and the definition's body
    codeBlock,
    mermaid,
    table,
    mathBlock,
    image, // a block image
    video,
    audio,
  };

  Kind kind = Kind::empty;
  std::vector<ChatMarkdownElement> children;
  std::vector<int> gaps; // column: the gap above each child (0 for the first)

  ChatMarkdownSpans spans;     // richText
  ChatMarkdownTextStyle style; // richText: the paragraph's own style; marker/label style
  Qt::Alignment alignment = Qt::AlignLeft; // richText: how its lines stand (table cells)
  QString marker;                          // itemRow: the text marker; footnoteRow: the label
  std::optional<bool> checkbox;            // itemRow of a task item: ticked or empty
  int indent = 0;                          // indent
  QString text;                            // codeBlock, mermaid: the code; mathBlock: the formula
  QString language;                        // codeBlock
  ChatMarkdownNode node;                   // table: the table node
  std::optional<ChatMarkdownEmbed> media;  // image, video, audio

  static ChatMarkdownElement ofKind(Kind kind) {
    ChatMarkdownElement e;
    e.kind = kind;
    return e;
  }
};

} // namespace yorb::richtext
