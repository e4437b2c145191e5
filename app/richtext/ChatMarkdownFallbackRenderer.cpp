/*
 * Turns the parser's element tree into layout elements through two walks: one over blocks, which
 * makes columns, list rows, code and media, and one over inline content, which makes styled spans.
 * The block walk gathers loose inline nodes into paragraphs and re-enters itself through column()
 * for quotes, list items and containers. It hands down two counters: `depth` counts the lists
 * around a block and sets its indent, while `nesting` counts all containers and stops the
 * recursion at kMaxNesting. In the inline walk each tag lays its change over the style it was
 * given and passes the result to its children.
 */
#include "richtext/ChatMarkdownFallbackRenderer.h"

#include "core/net/AllowedLinkUri.h"
#include "records/cards/ChatMessageCard.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownTreeBuilder.h"
#include "richtext/LatexEnvironments.h"

namespace yorb::richtext {

namespace {

using Kind = ChatMarkdownElement::Kind;

// Stands in wherever a code block names no language, so such a block carries this name rather than
// an empty one.
const QString kDefaultLanguage = QStringLiteral("dart");

// The size test guards the two index reads. "hr" passes it and the letter test too, and is ruled
// out only by the digit range.
bool isHeading(const QString& tag) {
  return tag.size() == 2 && tag[0] == u'h' && tag[1] >= u'1' && tag[1] <= u'6';
}

// The tags that stand as blocks of their own; anything else is inline content.
bool isBlockTag(const QString& tag) {
  // Has to agree with block(): a tag handled there but absent here is sent to the inline walk and
  // never reaches its branch. A tag listed here without a branch there, such as "section" or
  // "div", is shown as a plain container.
  static const QStringList blocks{
      QStringLiteral("p"),          QStringLiteral("ul"),         QStringLiteral("ol"),
      QStringLiteral("li"),         QStringLiteral("blockquote"), QStringLiteral("hr"),
      QStringLiteral("pre"),        QStringLiteral("table"),      QStringLiteral("latex-block"),
      QStringLiteral("chat-video"), QStringLiteral("chat-audio"), QStringLiteral("mermaid-block"),
      QStringLiteral("section"),    QStringLiteral("div")};
  return isHeading(tag) || blocks.contains(tag);
}

bool isBlock(const MarkdownElement& node) {
  return node.isBlockHtml() || (node.isElement() && isBlockTag(node.tag()));
}

// Text nodes of the parser's tree are HTML text; raw HTML is shown as it came.
QString shownText(const MarkdownElement& node) {
  if (node.isRawHtml() || node.isBlockHtml()) return node.textValue();
  return ChatMarkdownTreeBuilder::decodeHtmlEntities(node.textValue());
}

QString decodedContent(const MarkdownElement& node) {
  return ChatMarkdownTreeBuilder::decodeHtmlEntities(node.textContent());
}

void appendText(ChatMarkdownSpans& out, const QString& text, const ChatMarkdownTextStyle& style) {
  // An empty span would make the list non-empty, and richText() would then give a text flow with
  // nothing in it instead of an empty element.
  if (text.isEmpty()) return;
  out.append(ChatMarkdownSpan{text, style, {}, {}});
}

// Gives nothing for a missing or unreadable value: " 320 " is 320, while "50%" is nothing, not 50.
std::optional<double> realAttribute(const MarkdownElement& e, QStringView name) {
  const std::optional<QString> value = e.attribute(name);
  if (!value) return std::nullopt;
  bool ok = false;
  const double n = value->trimmed().toDouble(&ok);
  return ok ? std::optional<double>(n) : std::nullopt;
}

// Treats every tag but the two players as an image. It does not look at whether there is an
// address: the callers test `src` first.
ChatMarkdownElement mediaElement(const MarkdownElement& e) {
  ChatMarkdownEmbed media;
  media.src = e.attribute(u"src").value_or(QString());
  Kind kind = Kind::image;
  if (e.tag() == u"chat-video") {
    kind = Kind::video;
    media.kind = ChatMarkdownEmbedKind::video;
    media.width = realAttribute(e, u"width");
    media.poster = e.attribute(u"poster").value_or(QString());
  } else if (e.tag() == u"chat-audio") {
    kind = Kind::audio;
    media.kind = ChatMarkdownEmbedKind::audio;
    media.title = e.attribute(u"title").value_or(QString());
  } else {
    media.kind = ChatMarkdownEmbedKind::image;
    media.alt = e.attribute(u"alt").value_or(QString());
  }
  ChatMarkdownElement element = ChatMarkdownElement::ofKind(kind);
  element.media = std::move(media);
  return element;
}

} // namespace

ChatMarkdownStyleSheet
ChatMarkdownFallbackRenderer::fallbackSheet(const ChatMarkdownStyleSheet& sheet) {
  // Works on a copy, in which only the two math sizes are replaced; every other style stays as
  // given.
  ChatMarkdownStyleSheet fixed = sheet;
  fixed.displayMath = fixed.displayMath.withSize(kDisplayMathSize);
  fixed.inlineMath = fixed.inlineMath.withSize(kInlineMathSize);
  return fixed;
}

ChatMarkdownElement ChatMarkdownFallbackRenderer::build(const QString& text) const {
  return buildElements(ChatMarkdownParser::parseElements(text));
}

ChatMarkdownElement
ChatMarkdownFallbackRenderer::buildElements(const MarkdownElement::Children& nodes) const {
  // Top-level blocks stand twice kBlockMargin apart, as do those in quotes and plain containers;
  // the content of list items uses a single one.
  return column(nodes, 0, 0, 2 * kBlockMargin);
}

// The code still ends with the fence's newline here; block() takes it off afterwards.
QString ChatMarkdownFallbackRenderer::preCode(const MarkdownElement& pre) {
  return decodedContent(pre);
}

// The language comes from the class of the first child, not of the `pre` itself. No child, a text
// node first, no class, or a class without a language all lead to the default.
QString ChatMarkdownFallbackRenderer::preLanguage(const MarkdownElement& pre) {
  const MarkdownElement::Children& kids = pre.children();
  if (kids.empty() || !kids.front().isElement()) return kDefaultLanguage;
  const std::optional<QString> cls = kids.front().attribute(u"class");
  if (!cls) return kDefaultLanguage;
  const QString language = ChatMarkdownTreeBuilder::languageFromClass(cls);
  return language.isEmpty() ? kDefaultLanguage : language;
}

// The attribute wins whenever it is present, even when empty, and is taken without decoding
// entities; the content counts only when there is no attribute. Unlike inlineMathTex(), the result
// also has its environments normalized.
QString ChatMarkdownFallbackRenderer::displayMathTex(const MarkdownElement& math) {
  const std::optional<QString> tex = math.attribute(u"tex");
  return normalizeLatexEnvironments(tex ? *tex : decodedContent(math));
}

QString ChatMarkdownFallbackRenderer::inlineMathTex(const MarkdownElement& math) {
  const std::optional<QString> tex = math.attribute(u"tex");
  return tex ? *tex : decodedContent(math);
}

ChatMarkdownElement
ChatMarkdownFallbackRenderer::richText(ChatMarkdownSpans spans,
                                       const ChatMarkdownTextStyle& style) const {
  // A heading or `p` without content keeps its place in the column as an empty element, while
  // blocks() drops an empty run of loose text.
  if (spans.isEmpty()) return ChatMarkdownElement::ofKind(Kind::empty);
  ChatMarkdownElement e = ChatMarkdownElement::ofKind(Kind::richText);
  e.spans = std::move(spans);
  e.style = style;
  return e;
}

ChatMarkdownElement ChatMarkdownFallbackRenderer::column(const MarkdownElement::Children& nodes,
                                                         int depth, int nesting, int gap) const {
  ChatMarkdownElement col = ChatMarkdownElement::ofKind(Kind::column);
  std::vector<int> gaps;
  col.children = blocks(nodes, depth, nesting, &gaps);
  // blocks() has left one zero for each child. The first stays 0 and the others take `gap`: three
  // children with a gap of 8 get 0, 8, 8.
  for (size_t i = 0; i < gaps.size(); ++i)
    gaps[i] = i == 0 ? 0 : gap;
  col.gaps = std::move(gaps);
  return col;
}

// Adds to `gaps` in step with the returned list, one entry for each child; column() relies on the
// two having the same length. Text, `em`, `p`, text gives three children: a paragraph of the first
// two nodes, the `p`, and another paragraph.
std::vector<ChatMarkdownElement>
ChatMarkdownFallbackRenderer::blocks(const MarkdownElement::Children& nodes, int depth, int nesting,
                                     std::vector<int>* gaps) const {
  std::vector<ChatMarkdownElement> out;
  // Inline content between blocks (a tight list item, loose text) is one paragraph.
  MarkdownElement::Children run;
  // Has to run before each block is added and once more after the loop: otherwise loose text would
  // land behind the block that follows it, or the last of it would be lost.
  const auto flush = [&] {
    if (run.empty()) return;
    ChatMarkdownElement text = richText(inlineSpans(run, sheet_.body), sheet_.body);
    run.clear();
    if (text.kind == Kind::empty) return;
    out.push_back(std::move(text));
    gaps->push_back(0);
  };
  for (const MarkdownElement& node : nodes) {
    if (!isBlock(node)) {
      // Whitespace between blocks is layout, not content.
      if (node.isText() && !node.isRawHtml() && node.textValue().trimmed().isEmpty() && run.empty())
        continue;
      // Blank text is kept once a run has begun, as it may be the space between two words, such as
      // one in bold and the next in italics.
      run.push_back(node);
      continue;
    }
    flush();
    // A block with nothing to show takes neither a place nor a gap.
    if (std::optional<ChatMarkdownElement> b = block(node, depth, nesting)) {
      out.push_back(std::move(*b));
      gaps->push_back(0);
    }
  }
  flush();
  return out;
}

ChatMarkdownElement ChatMarkdownFallbackRenderer::list(const MarkdownElement& node, int depth,
                                                       int nesting) const {
  const bool ordered = node.tag() == u"ol";
  // A `start` that is no integer counts as 1; with "5" the items are numbered 5., 6., 7.
  bool ok = false;
  const int start = node.attribute(u"start").value_or(QStringLiteral("1")).toInt(&ok);
  int index = ok ? start : 1;
  ChatMarkdownElement rows = ChatMarkdownElement::ofKind(Kind::column);
  for (const MarkdownElement& item : node.children()) {
    // Children that are no items are left out and do not use up a number.
    if (!item.isElement() || item.tag() != u"li") continue;
    ChatMarkdownElement row = ChatMarkdownElement::ofKind(Kind::itemRow);
    row.style = sheet_.listMarker;
    row.marker = ordered ? QString::number(index++) + u'.' : QStringLiteral("•");
    // The item's content is one list deeper, which is what indents a list inside it.
    row.children.push_back(column(item.children(), depth + 1, nesting + 1, kBlockMargin));
    // Pushed before the row itself, so the test for empty still tells whether this is the first
    // row.
    rows.gaps.push_back(rows.children.empty() ? 0 : 4);
    rows.children.push_back(std::move(row));
  }
  // An outermost list is not shifted. One at depth 1 moves by 10 and one at depth 2 by 20, each
  // counted from the item body it stands in.
  if (depth < 1) return rows;
  ChatMarkdownElement indented = ChatMarkdownElement::ofKind(Kind::indent);
  indented.indent = 10 * depth;
  indented.children.push_back(std::move(rows));
  return indented;
}

// Returns nothing when there is nothing to show. Raw HTML is dealt with before the nesting limit,
// as it has no children to descend into.
std::optional<ChatMarkdownElement>
ChatMarkdownFallbackRenderer::block(const MarkdownElement& node, int depth, int nesting) const {
  if (node.isBlockHtml()) {
    // Raw HTML is shown as written, never interpreted.
    const QString html = node.textValue().trimmed();
    if (html.isEmpty()) return std::nullopt;
    return richText({ChatMarkdownSpan{html, sheet_.body, {}, {}}}, sheet_.body);
  }
  const QString& tag = node.tag();
  if (nesting >= kMaxNesting) {
    // At the limit the whole subtree becomes one plain paragraph: its text stays, its structure
    // and styles go, and the recursion ends.
    const QString text = decodedContent(node);
    if (text.trimmed().isEmpty()) return std::nullopt;
    return richText({ChatMarkdownSpan{text, sheet_.body, {}, {}}}, sheet_.body);
  }
  if (isHeading(tag)) {
    // isHeading() has made sure that a single digit from 1 to 6 follows the letter, so "h3" asks
    // for level 3.
    const ChatMarkdownTextStyle& style = sheet_.heading(tag.sliced(1).toInt());
    return richText(inlineSpans(node.children(), style), style);
  }
  if (tag == u"p") {
    // A picture or player alone in its paragraph stands as a block.
    const MarkdownElement::Children& kids = node.children();
    // Holds only for an only child: with text beside it, a picture stays in the line. One without
    // an address is not lifted out either, and the inline walk then drops it, which leaves an
    // empty paragraph.
    if (kids.size() == 1 && kids.front().isElement() &&
        (kids.front().tag() == u"img" || kids.front().tag() == u"chat-video" ||
         kids.front().tag() == u"chat-audio") &&
        !kids.front().attribute(u"src").value_or(QString()).isEmpty())
      return mediaElement(kids.front());
    return richText(inlineSpans(kids, sheet_.body), sheet_.body);
  }
  if (tag == u"hr") return ChatMarkdownElement::ofKind(Kind::divider);
  if (tag == u"blockquote") {
    ChatMarkdownElement quote = ChatMarkdownElement::ofKind(Kind::quote);
    // `nesting` grows but `depth` does not: a quote is no list, so a list in a top-level quote
    // stays unindented.
    quote.children.push_back(column(node.children(), depth, nesting + 1, 2 * kBlockMargin));
    return quote;
  }
  if (tag == u"ul" || tag == u"ol") return list(node, depth, nesting);
  // Reached only by an item outside a list, since list() reads the children of its items itself.
  if (tag == u"li") return column(node.children(), depth, nesting + 1, kBlockMargin);
  if (tag == u"pre") {
    // The language also picks the kind of element: a fence named "mermaid" becomes a diagram.
    const QString language = preLanguage(node);
    ChatMarkdownElement code =
        ChatMarkdownElement::ofKind(language == u"mermaid" ? Kind::mermaid : Kind::codeBlock);
    // At most one newline comes off below, so code that ends in a blank line keeps it.
    code.text = preCode(node);
    // A trailing newline of the fence is not a line of the code.
    if (code.text.endsWith(u'\n')) code.text.chop(1);
    code.language = language;
    return code;
  }
  if (tag == u"mermaid-block") {
    ChatMarkdownElement diagram = ChatMarkdownElement::ofKind(Kind::mermaid);
    diagram.text = node.attribute(u"text").value_or(decodedContent(node));
    return diagram;
  }
  if (tag == u"table") {
    ChatMarkdownElement table = ChatMarkdownElement::ofKind(Kind::table);
    // A table is handed on as a document node and gets no child elements here.
    table.node = ChatMarkdownParser::convertNode(node);
    return table;
  }
  if (tag == u"latex-block") {
    ChatMarkdownElement math = ChatMarkdownElement::ofKind(Kind::mathBlock);
    math.text = displayMathTex(node);
    return math;
  }
  if (tag == u"chat-video" || tag == u"chat-audio") {
    if (node.attribute(u"src").value_or(QString()).isEmpty()) return std::nullopt;
    return mediaElement(node);
  }
  // Containers of their own (footnote sections, unknown blocks): their content.
  ChatMarkdownElement inner = column(node.children(), depth, nesting + 1, 2 * kBlockMargin);
  // An empty container vanishes along with its gap, unlike an empty quote or a stray item, which
  // are returned as they are.
  if (inner.children.empty()) return std::nullopt;
  return inner;
}

ChatMarkdownSpans
ChatMarkdownFallbackRenderer::inlineSpans(const MarkdownElement::Children& nodes,
                                          const ChatMarkdownTextStyle& style) const {
  // The inline walk counts its nesting from 0 for each paragraph, apart from the counter of the
  // block walk.
  ChatMarkdownSpans out;
  for (const MarkdownElement& node : nodes)
    appendInline(out, node, style, 0);
  // A paragraph's last line break ends no line.
  while (!out.isEmpty() && !out.back().isEmbed() && out.back().text == u"\n")
    out.removeLast();
  return out;
}

void ChatMarkdownFallbackRenderer::appendInline(ChatMarkdownSpans& out, const MarkdownElement& node,
                                                const ChatMarkdownTextStyle& style,
                                                int nesting) const {
  if (node.isText()) {
    appendText(out, shownText(node), style);
    return;
  }
  if (!node.isElement()) return;
  // Past the limit the rest of the subtree is added as plain text in the current style.
  if (nesting >= kMaxNesting) {
    appendText(out, decodedContent(node), style);
    return;
  }
  const QString& tag = node.tag();
  // Goes one level down with the style a tag has produced. As each change is made to the style
  // passed in, `em` inside `strong` comes out both italic and at weight 700.
  const auto children = [&](const ChatMarkdownTextStyle& inner) {
    for (const MarkdownElement& child : node.children())
      appendInline(out, child, inner, nesting + 1);
  };
  if (tag == u"em") return children(style.withItalic());
  if (tag == u"strong") return children(style.withWeight(700));
  if (tag == u"del") return children(style.withLineThrough());
  if (tag == u"br") return appendText(out, QStringLiteral("\n"), style);
  // Code is a leaf: tags inside it add no style, and its own look is laid over the current style
  // rather than put in its place.
  if (tag == u"code")
    return appendText(out, decodedContent(node), style.overlaidWith(sheet_.inlineCode));
  if (tag == u"a") return appendLink(out, node, style, nesting);
  if (tag == u"img") {
    const std::optional<QString> src = node.attribute(u"src");
    // Without an address: nothing stands there.
    if (!src || src->isEmpty()) return;
    ChatMarkdownEmbed e;
    e.kind = ChatMarkdownEmbedKind::image;
    e.src = *src;
    e.alt = node.attribute(u"alt").value_or(QString());
    e.centred = false;
    // The text of an embed's span is empty; what is shown comes from the embed.
    out.append(ChatMarkdownSpan{QString(), style, {}, std::move(e)});
    return;
  }
  if (tag == u"latex-inline") {
    ChatMarkdownEmbed e;
    e.kind = ChatMarkdownEmbedKind::mathInline;
    e.tex = inlineMathTex(node);
    // The formula with its dollar signs back on, so x^2 falls back to $x^2$ in the dimmed
    // monospace style built below.
    e.fallbackText = u'$' + e.tex + u'$';
    ChatMarkdownTextStyle failed;
    failed.monospace = true;
    failed.size = kInlineMathFailureSize;
    QColor ink = sheet_.inlineMath.color.value_or(sheet_.textColor);
    // Scales the alpha instead of setting it, so ink that is already half transparent goes from
    // 0.5 to 0.35.
    ink.setAlphaF(ink.alphaF() * 0.7);
    failed.color = ink;
    e.fallbackStyle = style.overlaidWith(failed);
    // The size is applied after the overlay, so it wins over any size in the sheet's math style.
    out.append(ChatMarkdownSpan{QString(),
                                style.overlaidWith(sheet_.inlineMath).withSize(kInlineMathSize),
                                {},
                                std::move(e)});
    return;
  }
  if (tag == u"chat-video" || tag == u"chat-audio") {
    if (node.attribute(u"src").value_or(QString()).isEmpty()) return;
    ChatMarkdownElement media = mediaElement(node);
    // Only the embed is used here, not the element around it; mediaElement() fills it in for every
    // tag, so the dereference holds.
    out.append(ChatMarkdownSpan{QString(), style, {}, *media.media});
    return;
  }
  // An unknown tag, or a block tag inside inline content, leaves no trace of itself, but its
  // content is shown.
  children(style);
}

void ChatMarkdownFallbackRenderer::appendLink(ChatMarkdownSpans& out, const MarkdownElement& a,
                                              const ChatMarkdownTextStyle& style,
                                              int nesting) const {
  const QString href = a.attribute(u"href").value_or(QString());
  const ChatMarkdownTextStyle linkStyle = style.overlaidWith(sheet_.link);
  // The label is gathered apart from `out`, so that the target can be set or cleared on exactly
  // these spans once the address has been judged.
  ChatMarkdownSpans kids;
  for (const MarkdownElement& child : a.children())
    appendInline(kids, child, linkStyle, nesting + 1);
  const std::optional<QUrl> allowed = core::parseAllowedLinkUri(href);
  if (allowed && allowed->scheme() == u"yorb" && allowed->host() == u"card") {
    // A card takes the place of the whole link: its label is dropped and the embed gets the
    // surrounding style, not the link's.
    if (std::optional<cards::ChatMessageCard> card = cards::ChatMessageCard::fromUri(href)) {
      ChatMarkdownEmbed e;
      e.kind = ChatMarkdownEmbedKind::card;
      e.card = std::move(card);
      e.centred = false;
      out.append(ChatMarkdownSpan{QString(), style, {}, std::move(e)});
      return;
    }
  }
  // The second half is true only for a card address that could not be read as a card, as a
  // readable one has returned above. It is kept from becoming a link that leads nowhere.
  if (!allowed || (allowed->scheme() == u"yorb" && allowed->host() == u"card")) {
    // Not followed: its content as text, in the link's look.
    for (ChatMarkdownSpan& span : kids)
      span.linkTarget.clear();
    out.append(kids);
    return;
  }
  // Uses the address as parsed, not the raw attribute. It is set on every span, so a link nested
  // in this one loses its own target to the outer one.
  const QString target = allowed->toString();
  for (ChatMarkdownSpan& span : kids)
    span.linkTarget = target;
  out.append(kids);
  // The space has the link's look but no target. A link without content adds nothing, not even
  // this space.
  if (!kids.isEmpty()) out.append(ChatMarkdownSpan{QStringLiteral(" "), linkStyle, {}, {}});
}

} // namespace yorb::richtext
