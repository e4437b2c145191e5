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

// The text content of an element; a lone text child is shared rather than copied.
QString textContentOf(const MarkdownElement& e) {
  const auto& kids = e.children();
  if (kids.size() == 1 && kids.front().isText()) return kids.front().textValue();
  return e.textContent();
}

QString decodedText(const MarkdownElement& e) {
  return ChatMarkdownTreeBuilder::decodeHtmlEntities(textContentOf(e));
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
  ChatMarkdownAttrList attrs;
  attrs.emplace_back(QStringLiteral("language"),
                     language.isEmpty() ? QVariant() : QVariant(language));
  attrs.emplace_back(QStringLiteral("text"), decodedText(code ? *code : pre));
  return ChatMarkdownNode::withAttrs(language == u"mermaid" ? T::mermaidBlock : T::codeBlock, {},
                                     std::move(attrs));
}

ChatMarkdownAttrList attributesOf(T type, const MarkdownElement& e) {
  ChatMarkdownAttrList a;
  const auto add = [&a](QString key, QVariant value) {
    a.emplace_back(std::move(key), std::move(value));
  };
  switch (type) {
  case T::heading:
    add(QStringLiteral("level"), e.tag().sliced(1).toInt());
    break;
  case T::list: {
    const std::optional<int> start = integerAttribute(e, u"start");
    add(QStringLiteral("ordered"), e.tag() == u"ol");
    add(QStringLiteral("start"), start ? QVariant(*start) : QVariant());
    add(QStringLiteral("containsTaskItems"), classHolds(e, u"contains-task-list"));
    break;
  }
  case T::taskItem: {
    const MarkdownElement* input = e.firstChildElement(u"input");
    add(QStringLiteral("checked"), input && input->hasAttribute(u"checked"));
    break;
  }
  case T::tableCell:
    add(QStringLiteral("align"), textOrNull(e.attribute(u"align")));
    break;
  case T::mathBlock:
  case T::mathInline: {
    const std::optional<QString> tex = e.attribute(u"tex");
    add(QStringLiteral("tex"), tex ? *tex : decodedText(e));
    break;
  }
  case T::mermaidBlock:
  case T::inlineCode:
    add(QStringLiteral("text"), decodedText(e));
    break;
  case T::footnoteDef:
    add(QStringLiteral("id"), textOrNull(e.attribute(u"id")));
    break;
  case T::link:
  case T::autolink:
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
    add(QStringLiteral("label"), decodedText(e));
    break;
  }
  case T::unknown:
    add(QStringLiteral("tag"), e.tag());
    break;
  default:
    break;
  }
  return a;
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
  return ChatMarkdownNode::withAttrs(type, std::move(children), attributesOf(type, node));
}

ChatMarkdownNodeType ChatMarkdownTreeBuilder::nodeTypeOfElement(const MarkdownElement& e) {
  const QString& tag = e.tag();
  // Dispatched on length and first letter: this runs for every element of every message.
  const QStringView t(tag);
  const auto is = [&t](QStringView name) { return t == name; };
  switch (t.size()) {
  case 1:
    switch (t[0].unicode()) {
    case u'p':
      return T::paragraph;
    case u'a': {
      const std::optional<QString> href = e.attribute(u"href");
      const auto& kids = e.children();
      if (href && !e.hasAttribute(u"title") && kids.size() == 1 && kids.front().isText() &&
          kids.front().textValue() == *href)
        return T::autolink;
      return T::link;
    }
    }
    return T::unknown;
  case 2:
    if (is(u"li")) {
      if (e.attribute(u"id").value_or(QString()).startsWith(u"fn-")) return T::footnoteDef;
      return classHolds(e, u"task-list-item") ? T::taskItem : T::listItem;
    }
    if (is(u"ul") || is(u"ol")) return T::list;
    if (is(u"em")) return T::emphasis;
    if (is(u"td") || is(u"th")) return T::tableCell;
    if (is(u"tr")) return T::tableRow;
    if (is(u"br")) return T::hardBreak;
    if (is(u"hr")) return T::thematicBreak;
    if (t[0] == u'h' && t[1] >= u'1' && t[1] <= u'6') return T::heading;
    return T::unknown;
  case 3:
    if (is(u"del")) return T::strike;
    if (is(u"img")) return T::image;
    if (is(u"sup")) return classHolds(e, u"footnote-ref") ? T::footnoteRef : T::unknown;
    return T::unknown;
  case 4:
    return is(u"code") ? T::inlineCode : T::unknown;
  case 5:
    if (is(u"table")) return T::table;
    if (is(u"thead")) return T::tableHead;
    if (is(u"tbody")) return T::tableBody;
    return T::unknown;
  case 6:
    return is(u"strong") ? T::strong : T::unknown;
  case 7:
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
        // The name is ASCII letters and digits, so an ASCII comparison ignoring case will do.
        const auto is = [written](QLatin1StringView name) {
          return written.size() == name.size() && written.compare(name, Qt::CaseInsensitive) == 0;
        };
        if (is(QLatin1StringView("amp")))
          replacement = QStringLiteral("&");
        else if (is(QLatin1StringView("lt")))
          replacement = QStringLiteral("<");
        else if (is(QLatin1StringView("gt")))
          replacement = QStringLiteral(">");
        else if (is(QLatin1StringView("quot")))
          replacement = QStringLiteral("\"");
        else if (is(QLatin1StringView("apos")))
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
