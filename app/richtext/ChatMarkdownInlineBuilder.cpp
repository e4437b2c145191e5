/*
 * Flattens a tree of inline nodes into a list of spans, each carrying its fully resolved style.
 * The public entry points start at nesting 0; a run passes its nodes on one by one, and a styled
 * node runs its children again with a changed style, so the style travels down by argument and the
 * spans collect in one shared list. Links and nodes nested too deep go through the plain-text walk
 * instead, which needs no recursion. The style sheet is held by reference and must outlive the
 * builder.
 */
#include "richtext/ChatMarkdownInlineBuilder.h"

#include "core/net/AllowedLinkUri.h"
#include "core/text/TextTrim.h"
#include "richtext/ChatMarkdownStyleSheet.h"

#include <cmath>

namespace yorb::richtext {

namespace {

using T = ChatMarkdownNodeType;

const QString kText = QStringLiteral("text");
const QString kSrc = QStringLiteral("src");
const QString kAlt = QStringLiteral("alt");
const QString kTitle = QStringLiteral("title");
const QString kTex = QStringLiteral("tex");
const QString kHref = QStringLiteral("href");
const QString kLabel = QStringLiteral("label");
const QString kPoster = QStringLiteral("poster");
const QString kWidth = QStringLiteral("width");

bool isBreak(const ChatMarkdownNode& node) {
  return node.type() == T::softBreak || node.type() == T::hardBreak;
}

// The result is a view into the caller's string, so that string has to stay alive while it is
// used. Only spaces and tabs go; a string of nothing else gives an empty view.
QStringView withoutLeadingBlanks(QStringView s) {
  qsizetype i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
    ++i;
  return s.sliced(i);
}

// Accepts a number or a string holding one: " 320 " gives 320, while "320px" gives nothing because
// the whole trimmed string must parse. NaN and infinity count as absent too.
std::optional<double> realAttr(const ChatMarkdownNode& node, const QString& key) {
  const QVariant v = node.attr(key);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const double d =
      v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Empty text adds no span, so callers need not check for it. An empty `link` leaves the run
// untappable.
void appendText(ChatMarkdownSpans& out, QString text, const ChatMarkdownTextStyle& style,
                QString link = {}) {
  if (text.isEmpty()) return;
  ChatMarkdownSpan span;
  span.text = std::move(text);
  span.style = style;
  span.linkTarget = std::move(link);
  out.append(std::move(span));
}

// The span's text stays empty; what can be shown in place of the embed travels in its own fallback
// fields.
void appendEmbed(ChatMarkdownSpans& out, ChatMarkdownEmbed embed,
                 const ChatMarkdownTextStyle& style) {
  ChatMarkdownSpan span;
  span.style = style;
  span.embed = std::move(embed);
  out.append(std::move(span));
}

} // namespace

ChatMarkdownSpans ChatMarkdownInlineBuilder::spansOfRun(const ChatMarkdownNode::Children& nodes,
                                                        const ChatMarkdownTextStyle& style) const {
  std::vector<const ChatMarkdownNode*> run;
  run.reserve(nodes.size());
  for (const ChatMarkdownNode& n : nodes)
    run.push_back(&n);
  return spansOfRun(run, style);
}

ChatMarkdownSpans
ChatMarkdownInlineBuilder::spansOfRun(const std::vector<const ChatMarkdownNode*>& nodes,
                                      const ChatMarkdownTextStyle& style) const {
  ChatMarkdownSpans out;
  appendRun(out, nodes, style, 0);
  return out;
}

// The node is taken without its siblings, so a text that follows a break in its parent keeps its
// leading blanks here.
ChatMarkdownSpans ChatMarkdownInlineBuilder::spansOfNode(const ChatMarkdownNode& node,
                                                         const ChatMarkdownTextStyle& style) const {
  ChatMarkdownSpans out;
  appendNode(out, node, style, 0);
  return out;
}

void ChatMarkdownInlineBuilder::appendRun(ChatMarkdownSpans& out,
                                          const std::vector<const ChatMarkdownNode*>& nodes,
                                          const ChatMarkdownTextStyle& style, int nesting) const {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const ChatMarkdownNode& node = *nodes[i];
    // Blanks at the start of a line are dropped: "a", break, "  b" becomes "a", "\n", "b". Only
    // the direct sibling before counts, so a text that opens an emphasis after a break keeps its
    // blanks.
    if (node.type() == T::text && i > 0 && isBreak(*nodes[i - 1])) {
      // Held in a local because the trimmed view points into it.
      const QString text = node.stringAttr(kText);
      appendText(out, withoutLeadingBlanks(text).toString(), style);
      continue;
    }
    appendNode(out, node, style, nesting);
  }
}

void ChatMarkdownInlineBuilder::appendNode(ChatMarkdownSpans& out, const ChatMarkdownNode& node,
                                           const ChatMarkdownTextStyle& style, int nesting) const {
  // Bounds the recursion between this method and appendRun. A top node has nesting 0 and each
  // styled parent adds 1, so a node inside 48 of them is written as plain text in the style
  // reached so far.
  if (nesting >= kMaxNesting) {
    appendText(out, plainTextOfNode(node), style);
    return;
  }
  const auto children = [&](const ChatMarkdownTextStyle& inner) {
    std::vector<const ChatMarkdownNode*> run;
    run.reserve(node.children().size());
    for (const ChatMarkdownNode& n : node.children())
      run.push_back(&n);
    appendRun(out, run, inner, nesting + 1);
  };
  switch (node.type()) {
  case T::text:
    appendText(out, node.stringAttr(kText), style);
    return;
  case T::softBreak:
  case T::hardBreak:
    appendText(out, QStringLiteral("\n"), style);
    return;
  case T::emphasis:
    children(style.withItalic());
    return;
  case T::strong:
    children(style.withWeight(700));
    return;
  case T::strike:
    children(style.withLineThrough());
    return;
  case T::inlineCode: {
    // A text attribute wins even when it is empty; the children are read only when it is missing.
    const QString text =
        node.hasAttr(kText) ? node.stringAttr(kText) : plainTextOfNodes(node.children());
    appendText(out, text, style.overlaidWith(sheet_.inlineCode));
    return;
  }
  case T::link:
  case T::autolink:
    appendLink(out, node, style);
    return;
  case T::image: {
    const QString src = node.stringAttr(kSrc);
    // With no source there is nothing to load, so the alt text stands in the line as ordinary
    // text.
    if (src.isEmpty()) {
      appendText(out, node.stringAttr(kAlt), style);
      return;
    }
    ChatMarkdownEmbed e;
    e.kind = ChatMarkdownEmbedKind::image;
    e.src = src;
    e.alt = node.stringAttr(kAlt);
    appendEmbed(out, std::move(e), style);
    return;
  }
  case T::video: {
    const QString src = node.stringAttr(kSrc);
    if (src.isEmpty()) return;
    ChatMarkdownEmbed e;
    e.kind = ChatMarkdownEmbedKind::video;
    e.src = src;
    // Stays empty when the attribute is missing or not a finite number, which leaves the default
    // to whoever sizes the video.
    e.width = realAttr(node, kWidth);
    e.poster = node.stringAttr(kPoster);
    appendEmbed(out, std::move(e), style);
    return;
  }
  case T::audio: {
    const QString src = node.stringAttr(kSrc);
    if (src.isEmpty()) return;
    ChatMarkdownEmbed e;
    e.kind = ChatMarkdownEmbedKind::audio;
    e.src = src;
    e.title = node.stringAttr(kTitle);
    appendEmbed(out, std::move(e), style);
    return;
  }
  case T::mathInline: {
    ChatMarkdownEmbed e;
    e.kind = ChatMarkdownEmbedKind::mathInline;
    e.tex = node.hasAttr(kTex) ? node.stringAttr(kTex) : plainTextOfNodes(node.children());
    // For tex `x^2` the fallback reads `$x^2$`. It takes the inline-code look, while the formula
    // itself takes the inline-math one.
    e.fallbackText = u'$' + e.tex + u'$';
    e.fallbackStyle = style.overlaidWith(sheet_.inlineCode);
    appendEmbed(out, std::move(e), style.overlaidWith(sheet_.inlineMath));
    return;
  }
  case T::footnoteRef:
    // A label " 1 " shows as "[1]".
    appendText(out, u'[' + text::trimmed(node.stringAttr(kLabel)) + u']',
               style.overlaidWith(sheet_.footnoteLabel));
    return;
  // Node types without a look of their own add nothing themselves; their children show in the
  // surrounding style.
  default:
    children(style);
    return;
  }
}

// The label is flattened to plain text, so styles and images inside a link are lost and the link
// becomes a single span. The order of the tests matters: card, then unreadable card address, then
// fragment, then ordinary address.
void ChatMarkdownInlineBuilder::appendLink(ChatMarkdownSpans& out, const ChatMarkdownNode& node,
                                           const ChatMarkdownTextStyle& style) const {
  const QString label = plainTextOfNodes(node.children());
  const QString target = node.stringAttr(kHref);
  // A link without label text shows its address.
  const QString shown = label.isEmpty() ? target : label;
  if (std::optional<cards::ChatMessageCard> card = cards::ChatMessageCard::fromUri(target)) {
    ChatMarkdownEmbed e;
    e.kind = ChatMarkdownEmbedKind::card;
    e.card = std::move(card);
    e.centred = false;
    e.alt = shown;
    e.fallbackText = shown;
    e.fallbackStyle = style;
    appendEmbed(out, std::move(e), style);
    return;
  }
  // A card address that did not parse as a card shows as plain text, with neither link style nor
  // target. This must come after the card attempt, or good cards would end here.
  if (text::trimStartView(target).startsWith(u"yorb://card/", Qt::CaseInsensitive)) {
    appendText(out, shown, style);
    return;
  }
  const ChatMarkdownTextStyle linkStyle = style.overlaidWith(sheet_.link);
  // A fragment such as "#notes" looks like a link but gets no target.
  if (target.startsWith(u'#')) {
    appendText(out, shown, linkStyle);
    return;
  }
  const std::optional<QUrl> allowed = core::parseAllowedLinkUri(target);
  // An address that is not allowed keeps the link style, but its empty target makes the run
  // untappable.
  appendText(out, shown, linkStyle, allowed ? allowed->toString() : QString());
}

QString ChatMarkdownInlineBuilder::plainTextOfNodes(const ChatMarkdownNode::Children& nodes) {
  QString out;
  for (const ChatMarkdownNode& n : nodes)
    out += plainTextOfNode(n);
  return out;
}

QString ChatMarkdownInlineBuilder::plainTextOfNode(const ChatMarkdownNode& root) {
  // Pre-order with an explicit stack, so any depth of nesting is safe.
  QString out;
  std::vector<const ChatMarkdownNode*> pending{&root};
  while (!pending.empty()) {
    const ChatMarkdownNode& node = *pending.back();
    pending.pop_back();
    switch (node.type()) {
    case T::thematicBreak:
      out += QStringLiteral("---");
      break;
    case T::htmlBlockText:
    case T::mermaidBlock:
    case T::text:
    case T::inlineCode:
      out += node.stringAttr(kText);
      break;
    case T::mathBlock:
    case T::mathInline:
      out += node.stringAttr(kTex);
      break;
    case T::softBreak:
    case T::hardBreak:
      out += u'\n';
      break;
    case T::image:
      out += node.stringAttr(kAlt);
      break;
    case T::video:
      break;
    case T::audio:
      out += node.stringAttr(kTitle);
      break;
    case T::footnoteRef:
      out += node.stringAttr(kLabel);
      break;
    default:
      // Pushed last to first, so that the first child is popped next and the text comes out in
      // document order: for children a, b the stack takes b, then a.
      for (auto it = node.children().rbegin(); it != node.children().rend(); ++it)
        pending.push_back(&*it);
      break;
    }
  }
  return out;
}

} // namespace yorb::richtext
