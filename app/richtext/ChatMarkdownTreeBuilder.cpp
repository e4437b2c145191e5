/*
 * Converts a tree of parsed Markdown elements into typed chat nodes built in an arena. The walk is
 * recursive: the type is chosen from tag, class and id, the children are converted, and the
 * attributes that type carries are set last. Code blocks leave this path early and become a single
 * node without children. The walk is compiled once per text form: text from the HTML form has its
 * entities decoded, text from the plain form is taken as it is.
 */
#include "richtext/ChatMarkdownTreeBuilder.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/MarkdownText.h"

#include <QVariantMap>

#include <algorithm>

namespace yorb::richtext {

using T = ChatMarkdownNodeType;

namespace {

// Compares whole names, so "task-list-item-checkbox" does not count as "task-list-item".
bool classHolds(const MarkdownElement& e, QStringView token) {
  const std::optional<QString> cls = e.attribute(u"class");
  if (!cls || cls->isEmpty()) return false;
  // The names between single spaces, without a list of them.
  QStringView rest(*cls);
  // For "a b" the first round compares "a", the second finds no further space, compares "b" and
  // ends. Two spaces in a row give an empty name, which does no harm as the tokens asked for are
  // not empty.
  for (;;) {
    const qsizetype space = rest.indexOf(u' ');
    if ((space < 0 ? rest : rest.first(space)) == token) return true;
    if (space < 0) return false;
    rest = rest.sliced(space + 1);
  }
}

QVariant textOrNull(const std::optional<QString>& value) {
  // A null variant tells an absent attribute apart from one that is present but empty.
  return value ? QVariant(*value) : QVariant();
}

QVariant decodedOrNull(const std::optional<QString>& value) {
  return value ? QVariant(ChatMarkdownTreeBuilder::decodeHtmlEntities(*value)) : QVariant();
}

// The text content of an element; a lone text child is shared rather than copied.
QString textContentOf(const MarkdownElement& e) {
  const auto& kids = e.children();
  if (kids.size() == 1 && kids.front().isText()) return kids.front().textValue();
  return e.textContent();
}

// The plain text of a text node or of an element's text content, in either text form.
template <MarkdownTextForm form> QString plainText(const QString& text) {
  if constexpr (form == MarkdownTextForm::html)
    return ChatMarkdownTreeBuilder::decodeHtmlEntities(text);
  else
    return text;
}
template <MarkdownTextForm form> QString decodedText(const MarkdownElement& e) {
  return plainText<form>(textContentOf(e));
}

// An element "a" whose only child shows its address as the HTML text would: an autolink.
template <MarkdownTextForm form> bool showsOwnAddress(const MarkdownElement& a) {
  const std::optional<QString> href = a.attribute(u"href");
  const auto& kids = a.children();
  // A title, or formatting inside the link, makes it an ordinary link even when the text equals
  // the address.
  if (!href || a.hasAttribute(u"title") || kids.size() != 1 || !kids.front().isText()) return false;
  // In the HTML form both strings are compared as they stand. In the plain form the text carries
  // no escapes while the address may, so the two cannot simply be tested for equality.
  if constexpr (form == MarkdownTextForm::html)
    return kids.front().textValue() == *href;
  else
    return mdtext::isEscapedHtmlOf(*href, kids.front().textValue());
}

std::optional<int> integerAttribute(const MarkdownElement& e, QStringView name) {
  const std::optional<QString> value = e.attribute(name);
  if (!value) return std::nullopt;
  bool ok = false;
  const int n = value->toInt(&ok);
  // Text that is no whole number, or one too large for an int, counts as no value at all.
  return ok ? std::optional<int>(n) : std::nullopt;
}

using Arena = ChatMarkdownNodeArena;

template <MarkdownTextForm form> Arena::Node* codeNode(Arena& arena, const MarkdownElement& pre) {
  const MarkdownElement* code = pre.firstChildElement(u"code");
  const QString language =
      code ? ChatMarkdownTreeBuilder::languageFromClass(code->attribute(u"class")) : QString();
  // A fence marked as mermaid gets its own node type but keeps the same two attributes as other
  // code, language included.
  Arena::Node* n = arena.node(language == u"mermaid" ? T::mermaidBlock : T::codeBlock);
  ChatMarkdownAttr attrs[] = {
      {QStringLiteral("language"), language.isEmpty() ? QVariant() : QVariant(language)},
      {QStringLiteral("text"), decodedText<form>(code ? *code : pre)}};
  // The text comes from the inner code element when there is one, otherwise from the whole pre. No
  // child nodes are made for it.
  arena.setAttrs(n, attrs);
  return n;
}

// At most three per node.
using Attrs = QVarLengthArray<ChatMarkdownAttr, 3>;

// Adds the attributes of `type` to `a`, which the arena then sorts.
template <MarkdownTextForm form> void addAttributes(Attrs& a, T type, const MarkdownElement& e) {
  const auto add = [&a](QString key, QVariant value) {
    a.emplace_back(std::move(key), std::move(value));
  };
  switch (type) {
  case T::heading:
    // "h3" gives 3. Only h1 to h6 are typed as headings, so the rest of the tag is a digit here.
    add(QStringLiteral("level"), e.tag().sliced(1).toInt());
    break;
  case T::list: {
    const std::optional<int> start = integerAttribute(e, u"start");
    add(QStringLiteral("ordered"), e.tag() == u"ol");
    // A list without a readable start number gets null, which keeps it distinct from one that says
    // 1.
    add(QStringLiteral("start"), start ? QVariant(*start) : QVariant());
    add(QStringLiteral("containsTaskItems"), classHolds(e, u"contains-task-list"));
    break;
  }
  case T::taskItem: {
    const MarkdownElement* input = e.firstChildElement(u"input");
    // The presence of the attribute decides, not its value. The input element itself is left out
    // of the children by converted, so this is where its state is kept.
    add(QStringLiteral("checked"), input && input->hasAttribute(u"checked"));
    break;
  }
  case T::tableCell:
    add(QStringLiteral("align"), textOrNull(e.attribute(u"align")));
    break;
  case T::mathBlock:
  case T::mathInline: {
    const std::optional<QString> tex = e.attribute(u"tex");
    // The attribute wins whenever it exists, even when empty; the element's text is only the
    // fallback.
    add(QStringLiteral("tex"), tex ? *tex : decodedText<form>(e));
    break;
  }
  case T::mermaidBlock:
  case T::inlineCode:
    add(QStringLiteral("text"), decodedText<form>(e));
    break;
  case T::footnoteDef:
    add(QStringLiteral("id"), textOrNull(e.attribute(u"id")));
    break;
  case T::link:
  case T::autolink:
    // Addresses go through as the parser wrote them, while titles and alternative texts are
    // decoded in both text forms.
    add(QStringLiteral("href"), textOrNull(e.attribute(u"href")));
    add(QStringLiteral("title"), decodedOrNull(e.attribute(u"title")));
    break;
  case T::image:
    add(QStringLiteral("src"), textOrNull(e.attribute(u"src")));
    add(QStringLiteral("alt"), decodedOrNull(e.attribute(u"alt")));
    add(QStringLiteral("title"), decodedOrNull(e.attribute(u"title")));
    break;
  case T::video:
    add(QStringLiteral("src"), textOrNull(e.attribute(u"src")));
    add(QStringLiteral("width"), textOrNull(e.attribute(u"width")));
    add(QStringLiteral("poster"), textOrNull(e.attribute(u"poster")));
    break;
  case T::audio:
    add(QStringLiteral("src"), textOrNull(e.attribute(u"src")));
    add(QStringLiteral("title"), decodedOrNull(e.attribute(u"title")));
    break;
  case T::footnoteRef: {
    const MarkdownElement* link = e.firstChildElement(u"a");
    add(QStringLiteral("href"), link ? textOrNull(link->attribute(u"href")) : QVariant());
    add(QStringLiteral("id"), link ? textOrNull(link->attribute(u"id")) : QVariant());
    // The label is the text of the whole element, not just of the link inside it.
    add(QStringLiteral("label"), decodedText<form>(e));
    break;
  }
  case T::unknown:
    // Keeping the tag lets a reader of the tree see which element had no type of its own.
    add(QStringLiteral("tag"), e.tag());
    break;
  default:
    break;
  }
}

// The types to which addAttributes gives attributes.
constexpr bool hasAttributes(T type) noexcept {
  // Must list the same types as the switch in addAttributes: a type missing here would lose its
  // attributes without any error, because converted asks this first.
  switch (type) {
  case T::heading:
  case T::list:
  case T::taskItem:
  case T::tableCell:
  case T::mathBlock:
  case T::mathInline:
  case T::mermaidBlock:
  case T::inlineCode:
  case T::footnoteDef:
  case T::link:
  case T::autolink:
  case T::image:
  case T::video:
  case T::audio:
  case T::footnoteRef:
  case T::unknown:
    return true;
  default:
    return false;
  }
}

// Apart from `converted`, so that its buffer is not part of every level of the recursion.
template <MarkdownTextForm form>
[[gnu::noinline]] void setAttributes(Arena& arena, Arena::Node* n, T type,
                                     const MarkdownElement& e) {
  Attrs attrs;
  addAttributes<form>(attrs, type, e);
  arena.setAttrs(n, attrs);
}

template <MarkdownTextForm form> ChatMarkdownNodeType typeOfElement(const MarkdownElement& e) {
  const QString& tag = e.tag();
  // Dispatched on length and first letter: this runs for every element of every message.
  const QStringView t(tag);
  const auto is = [&t](QStringView name) { return t == name; };
  switch (t.size()) {
  case 1:
    switch (t[0].unicode()) {
    case u'p':
      return T::paragraph;
    case u'a':
      // The only place where the text form affects the type.
      return showsOwnAddress<form>(e) ? T::autolink : T::link;
    }
    return T::unknown;
  case 2:
    if (is(u"li")) {
      // Tested before the class, so a footnote definition stays one even if it is also marked as a
      // task item.
      if (e.attribute(u"id").value_or(QString()).startsWith(u"fn-")) return T::footnoteDef;
      return classHolds(e, u"task-list-item") ? T::taskItem : T::listItem;
    }
    if (is(u"ul") || is(u"ol")) return T::list;
    if (is(u"em")) return T::emphasis;
    // Header and body cells share a type; the enclosing tableHead or tableBody tells them apart.
    if (is(u"td") || is(u"th")) return T::tableCell;
    if (is(u"tr")) return T::tableRow;
    if (is(u"br")) return T::hardBreak;
    if (is(u"hr")) return T::thematicBreak;
    // "hr" has already returned above, and "h7" falls through to unknown.
    if (t[0] == u'h' && t[1] >= u'1' && t[1] <= u'6') return T::heading;
    return T::unknown;
  case 3:
    if (is(u"del")) return T::strike;
    if (is(u"img")) return T::image;
    if (is(u"sup")) return classHolds(e, u"footnote-ref") ? T::footnoteRef : T::unknown;
    return T::unknown;
  case 4:
    // Code inside a pre does not get here, since codeNode takes the pre as a whole; what is left
    // is inline code.
    return is(u"code") ? T::inlineCode : T::unknown;
  case 5:
    if (is(u"table")) return T::table;
    if (is(u"thead")) return T::tableHead;
    if (is(u"tbody")) return T::tableBody;
    return T::unknown;
  case 6:
    return is(u"strong") ? T::strong : T::unknown;
  case 7:
    // The section that gathers the footnotes becomes a document node nested in the tree; any other
    // section is unknown.
    return is(u"section") && classHolds(e, u"footnotes") ? T::document : T::unknown;
  case 10:
    if (is(u"blockquote")) return T::blockquote;
    if (is(u"chat-video")) return T::video;
    if (is(u"chat-audio")) return T::audio;
    return T::unknown;
  case 11:
    return is(u"latex-block") ? T::mathBlock : T::unknown;
  case 12:
    return is(u"latex-inline") ? T::mathInline : T::unknown;
  case 13:
    return is(u"mermaid-block") ? T::mermaidBlock : T::unknown;
  default:
    return T::unknown;
  }
}

template <MarkdownTextForm form> Arena::Node* converted(Arena& arena, const MarkdownElement& node) {
  if (node.isText()) {
    return arena.textNode(plainText<form>(node.textValue()));
  }
  if (!node.isElement()) return arena.node(T::unknown);
  // Must come before the type is looked up: typeOfElement has no entry for pre and would call it
  // unknown.
  if (node.tag() == u"pre") return codeNode<form>(arena, node);
  const T type = typeOfElement<form>(node);
  // The number of children can be too high for a task item, whose input is skipped below.
  Arena::Node* n = arena.node(type, node.children().size());
  for (const MarkdownElement& child : node.children()) {
    // Its checked state becomes an attribute of the item, so a node for it would show the box a
    // second time as an unknown element.
    if (type == T::taskItem && child.isElement() && child.tag() == u"input") continue;
    // The recursion goes as deep as the elements are nested, which is why the frame of this
    // function is kept small.
    Arena::addChild(n, converted<form>(arena, child));
  }
  if (hasAttributes(type)) setAttributes<form>(arena, n, type, node);
  return n;
}

template <MarkdownTextForm form> ChatMarkdownNode convertedTree(const MarkdownElement& node) {
  Arena arena;
  // The arena is local to this call, so the tree leaves it through a handle and not as a bare node
  // pointer.
  return arena.handle(converted<form>(arena, node));
}

} // namespace

ChatMarkdownNode ChatMarkdownTreeBuilder::convertNode(const MarkdownElement& node) {
  return convertedTree<MarkdownTextForm::html>(node);
}

ChatMarkdownNode ChatMarkdownTreeBuilder::convertPlainNode(const MarkdownElement& node) {
  return convertedTree<MarkdownTextForm::plain>(node);
}

ChatMarkdownNodeArena::Node*
ChatMarkdownTreeBuilder::convertPlainNode(ChatMarkdownNodeArena& arena,
                                          const MarkdownElement& node) {
  // Builds in the caller's arena and returns the bare node, so several converted elements can be
  // put under one parent there.
  return converted<MarkdownTextForm::plain>(arena, node);
}

ChatMarkdownNodeType ChatMarkdownTreeBuilder::nodeTypeOfElement(const MarkdownElement& e) {
  // Answers for the HTML form, which matters only when telling an autolink from a link. A pre
  // element is unknown here, although the conversion makes a code node of it.
  return typeOfElement<MarkdownTextForm::html>(e);
}

QString ChatMarkdownTreeBuilder::languageFromClass(const std::optional<QString>& cls) {
  if (!cls || text::isBlank(*cls)) return {};
  // What the parser writes, "language-" and one word of printable ASCII, needs no splitting.
  const bool oneAsciiWord = std::all_of(
      cls->cbegin(), cls->cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
  // "language-CPP" gives "cpp": 9 is the length of the prefix. A bare "language-" gives an empty
  // name.
  if (oneAsciiWord && cls->startsWith(u"language-", Qt::CaseInsensitive))
    return cls->sliced(9).toLower();
  // Takes the first word, lower-cases it and drops the prefix: "Language-Rust x" gives "rust".
  auto normalise = [](QStringView token) {
    QString word = token.split(u' ', Qt::SkipEmptyParts).value(0).toString().toLower();
    if (word.startsWith(u"language-")) word.remove(0, 9);
    return word;
  };
  // Static, so the pattern is compiled once and not for each code block.
  static const text::EcmaRegex spaces(uR"(\s+)");
  const QStringList tokens = text::trimmed(*cls).split(spaces.native(), Qt::SkipEmptyParts);
  // The first name with the prefix wins wherever it stands: "hljs language-Python" passes over
  // "hljs" and gives "python". A prefix with nothing after it is skipped.
  for (const QString& token : tokens) {
    const QString n = normalise(token);
    if (n.isEmpty()) continue;
    if (token.toLower().startsWith(u"language-")) return n;
  }
  // With no usable prefixed name the first word itself is taken as the language, so "Rust
  // numbered" gives "rust".
  return normalise(text::trimmed(*cls));
}

QString ChatMarkdownTreeBuilder::decodeHtmlEntities(const QString& s) {
  return mdtext::decodedHtmlReferences(s);
}

} // namespace yorb::richtext
