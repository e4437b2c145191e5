/*
 * Turns a parsed node tree into a tree of elements by recursion. The public entry points start at
 * nesting 0 and lead to block(), which chooses an element by node type; containers come back to it
 * through childrenColumn(), flow() and itemRow() with a nesting one higher. Depth is a separate
 * count that rises only in flow() and sets nothing but list indentation. Runs of inline nodes go
 * to inline_ and come back as spans of one rich text. A node that yields no element is left out
 * together with its gap.
 */
#include "richtext/ChatMarkdownAstRenderer.h"

#include <cmath>

namespace yorb::richtext {

namespace {

using T = ChatMarkdownNodeType;
using Kind = ChatMarkdownElement::Kind;

// Media types count as inline here, so an image between words stays in the rich text of its run.
// Only a paragraph holding a single media node, or a media node that reaches block() directly,
// becomes a media element.
bool isInlineType(T type) {
  switch (type) {
  case T::text:
  case T::softBreak:
  case T::hardBreak:
  case T::emphasis:
  case T::strong:
  case T::strike:
  case T::inlineCode:
  case T::link:
  case T::image:
  case T::video:
  case T::audio:
  case T::mathInline:
  case T::autolink:
  case T::footnoteRef:
    return true;
  default:
    return false;
  }
}

// An attribute that is exactly the boolean true (a text "true" is not).
bool isTrue(const ChatMarkdownNode& node, const QString& key) {
  const QVariant v = node.attr(key);
  // The type check comes first because QVariant::toBool() also turns nonzero numbers and many
  // texts into true.
  return v.typeId() == QMetaType::Bool && v.toBool();
}

// An integral number attribute; none for texts, fractions and anything else.
std::optional<qint64> integerAttr(const ChatMarkdownNode& node, const QString& key) {
  const QVariant v = node.attr(key);
  switch (v.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
    return v.toLongLong();
  case QMetaType::Double: {
    const double d = v.toDouble();
    // The bound lies just below 2^53, up to which a double holds every integer exactly, and it
    // keeps the cast within qint64. So 3.0 gives 3, while 3.5, infinity and NaN give none.
    if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15) return qint64(d);
    return std::nullopt;
  }
  default:
    return std::nullopt;
  }
}

// Takes numbers and numeric text alike: " 320 " gives 320, while "50%" and an empty text give
// none.
std::optional<double> realAttr(const ChatMarkdownNode& node, const QString& key) {
  const QVariant v = node.attr(key);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const double d =
      v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
  // Text such as "inf" or "nan" parses successfully in Qt, so a successful parse alone is not
  // enough.
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

// The element's kind and the embed's kind are set side by side and must agree. Any type other than
// video and audio is built as an image, so callers check for a media type first.
ChatMarkdownElement mediaElement(const ChatMarkdownNode& node) {
  ChatMarkdownEmbed e;
  e.src = node.stringAttr(QStringLiteral("src"));
  Kind kind = Kind::image;
  switch (node.type()) {
  case T::video:
    kind = Kind::video;
    e.kind = ChatMarkdownEmbedKind::video;
    e.width = realAttr(node, QStringLiteral("width"));
    e.poster = node.stringAttr(QStringLiteral("poster"));
    break;
  case T::audio:
    kind = Kind::audio;
    e.kind = ChatMarkdownEmbedKind::audio;
    e.title = node.stringAttr(QStringLiteral("title"));
    break;
  default:
    e.kind = ChatMarkdownEmbedKind::image;
    e.alt = node.stringAttr(QStringLiteral("alt"));
    break;
  }
  ChatMarkdownElement element = ChatMarkdownElement::ofKind(kind);
  element.media = std::move(e);
  return element;
}

} // namespace

ChatMarkdownElement ChatMarkdownAstRenderer::build(const ChatMarkdownNode& document) const {
  // The document node does not pass through block(), so it uses up no nesting level and its own
  // fallbackReason() is not consulted.
  return childrenColumn(document.children(), 0, 0);
}

std::vector<ChatMarkdownElement>
ChatMarkdownAstRenderer::buildChildren(const ChatMarkdownNode::Children& nodes, int depth) const {
  // The caller gets the bare elements and no gaps, hence the null pointer.
  return childrenAt(nodes, depth, 0, nullptr);
}

std::optional<ChatMarkdownElement> ChatMarkdownAstRenderer::buildBlock(const ChatMarkdownNode& node,
                                                                       int depth) const {
  // The nesting limit counts from this node, wherever it sits in its tree.
  return block(node, depth, 0);
}

ChatMarkdownElement ChatMarkdownAstRenderer::buildFlow(const ChatMarkdownNode::Children& nodes,
                                                       int depth) const {
  return flow(nodes, depth, 0);
}

QString ChatMarkdownAstRenderer::plainTextOf(const ChatMarkdownNode& node) {
  const QString own = node.stringAttr(QStringLiteral("text"));
  if (!own.isEmpty()) return own;
  QString out;
  // Depth-first with an explicit stack: each node gives its own text or, without one, its
  // children's.
  std::vector<const ChatMarkdownNode*> pending;
  // Children are pushed last to first because the stack pops from its end: for children A and B it
  // receives B, A and hands out A first, which keeps document order.
  for (auto it = node.children().rbegin(); it != node.children().rend(); ++it)
    pending.push_back(&*it);
  while (!pending.empty()) {
    const ChatMarkdownNode& n = *pending.back();
    pending.pop_back();
    const QString text = n.stringAttr(QStringLiteral("text"));
    if (!text.isEmpty()) {
      out += text;
      continue;
    }
    for (auto it = n.children().rbegin(); it != n.children().rend(); ++it)
      pending.push_back(&*it);
  }
  return out;
}

QString ChatMarkdownAstRenderer::listMarker(const ChatMarkdownNode& list, int index) {
  if (!isTrue(list, QStringLiteral("ordered"))) return QStringLiteral("•");
  // With a start of 3 the item at index 2 gets "5."; a start that is missing or not an integer
  // counts as 1.
  const qint64 start = integerAttr(list, QStringLiteral("start")).value_or(1);
  return QString::number(start + index) + u'.';
}

ChatMarkdownElement ChatMarkdownAstRenderer::column(std::vector<ChatMarkdownElement> items,
                                                    std::vector<int> gaps) const {
  ChatMarkdownElement c = ChatMarkdownElement::ofKind(Kind::column);
  c.children = std::move(items);
  c.gaps = std::move(gaps);
  return c;
}

// Keeps both lists in step: gaps[i] is the space before element i, and a node without an element
// adds to neither. Three built blocks give the gaps 0, 10, 10.
std::vector<ChatMarkdownElement>
ChatMarkdownAstRenderer::childrenAt(const ChatMarkdownNode::Children& nodes, int depth, int nesting,
                                    std::vector<int>* gaps) const {
  std::vector<ChatMarkdownElement> out;
  for (const ChatMarkdownNode& node : nodes) {
    std::optional<ChatMarkdownElement> e = block(node, depth, nesting);
    if (!e) continue;
    // Runs before the element is appended, since an empty `out` is what marks the first element.
    if (gaps) gaps->push_back(out.empty() ? 0 : kBlockGap);
    out.push_back(std::move(*e));
  }
  return out;
}

ChatMarkdownElement ChatMarkdownAstRenderer::childrenColumn(const ChatMarkdownNode::Children& nodes,
                                                            int depth, int nesting) const {
  std::vector<int> gaps;
  // A statement of its own, because childrenAt() must have filled `gaps` before it is moved; the
  // order in which arguments of a single call are evaluated is not fixed.
  std::vector<ChatMarkdownElement> items = childrenAt(nodes, depth, nesting, &gaps);
  return column(std::move(items), std::move(gaps));
}

ChatMarkdownElement ChatMarkdownAstRenderer::richText(ChatMarkdownSpans spans,
                                                      const ChatMarkdownTextStyle& style) const {
  ChatMarkdownElement e = ChatMarkdownElement::ofKind(Kind::richText);
  e.spans = std::move(spans);
  e.style = style;
  return e;
}

ChatMarkdownElement ChatMarkdownAstRenderer::plainText(const QString& text) const {
  ChatMarkdownSpan span;
  span.text = text;
  span.style = sheet_.body;
  return richText({span}, sheet_.body);
}

std::optional<ChatMarkdownElement> ChatMarkdownAstRenderer::block(const ChatMarkdownNode& node,
                                                                  int depth, int nesting) const {
  // Both cases end the recursion with a single plain text. Nesting 0 to 39 builds normally and a
  // block at 40 is flattened. A list inside a list item costs one level, not two, because
  // itemRow() and flow() pass the nesting on unchanged.
  if (node.fallbackReason() || nesting >= kMaxBlockNesting) {
    const QString text = node.fallbackReason() ? plainTextOf(node)
                                               : ChatMarkdownInlineBuilder::plainTextOfNode(node);
    if (text.isEmpty()) return std::nullopt;
    return plainText(text);
  }
  const int inner = nesting + 1;
  switch (node.type()) {
  case T::document:
    return childrenColumn(node.children(), depth, inner);
  case T::heading: {
    // A level that is missing or not an integer counts as 1.
    const int level = int(integerAttr(node, QStringLiteral("level")).value_or(1));
    const ChatMarkdownTextStyle& style = sheet_.heading(level);
    return richText(inline_.spansOfRun(node.children(), style), style);
  }
  case T::paragraph: {
    // Must come before flow(), which would treat the lone media node as inline and put it into a
    // rich text.
    if (node.children().size() == 1) {
      const ChatMarkdownNode& only = node.children().front();
      if (only.type() == T::image || only.type() == T::video || only.type() == T::audio)
        return mediaElement(only);
    }
    return flow(node.children(), depth, inner);
  }
  case T::thematicBreak:
    return ChatMarkdownElement::ofKind(Kind::divider);
  case T::blockquote: {
    ChatMarkdownElement quote = ChatMarkdownElement::ofKind(Kind::quote);
    quote.children.push_back(childrenColumn(node.children(), depth, inner));
    return quote;
  }
  case T::list: {
    // itemRow() always gives a row, so the index advances with every child and the markers have no
    // holes: a start of 5 gives "5.", "6.", "7.".
    std::vector<ChatMarkdownElement> rows;
    std::vector<int> gaps;
    int index = 0;
    for (const ChatMarkdownNode& item : node.children()) {
      gaps.push_back(rows.empty() ? 0 : kItemGap);
      rows.push_back(itemRow(item, listMarker(node, index), depth, inner));
      ++index;
    }
    ChatMarkdownElement list = column(std::move(rows), std::move(gaps));
    // A list at depth 0 gets no wrapper. A list inside its item arrives through flow() at depth 1
    // and is indented by 10, and one inside that at depth 2 by 20.
    if (depth < 1) return list;
    ChatMarkdownElement indented = ChatMarkdownElement::ofKind(Kind::indent);
    indented.indent = kListIndentPerDepth * depth;
    indented.children.push_back(std::move(list));
    return indented;
  }
  // An item met outside a list has no index to number it by, so it gets the bullet; a task item
  // shows its checkbox instead.
  case T::listItem:
  case T::taskItem:
    return itemRow(node, QStringLiteral("•"), depth, inner);
  case T::codeBlock: {
    ChatMarkdownElement code = ChatMarkdownElement::ofKind(Kind::codeBlock);
    code.text = node.stringAttr(QStringLiteral("text"));
    code.language = node.stringAttr(QStringLiteral("language"));
    return code;
  }
  case T::table: {
    ChatMarkdownElement table = ChatMarkdownElement::ofKind(Kind::table);
    // Rows and cells are not turned into elements here; the element carries the table node for
    // later use.
    table.node = node;
    return table;
  }
  case T::mathBlock: {
    ChatMarkdownElement math = ChatMarkdownElement::ofKind(Kind::mathBlock);
    math.text = node.stringAttr(QStringLiteral("tex"));
    return math;
  }
  case T::mermaidBlock: {
    ChatMarkdownElement diagram = ChatMarkdownElement::ofKind(Kind::mermaid);
    diagram.text = node.stringAttr(QStringLiteral("text"));
    return diagram;
  }
  case T::footnoteDef: {
    ChatMarkdownElement row = ChatMarkdownElement::ofKind(Kind::footnoteRow);
    QString id = node.stringAttr(QStringLiteral("id"));
    // An id of "fn-2" gives the marker "2."; an id without the prefix is kept whole.
    if (id.startsWith(u"fn-")) id = id.sliced(3);
    row.marker = id + u'.';
    row.style = sheet_.footnoteLabel;
    row.children.push_back(childrenColumn(node.children(), depth, inner));
    return row;
  }
  case T::image:
  case T::video:
  case T::audio:
    return mediaElement(node);
  case T::text:
  case T::softBreak:
  case T::hardBreak:
  case T::emphasis:
  case T::strong:
  case T::strike:
  case T::inlineCode:
  case T::link:
  case T::mathInline:
  case T::autolink:
  case T::footnoteRef:
    return richText(inline_.spansOfNode(node, sheet_.body), sheet_.body);
  // Any other type yields no element, and its children are not visited.
  default:
    return std::nullopt;
  }
}

ChatMarkdownElement ChatMarkdownAstRenderer::flow(const ChatMarkdownNode::Children& nodes,
                                                  int depth, int nesting) const {
  // An item or paragraph without children still yields an element, so itemRow() can always add a
  // child to its row.
  if (nodes.empty()) return ChatMarkdownElement::ofKind(Kind::empty);
  bool allInline = true;
  for (const ChatMarkdownNode& n : nodes)
    allInline = allInline && isInlineType(n.type());
  if (allInline) return richText(inline_.spansOfRun(nodes, sheet_.body), sheet_.body);

  std::vector<ChatMarkdownElement> items;
  std::vector<int> gaps;
  std::vector<const ChatMarkdownNode*> run;
  // Turns the collected inline nodes into one rich text. Its gap is always 0, even after a block,
  // so text, list, text gives the gaps 0, 4, 0.
  const auto closeRun = [&] {
    if (run.empty()) return;
    gaps.push_back(0);
    items.push_back(richText(inline_.spansOfRun(run, sheet_.body), sheet_.body));
    run.clear();
  };
  for (const ChatMarkdownNode& n : nodes) {
    if (isInlineType(n.type())) {
      run.push_back(&n);
      continue;
    }
    // The text before a block has to be appended first to keep document order. This also splits
    // the run when the block then yields nothing.
    closeRun();
    // The only place where depth grows. Nesting is passed on as it is, because block() has already
    // raised it before calling here.
    std::optional<ChatMarkdownElement> e = block(n, depth + 1, nesting);
    if (!e) continue;
    gaps.push_back(items.empty() ? 0 : kFlowGap);
    items.push_back(std::move(*e));
  }
  // Inline nodes after the last block are still waiting in `run`.
  closeRun();
  // A single element stands alone without a column around it. The explicit move is needed because
  // front() is a reference, which a plain return would copy.
  if (items.size() == 1) return std::move(items.front());
  return column(std::move(items), std::move(gaps));
}

ChatMarkdownElement ChatMarkdownAstRenderer::itemRow(const ChatMarkdownNode& item,
                                                     const QString& marker, int depth,
                                                     int nesting) const {
  ChatMarkdownElement row = ChatMarkdownElement::ofKind(Kind::itemRow);
  row.style = sheet_.listMarker;
  // A row gets either a checkbox or a marker, so the marker passed in is ignored for a task item.
  if (item.type() == T::taskItem)
    row.checkbox = isTrue(item, QStringLiteral("checked"));
  else
    row.marker = marker;
  row.children.push_back(flow(item.children(), depth, nesting));
  return row;
}

} // namespace yorb::richtext
