#include "richtext/ChatMarkdownTreeBuilder.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/MarkdownHtmlEntities.h"

#include <QVariantMap>

namespace yorb::richtext {

using T = ChatMarkdownNodeType;

namespace {

bool classHolds(const MarkdownElement& e, QStringView token) {
  const std::optional<QString> cls = e.attribute(u"class");
  if (!cls || cls->isEmpty()) return false;
  for (QStringView part : QStringView(*cls).split(u' '))
    if (part == token) return true;
  return false;
}

QVariant textOrNull(const std::optional<QString>& value) {
  return value ? QVariant(*value) : QVariant();
}

QVariant decodedOrNull(const std::optional<QString>& value) {
  return value ? QVariant(ChatMarkdownTreeBuilder::decodeHtmlEntities(*value)) : QVariant();
}

QString decodedText(const MarkdownElement& e) {
  return ChatMarkdownTreeBuilder::decodeHtmlEntities(e.textContent());
}

std::optional<int> integerAttribute(const MarkdownElement& e, QStringView name) {
  const std::optional<QString> value = e.attribute(name);
  if (!value) return std::nullopt;
  bool ok = false;
  const int n = value->toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

ChatMarkdownNode codeNode(const MarkdownElement& pre) {
  const MarkdownElement* code = pre.firstChildElement(u"code");
  const QString language =
      code ? ChatMarkdownTreeBuilder::languageFromClass(code->attribute(u"class")) : QString();
  const QString text = decodedText(code ? *code : pre);
  QVariantMap attrs{
      {QStringLiteral("language"), language.isEmpty() ? QVariant() : QVariant(language)},
      {QStringLiteral("text"), text}};
  return ChatMarkdownNode(language == u"mermaid" ? T::mermaidBlock : T::codeBlock, {},
                          std::move(attrs));
}

QVariantMap attributesOf(T type, const MarkdownElement& e) {
  switch (type) {
  case T::heading:
    return {{QStringLiteral("level"), e.tag().sliced(1).toInt()}};
  case T::list: {
    const std::optional<int> start = integerAttribute(e, u"start");
    return {{QStringLiteral("ordered"), e.tag() == u"ol"},
            {QStringLiteral("start"), start ? QVariant(*start) : QVariant()},
            {QStringLiteral("containsTaskItems"), classHolds(e, u"contains-task-list")}};
  }
  case T::taskItem: {
    const MarkdownElement* input = e.firstChildElement(u"input");
    return {{QStringLiteral("checked"), input && input->hasAttribute(u"checked")}};
  }
  case T::tableCell:
    return {{QStringLiteral("align"), textOrNull(e.attribute(u"align"))}};
  case T::mathBlock:
  case T::mathInline: {
    const std::optional<QString> tex = e.attribute(u"tex");
    return {{QStringLiteral("tex"), tex ? *tex : decodedText(e)}};
  }
  case T::mermaidBlock:
  case T::inlineCode:
    return {{QStringLiteral("text"), decodedText(e)}};
  case T::footnoteDef:
    return {{QStringLiteral("id"), textOrNull(e.attribute(u"id"))}};
  case T::link:
  case T::autolink:
    return {{QStringLiteral("href"), textOrNull(e.attribute(u"href"))},
            {QStringLiteral("title"), decodedOrNull(e.attribute(u"title"))}};
  case T::image:
    return {{QStringLiteral("src"), textOrNull(e.attribute(u"src"))},
            {QStringLiteral("alt"), decodedOrNull(e.attribute(u"alt"))},
            {QStringLiteral("title"), decodedOrNull(e.attribute(u"title"))}};
  case T::video:
    return {{QStringLiteral("src"), textOrNull(e.attribute(u"src"))},
            {QStringLiteral("width"), textOrNull(e.attribute(u"width"))},
            {QStringLiteral("poster"), textOrNull(e.attribute(u"poster"))}};
  case T::audio:
    return {{QStringLiteral("src"), textOrNull(e.attribute(u"src"))},
            {QStringLiteral("title"), decodedOrNull(e.attribute(u"title"))}};
  case T::footnoteRef: {
    const MarkdownElement* a = e.firstChildElement(u"a");
    return {{QStringLiteral("href"), a ? textOrNull(a->attribute(u"href")) : QVariant()},
            {QStringLiteral("id"), a ? textOrNull(a->attribute(u"id")) : QVariant()},
            {QStringLiteral("label"), decodedText(e)}};
  }
  case T::unknown:
    return {{QStringLiteral("tag"), e.tag()}};
  default:
    return {};
  }
}

} // namespace

ChatMarkdownNode ChatMarkdownTreeBuilder::convertNode(const MarkdownElement& node) {
  if (node.isText()) return ChatMarkdownNode::textNode(decodeHtmlEntities(node.textValue()));
  if (!node.isElement()) return ChatMarkdownNode(T::unknown);
  if (node.tag() == u"pre") return codeNode(node);
  const T type = nodeTypeOfElement(node);
  ChatMarkdownNode::Children children;
  children.reserve(node.children().size());
  for (const MarkdownElement& child : node.children()) {
    if (type == T::taskItem && child.isElement() && child.tag() == u"input") continue;
    children.push_back(convertNode(child));
  }
  return ChatMarkdownNode(type, std::move(children), attributesOf(type, node));
}

ChatMarkdownNodeType ChatMarkdownTreeBuilder::nodeTypeOfElement(const MarkdownElement& e) {
  const QString& tag = e.tag();
  if (tag == u"p") return T::paragraph;
  if (tag == u"blockquote") return T::blockquote;
  if (tag == u"ul" || tag == u"ol") return T::list;
  if (tag == u"li") {
    if (e.attribute(u"id").value_or(QString()).startsWith(u"fn-")) return T::footnoteDef;
    return classHolds(e, u"task-list-item") ? T::taskItem : T::listItem;
  }
  if (tag == u"sup") return classHolds(e, u"footnote-ref") ? T::footnoteRef : T::unknown;
  if (tag == u"section") return classHolds(e, u"footnotes") ? T::document : T::unknown;
  if (tag == u"code") return T::inlineCode;
  if (tag == u"em") return T::emphasis;
  if (tag == u"strong") return T::strong;
  if (tag == u"del") return T::strike;
  if (tag == u"a") {
    const std::optional<QString> href = e.attribute(u"href");
    const auto& kids = e.children();
    if (href && !e.hasAttribute(u"title") && kids.size() == 1 && kids.front().isText() &&
        kids.front().textValue() == *href)
      return T::autolink;
    return T::link;
  }
  if (tag == u"img") return T::image;
  if (tag == u"chat-video") return T::video;
  if (tag == u"chat-audio") return T::audio;
  if (tag == u"br") return T::hardBreak;
  if (tag == u"hr") return T::thematicBreak;
  if (tag == u"table") return T::table;
  if (tag == u"thead") return T::tableHead;
  if (tag == u"tbody") return T::tableBody;
  if (tag == u"tr") return T::tableRow;
  if (tag == u"th" || tag == u"td") return T::tableCell;
  if (tag == u"latex-block") return T::mathBlock;
  if (tag == u"latex-inline") return T::mathInline;
  if (tag == u"mermaid-block") return T::mermaidBlock;
  if (tag.size() == 2 && tag[0] == u'h' && tag[1] >= u'1' && tag[1] <= u'6') return T::heading;
  return T::unknown;
}

QString ChatMarkdownTreeBuilder::languageFromClass(const std::optional<QString>& cls) {
  if (!cls || text::isBlank(*cls)) return {};
  auto normalise = [](QStringView token) {
    QString word = token.split(u' ', Qt::SkipEmptyParts).value(0).toString().toLower();
    if (word.startsWith(u"language-")) word.remove(0, 9);
    return word;
  };
  static const text::EcmaRegex spaces(uR"(\s+)");
  const QStringList tokens = text::trimmed(*cls).split(spaces.native(), Qt::SkipEmptyParts);
  for (const QString& token : tokens) {
    const QString n = normalise(token);
    if (n.isEmpty()) continue;
    if (token.toLower().startsWith(u"language-")) return n;
  }
  return normalise(text::trimmed(*cls));
}

// By hand rather than by pattern replacement, which would cost a scan of the whole text per
// reference; the rule is "&(?:([a-z0-9]+)|#([0-9]{1,7})|#x([a-f0-9]{1,6}));", case-insensitive.
// A name is one of amp, lt, gt, quot and apos in any letter case, or else any HTML5 named
// reference as written (names are case-sensitive there).
QString ChatMarkdownTreeBuilder::decodeHtmlEntities(const QString& s) {
  if (!s.contains(u'&')) return s;
  auto alnum = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  };
  auto hex = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  QString out;
  out.reserve(s.size());
  qsizetype copied = 0;
  for (qsizetype i = s.indexOf(u'&'); i >= 0 && i < s.size(); i = s.indexOf(u'&', i + 1)) {
    qsizetype j = i + 1;
    QString replacement;
    bool matched = false;
    if (j < s.size() && alnum(s[j].unicode())) {
      while (j < s.size() && alnum(s[j].unicode()))
        ++j;
      if (j < s.size() && s[j] == u';') {
        matched = true;
        const QStringView written = QStringView(s).sliced(i + 1, j - i - 1);
        const QString name = written.toString().toLower();
        if (name == u"amp")
          replacement = QStringLiteral("&");
        else if (name == u"lt")
          replacement = QStringLiteral("<");
        else if (name == u"gt")
          replacement = QStringLiteral(">");
        else if (name == u"quot")
          replacement = QStringLiteral("\"");
        else if (name == u"apos")
          replacement = QStringLiteral("'");
        else if (const std::optional<QString> named = namedEntityText(written))
          replacement = *named;
        else
          replacement = s.sliced(i, j + 1 - i);
      }
    } else if (j < s.size() && s[j] == u'#') {
      ++j;
      const bool isHex = j < s.size() && (s[j] == u'x' || s[j] == u'X');
      if (isHex) ++j;
      const qsizetype from = j;
      while (j < s.size() &&
             (isHex ? hex(s[j].unicode()) : s[j].isDigit() && s[j].unicode() < 0x80))
        ++j;
      const qsizetype digits = j - from;
      if (digits >= 1 && digits <= (isHex ? 6 : 7) && j < s.size() && s[j] == u';') {
        matched = true;
        uint cp = s.sliced(from, digits).toUInt(nullptr, isHex ? 16 : 10);
        // A lone surrogate would leave broken UTF-16 behind; it reads as the replacement
        // character like the other code points that make no character.
        if (cp == 0 || (!isHex && cp == 1) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
          cp = 0xFFFD;
        const char32_t c = cp;
        replacement = QString::fromUcs4(&c, 1);
      }
    }
    if (!matched) continue;
    out += QStringView(s).sliced(copied, i - copied);
    out += replacement;
    copied = j + 1;
    i = j;
  }
  if (copied == 0) return s;
  out += QStringView(s).sliced(copied);
  return out;
}

} // namespace yorb::richtext
