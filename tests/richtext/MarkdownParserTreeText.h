#pragma once

#include "richtext/ChatMarkdownNode.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace yorb::richtext::testing {

// A compact picture of a tree: type names, children in parentheses, text nodes as their text in
// quotes ("paragraph('a ' strong('b'))"); the document itself is left out.
QString outline(const ChatMarkdownNode& node);

// Every node of `type` below `root`, in pre-order.
std::vector<ChatMarkdownNode> nodesOfType(const ChatMarkdownNode& root, ChatMarkdownNodeType type);

// The text attributes of all `text` nodes, concatenated in order.
QString allText(const ChatMarkdownNode& root);

// Deepest nesting below `root` (0 for a node without children).
int treeDepth(const ChatMarkdownNode& root);

} // namespace yorb::richtext::testing
