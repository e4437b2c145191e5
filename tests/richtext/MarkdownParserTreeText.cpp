/*
 * Turns parsed trees into short strings, node lists and numbers that a test can compare in one
 * line. The helpers recurse once per tree level, so the depth of the tree is also the depth of the
 * call stack they use.
 */
#include "MarkdownParserTreeText.h"

#include <algorithm>

namespace yorb::richtext::testing {

namespace {

QString nodeOutline(const ChatMarkdownNode& n) {
  if (n.type() == ChatMarkdownNodeType::text)
    return u'\'' + n.stringAttr(QStringLiteral("text")) + u'\'';
  // Only text nodes show an attribute: trees that differ in another node's attributes give the
  // same outline.
  QString s = QString::fromLatin1(nodeTypeName(n.type()));
  if (!n.children().empty()) {
    QStringList parts;
    for (const ChatMarkdownNode& c : n.children())
      parts << nodeOutline(c);
    s += u'(' + parts.join(u' ') + u')';
  }
  return s;
}

void collect(const ChatMarkdownNode& n, ChatMarkdownNodeType type,
             std::vector<ChatMarkdownNode>& out) {
  // Tested before its children, so a root of the wanted type comes first.
  if (n.type() == type) out.push_back(n);
  for (const ChatMarkdownNode& c : n.children())
    collect(c, type, out);
}

} // namespace

QString outline(const ChatMarkdownNode& node) {
  QStringList parts;
  for (const ChatMarkdownNode& c : node.children())
    parts << nodeOutline(c);
  return parts.join(u' ');
}

std::vector<ChatMarkdownNode> nodesOfType(const ChatMarkdownNode& root, ChatMarkdownNodeType type) {
  std::vector<ChatMarkdownNode> out;
  collect(root, type, out);
  return out;
}

QString allText(const ChatMarkdownNode& root) {
  QString s;
  for (const ChatMarkdownNode& t : nodesOfType(root, ChatMarkdownNodeType::text))
    s += t.stringAttr(QStringLiteral("text"));
  return s;
}

int treeDepth(const ChatMarkdownNode& root) {
  int depth = 0;
  // Each level adds 1: root, paragraph, text gives 2.
  for (const ChatMarkdownNode& c : root.children())
    depth = std::max(depth, treeDepth(c) + 1);
  return depth;
}

} // namespace yorb::richtext::testing
