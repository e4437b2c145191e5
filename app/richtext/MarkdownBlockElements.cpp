/*
 * Converts a finished tree of Markdown blocks into elements and hands the top-level ones to a sink
 * in document order. Container blocks recurse, while leaf text goes through one shared inline
 * parser. That parser shares the footnote record with the converter, so references met in the body
 * decide what the footnote section holds, and the section must be built last. The output form
 * decides whether literal text is escaped for HTML or kept as plain text.
 */
#include "richtext/MarkdownBlockParser.h"
#include "richtext/MarkdownBlockTree.h"
#include "richtext/MarkdownPipeTable.h"
#include "richtext/MarkdownText.h"

namespace yorb::richtext::mdblock {

using namespace mdtext;

namespace {

// Spaces, tabs and line ends around a leaf's content (other white space is content).
QStringView trimmedContent(QStringView s) {
  qsizetype a = 0, b = s.size();
  auto edge = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  while (a < b && edge(s[a]))
    ++a;
  while (b > a && edge(s[b - 1]))
    --b;
  return s.sliced(a, b - a);
}

// Serves one document: the footnote record grows during conversion and is not reset. It keeps a
// reference to the caller's footnote map, so the map and the blocks it points to must outlive it.
class Converter {
public:
  Converter(const MarkdownExtensionSet& ext, const QHash<QString, MarkdownLinkReference>& refs,
            const QHash<QString, const Block*>& footnoteBlocks, MarkdownTextForm form)
      : inline_(ext, refs, &footnotes_, form), footnoteBlocks_(footnoteBlocks),
        gfm_(ext.githubFlavoured), html_(form == MarkdownTextForm::html) {
    // Filled before any inline text is parsed. QHash iterates in no defined order, so these
    // indexes do not follow the order of the definitions in the text.
    int index = 0;
    for (auto it = footnoteBlocks.cbegin(); it != footnoteBlocks.cend(); ++it)
      footnotes_.defined.insert(it.key(), index++);
  }

  void document(const Block& doc, MarkdownElementSink& sink) {
    // The footnote section, if any, comes last.
    std::size_t count = footnoteBlocks_.isEmpty() ? 0 : 1;
    for (const auto& child : doc.children)
      if (child->type != BlockType::footnote) ++count;
    // An upper bound, not a promise: three paragraphs and one definition nobody refers to announce
    // four elements but deliver three.
    sink.expect(count);
    for (const auto& child : doc.children)
      if (child->type != BlockType::footnote) sink.take(convert(*child));
    if (!footnotes_.referenced.empty()) sink.take(footnoteSection());
  }

private:
  // In a tight list a paragraph's inlines go straight into the item without a "p" around them.
  // This reaches direct children only; a nested list applies its own tightness.
  MarkdownElement::Children children(const Block& b, bool tight) {
    MarkdownElement::Children out;
    for (const auto& child : b.children) {
      if (child->type == BlockType::footnote) continue; // gathered at the end
      if (tight && child->type == BlockType::paragraph) {
        for (MarkdownElement& e : inlines(child->content))
          out.push_back(std::move(e));
        continue;
      }
      out.push_back(convert(*child));
    }
    return out;
  }

  // The block phase repaired the whole text, so every subject is valid UTF-16.
  MarkdownElement::Children inlines(QStringView source) {
    return inline_.parseValid(trimmedContent(source));
  }

  MarkdownElement convert(const Block& b) {
    switch (b.type) {
    case BlockType::blockquote:
      return MarkdownElement::element(QStringLiteral("blockquote"), children(b, false));
    case BlockType::list:
      return list(b);
    // The items of a list do not come this way: list() builds them itself because it knows whether
    // they are tight.
    case BlockType::item:
      return MarkdownElement::element(QStringLiteral("li"), children(b, false));
    case BlockType::paragraph:
      return MarkdownElement::element(QStringLiteral("p"), inlines(b.content));
    case BlockType::heading:
      return MarkdownElement::element(QStringLiteral("h") + QString::number(b.level),
                                      inlines(b.content));
    case BlockType::thematicBreak:
      return MarkdownElement::element(QStringLiteral("hr"));
    case BlockType::codeBlock: {
      MarkdownElement::Attributes attrs;
      // Only the first word of the info string names the language: "js title=x" gives the class
      // "language-js".
      QStringView language = trimmedSpaces(b.info);
      for (qsizetype i = 0; i < language.size(); ++i) {
        if (isSpaceOrTab(language[i].unicode()) || language[i] == u'\n') {
          language = language.first(i);
          break;
        }
      }
      if (!language.isEmpty())
        attrs.emplace_back(QStringLiteral("class"),
                           QStringLiteral("language-") + language.toString());
      // Code bypasses the inline parser, so Markdown marks in it stay literal. The language class
      // goes on the inner "code", not on "pre".
      return MarkdownElement::wrapping(
          QStringLiteral("pre"),
          MarkdownElement::wrapping(
              QStringLiteral("code"),
              MarkdownElement::text(html_ ? escapedHtml(b.content) : b.content), std::move(attrs)));
    }
    case BlockType::htmlBlock:
      // Raw HTML passes through unchanged for HTML output; the other form gets its character
      // references decoded.
      return MarkdownElement::htmlBlock(html_ ? b.content : decodedHtmlReferences(b.content));
    case BlockType::table:
      return table(b);
    case BlockType::prebuilt:
      return resolveInlineSources(*b.element, 0);
    default:
      return MarkdownElement::other();
    }
  }

  // 1 for an open task box "[ ]" followed by a space or tab, 2 for a ticked one, else 0.
  static int taskBox(QStringView content) {
    // The box needs white space after it: "[x] Ship" gives 2, while "[x]" alone and "[x]Ship" give
    // 0.
    if (content.size() < 4 || content[0] != u'[' || content[2] != u']' ||
        !isSpaceOrTab(content[3].unicode()))
      return 0;
    const char16_t mark = content[1].unicode();
    return mark == u' ' ? 1 : (mark == u'x' || mark == u'X') ? 2 : 0;
  }

  MarkdownElement list(const Block& b) {
    const bool tight = b.list.tight;
    bool anyTask = false;
    MarkdownElement::Children items;
    for (const auto& item : b.children) {
      const Block* first = item->children.empty() ? nullptr : item->children.front().get();
      // Only a leading paragraph can carry a box, so an empty item or one that opens with code
      // stays plain.
      const int box =
          gfm_ && first && first->type == BlockType::paragraph ? taskBox(first->content) : 0;
      if (box == 0) {
        items.push_back(MarkdownElement::element(QStringLiteral("li"), children(*item, tight)));
        continue;
      }
      anyTask = true;
      MarkdownElement::Attributes boxAttrs;
      boxAttrs.emplace_back(QStringLiteral("type"), QStringLiteral("checkbox"));
      boxAttrs.emplace_back(QStringLiteral("disabled"), QString());
      if (box == 2) boxAttrs.emplace_back(QStringLiteral("checked"), QString());
      MarkdownElement::Children content;
      content.push_back(MarkdownElement::element(QStringLiteral("input"), {}, std::move(boxAttrs)));
      // Drops the box and the one space or tab behind it; taskBox() has already made sure that
      // these four characters exist.
      const QStringView rest = QStringView(first->content).sliced(4);
      if (tight) {
        for (MarkdownElement& e : inlines(rest))
          content.push_back(std::move(e));
      } else {
        // In a loose list the checkbox stands before the paragraph, not inside it.
        content.push_back(MarkdownElement::element(QStringLiteral("p"), inlines(rest)));
      }
      // Starts at the second child because the first was used up above, then follows the same
      // tight and footnote rules as children().
      for (std::size_t i = 1; i < item->children.size(); ++i) {
        const Block& child = *item->children[i];
        if (child.type == BlockType::footnote) continue;
        if (tight && child.type == BlockType::paragraph) {
          for (MarkdownElement& e : inlines(child.content))
            content.push_back(std::move(e));
        } else {
          content.push_back(convert(child));
        }
      }
      items.push_back(
          MarkdownElement::element(QStringLiteral("li"), std::move(content),
                                   MarkdownElement::oneAttribute(
                                       QStringLiteral("class"), QStringLiteral("task-list-item"))));
    }
    MarkdownElement::Attributes attrs;
    // HTML counts from 1 by default, so only other starts are written, including 0.
    if (b.list.ordered && b.list.start != 1)
      attrs.emplace_back(QStringLiteral("start"), QString::number(b.list.start));
    if (anyTask) attrs.emplace_back(QStringLiteral("class"), QStringLiteral("contains-task-list"));
    return MarkdownElement::element(b.list.ordered ? QStringLiteral("ol") : QStringLiteral("ul"),
                                    std::move(items), std::move(attrs));
  }

  MarkdownElement table(const Block& b) {
    const QStringList lines = b.content.split(u'\n', Qt::SkipEmptyParts);
    std::vector<QStringView> rows;
    // The first two lines are the header and the delimiter row. The row views point into the
    // strings of lines, which must stay alive and unchanged until the table is built.
    for (qsizetype i = 2; i < lines.size(); ++i)
      rows.push_back(lines[i]);
    std::optional<MarkdownElement> t;
    if (lines.size() >= 2) t = MarkdownPipeTable::build(lines[0], lines[1], rows);
    // When no table can be built, the source text is shown as an ordinary paragraph, so nothing is
    // lost.
    if (!t) return MarkdownElement::element(QStringLiteral("p"), inlines(b.content));
    return resolveInlineSources(*t, 0);
  }

  // The element with every inline-source node replaced by its parsed inlines. A syntax makes
  // plain texts, which an HTML parse writes as HTML text.
  MarkdownElement resolveInlineSources(const MarkdownElement& e, int depth) {
    if (e.isText() && html_) return MarkdownElement::text(escapedHtml(e.textValue()));
    // The depth limit bounds the recursion; an element nested deeper is copied as it stands, with
    // any inline sources in it left unparsed.
    if (!e.isElement() || depth > 64) return e;
    MarkdownElement::Children kids;
    for (const MarkdownElement& c : e.children()) {
      if (c.kind() == MarkdownElement::Kind::inlineSource) {
        // One source can yield several nodes, which are spliced into the parent's list. They are
        // added as the parser made them and do not pass through the escaping above.
        for (MarkdownElement& i : inlines(c.textValue()))
          kids.push_back(std::move(i));
      } else {
        kids.push_back(resolveInlineSources(c, depth + 1));
      }
    }
    return MarkdownElement::element(e.tag(), std::move(kids), e.attributes());
  }

  MarkdownElement footnoteSection() {
    MarkdownElement::Children items;
    // Definitions may refer to further footnotes, which then join the end of the list.
    for (std::size_t i = 0; i < footnotes_.referenced.size(); ++i) {
      // A label without a definition gives a null pointer and an empty item, which keeps the later
      // numbers in step. Converting a definition can lengthen the list being walked, so the loop
      // uses an index and rereads the size; an iterator could be left dangling.
      const Block* def = footnoteBlocks_.value(footnotes_.referenced[i]);
      MarkdownElement::Children content = def ? children(*def, false) : MarkdownElement::Children{};
      items.push_back(MarkdownElement::element(
          QStringLiteral("li"), std::move(content),
          {{QStringLiteral("id"), QStringLiteral("fn-") + QString::number(i + 1)}}));
    }
    return MarkdownElement::element(
        QStringLiteral("section"),
        {MarkdownElement::element(QStringLiteral("ol"), std::move(items))},
        {{QStringLiteral("class"), QStringLiteral("footnotes")}});
  }

  // Declared before the inline parser, which is given its address: members are built in this order
  // and destroyed in reverse, so the record outlives its user.
  MarkdownFootnotes footnotes_;
  MarkdownInlineParser inline_;
  const QHash<QString, const Block*>& footnoteBlocks_;
  bool gfm_;
  bool html_;
};

} // namespace

MarkdownElement::Children blocksToElements(const Block& document, const MarkdownExtensionSet& ext,
                                           const QHash<QString, MarkdownLinkReference>& refs,
                                           const QHash<QString, const Block*>& footnotes,
                                           MarkdownTextForm form) {
  // Gathers the streamed elements so that both overloads share one conversion path.
  struct Collect final : MarkdownElementSink {
    MarkdownElement::Children out;
    void expect(std::size_t count) override { out.reserve(count); }
    void take(MarkdownElement&& e) override { out.push_back(std::move(e)); }
  } collect;
  blocksToElements(document, ext, refs, footnotes, form, collect);
  // The explicit move is needed because a member of a local object would otherwise be copied on
  // return.
  return std::move(collect.out);
}

void blocksToElements(const Block& document, const MarkdownExtensionSet& ext,
                      const QHash<QString, MarkdownLinkReference>& refs,
                      const QHash<QString, const Block*>& footnotes, MarkdownTextForm form,
                      MarkdownElementSink& sink) {
  Converter converter(ext, refs, footnotes, form);
  converter.document(document, sink);
}

} // namespace yorb::richtext::mdblock
