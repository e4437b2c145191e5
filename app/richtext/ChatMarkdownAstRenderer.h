#pragma once

#include "richtext/ChatMarkdownElement.h"
#include "richtext/ChatMarkdownInlineBuilder.h"
#include "richtext/ChatMarkdownNode.h"
#include "richtext/ChatMarkdownRenderMode.h"
#include "richtext/ChatMarkdownStyleSheet.h"

#include <optional>

namespace yorb::richtext {

// The application's own renderer of a node tree: every block node becomes one element of a
// column and every run of inline nodes one rich text. It builds the element tree once per
// content; ChatMarkdownAstView measures, places and paints it.
class ChatMarkdownAstRenderer {
public:
  static constexpr int kBlockGap = 10;
  static constexpr int kFlowGap = 4;
  static constexpr int kItemGap = 4;
  static constexpr int kListIndentPerDepth = 10;
  // Blocks nested deeper than this (quotes in quotes, lists in lists) show the rest of their
  // subtree as plain text, so a hostile tree cannot exhaust the stack.
  static constexpr int kMaxBlockNesting = 40;

  ChatMarkdownAstRenderer(const ChatMarkdownStyleSheet& sheet, ChatMarkdownCardContext cardContext)
      : sheet_(sheet), cardContext_(std::move(cardContext)), inline_(sheet) {}

  // The document column: the document's children at depth 0.
  ChatMarkdownElement build(const ChatMarkdownNode& document) const;

  std::vector<ChatMarkdownElement> buildChildren(const ChatMarkdownNode::Children& nodes,
                                                 int depth) const;
  std::optional<ChatMarkdownElement> buildBlock(const ChatMarkdownNode& node, int depth) const;
  ChatMarkdownElement buildFlow(const ChatMarkdownNode::Children& nodes, int depth) const;

  // The node's `text` attribute when not empty, else the plain texts of its children.
  static QString plainTextOf(const ChatMarkdownNode& node);
  // The marker of item `index` of a list node: "start+index." for an ordered list, else "•".
  static QString listMarker(const ChatMarkdownNode& list, int index);

  const ChatMarkdownStyleSheet& styleSheet() const { return sheet_; }
  const ChatMarkdownCardContext& cardContext() const { return cardContext_; }

private:
  ChatMarkdownElement column(std::vector<ChatMarkdownElement> items, std::vector<int> gaps) const;
  ChatMarkdownElement childrenColumn(const ChatMarkdownNode::Children& nodes, int depth,
                                     int nesting) const;
  std::vector<ChatMarkdownElement> childrenAt(const ChatMarkdownNode::Children& nodes, int depth,
                                              int nesting, std::vector<int>* gaps) const;
  std::optional<ChatMarkdownElement> block(const ChatMarkdownNode& node, int depth,
                                           int nesting) const;
  ChatMarkdownElement flow(const ChatMarkdownNode::Children& nodes, int depth, int nesting) const;
  ChatMarkdownElement itemRow(const ChatMarkdownNode& item, const QString& marker, int depth,
                              int nesting) const;
  ChatMarkdownElement richText(ChatMarkdownSpans spans, const ChatMarkdownTextStyle& style) const;
  ChatMarkdownElement plainText(const QString& text) const;

  const ChatMarkdownStyleSheet& sheet_;
  ChatMarkdownCardContext cardContext_;
  ChatMarkdownInlineBuilder inline_;
};

} // namespace yorb::richtext
