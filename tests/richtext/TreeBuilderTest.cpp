/*
 * Checks how Markdown text becomes a tree of typed nodes with attributes, both through the whole
 * parse and through the builder's static helpers called on their own. Most slots are table-driven:
 * Qt Test runs the function of the same name ending in _data first, then calls the slot once per
 * row, where QFETCH reads the columns by name. Tree shape is compared as an outline string such as
 * emphasis('two'), which shows types, nesting and text, while attributes are compared as a
 * QVariantMap. The class has no fields, so the slots don't depend on each other or on their order.
 */
#include "TestRegistry.h"

#include "MarkdownParserTreeText.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownTreeBuilder.h"

#include <QtTest/QtTest>

using namespace yorb::richtext;
using namespace yorb::richtext::testing;
using T = ChatMarkdownNodeType;
using E = MarkdownElement;

// QVariant must know this type before a test table can hold it, and elementTypes_data adds a
// column of it. The macro has to stand outside every namespace, hence the full name.
Q_DECLARE_METATYPE(yorb::richtext::MarkdownElement)

namespace {

ChatMarkdownDocument parse(const QString& text) {
  return ChatMarkdownParser::parse(text);
}

// Takes the front of what nodesOfType finds. If there is no such node, the result is a fresh node
// of type unknown, so a caller that compares the type gets a readable mismatch instead of reading
// from an empty list. A search for unknown itself could not tell a find from a miss.
ChatMarkdownNode first(const ChatMarkdownNode& root, T type) {
  const auto found = nodesOfType(root, type);
  return found.empty() ? ChatMarkdownNode(T::unknown) : found.front();
}

} // namespace

class TreeBuilderTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The node type goes through the table as an int, and the slot casts the real node's type in the
  // same way before comparing.
  void codeBlocks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantMap>("attrs");
    // An empty QVariant as a value still demands that the key is there: a map without "language"
    // would not equal a map that has it with no value.
    const QVariant null;
    QTest::newRow("mermaid fence")
        << "```mermaid\ngraph TD\nA-->B\n```" << int(T::mermaidBlock)
        << QVariantMap{{"language", "mermaid"}, {"text", "graph TD\nA-->B\n"}};
    // Only the first word of the info string counts, and it is lowercased, so "Python extra" gives
    // python. The < in the body arrives as a plain character, not as an entity.
    QTest::newRow("capitalised language and another word")
        << "```Python extra\nprint(1 < 2)\n```" << int(T::codeBlock)
        << QVariantMap{{"language", "python"}, {"text", "print(1 < 2)\n"}};
    QTest::newRow("no info string") << "~~~\na & b\n~~~" << int(T::codeBlock)
                                    << QVariantMap{{"language", null}, {"text", "a & b\n"}};
    // The four spaces that make this an indented block are removed and a line end is added,
    // although the input has none. The five characters of &amp; stay as they are.
    QTest::newRow("indented code keeps entities as text")
        << "    &amp; x" << int(T::codeBlock)
        << QVariantMap{{"language", null}, {"text", "&amp; x\n"}};
  }
  void codeBlocks() {
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QVariantMap, attrs);
    const ChatMarkdownDocument doc = parse(text);
    // QCOMPARE leaves the slot on a mismatch, so front() below is reached only when there is
    // exactly one child.
    QCOMPARE(doc.children().size(), std::size_t(1));
    const ChatMarkdownNode& code = doc.children().front();
    QCOMPARE(int(code.type()), type);
    QCOMPARE(code.attrs(), attrs);
    // The code is held in the text attribute alone; there is no text node beneath the block.
    QVERIFY(code.children().empty());
  }

  // The class column is a QVariant, so that a row can say the attribute is absent, which is a
  // different input from a blank one.
  void languageFromClass_data() {
    QTest::addColumn<QVariant>("cls");
    QTest::addColumn<QString>("language");
    QTest::newRow("absent") << QVariant() << "";
    QTest::newRow("blank") << QVariant("  ") << "";
    QTest::newRow("language token") << QVariant("language-Rust") << "rust";
    // Words are split at runs of spaces and the prefix matches in any case. A word with the prefix
    // wins over an earlier word without it, so the result is go and not hljs.
    QTest::newRow("language token later") << QVariant("hljs  LANGUAGE-go x") << "go";
    QTest::newRow("no language token: first word") << QVariant("Kotlin extra") << "kotlin";
    // The first word has nothing after its prefix and gives no name, so the search goes on to
    // language-c instead of ending with an empty result.
    QTest::newRow("empty after the prefix is passed over")
        << QVariant("language- language-c") << "c";
  }
  void languageFromClass() {
    QFETCH(QVariant, cls);
    QFETCH(QString, language);
    // An invalid variant becomes nullopt, while the blank row arrives as a string of two spaces.
    // Both must end in an empty language.
    const std::optional<QString> value =
        cls.isValid() ? std::optional<QString>(cls.toString()) : std::nullopt;
    QCOMPARE(ChatMarkdownTreeBuilder::languageFromClass(value), language);
  }

  void decodeHtmlEntities_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("decimal 0") << "&#0;" << QString(QChar(0xFFFD));
    // The two notations are not treated alike: decimal 1 becomes U+FFFD, while the hexadecimal row
    // below expects character 1 itself. Merging the two paths in the decoder would break one of
    // these rows.
    QTest::newRow("decimal 1") << "&#1;" << QString(QChar(0xFFFD));
    QTest::newRow("hexadecimal 1") << "&#x1;" << QString(QChar(1));
    QTest::newRow("hexadecimal in capitals") << "&#X4A;&#x4a;"
                                             << "JJ";
    // 1114112 is 0x110000, one more than U+10FFFF, the highest code point.
    QTest::newRow("beyond the last code point") << "&#1114112;" << QString(QChar(0xFFFD));
    // U+D800 is one half of a UTF-16 pair and no character by itself, so it is replaced.
    QTest::newRow("a surrogate alone") << "&#xD800;" << QString(QChar(0xFFFD));
    // 128512 is 0x1F600. It lies above U+FFFF, so the decoded string holds two QChars for this one
    // character; a decoder that cut the number to 16 bits would fail here.
    QTest::newRow("astral") << "&#128512;" << QString::fromUtf8("\xF0\x9F\x98\x80");
    // Only these five names are matched whatever their case. For other names case matters, as the
    // row with &Copy; and &NBSP; shows.
    QTest::newRow("the five names, any case") << "&AMP;&lt;&Gt;&quot;&apos;"
                                              << "&<>\"'";
    // &ngE; stands for two code points, U+2267 and the combining U+0338, so a name table with a
    // single character per name would not do.
    QTest::newRow("every HTML5 name") << "a&nbsp;b &copy; &ngE; &DifferentialD;"
                                      << "a\u00A0b \u00A9 \u2267\u0338 \u2146";
    QTest::newRow("unknown or miscased names stay") << "&bogus; &Copy; &NBSP;"
                                                    << "&bogus; &Copy; &NBSP;";
    // An ampersand alone, a reference without digits and one whose digit is not hexadecimal all
    // pass through unchanged.
    QTest::newRow("not a reference") << "& x &#; &#xZ;"
                                     << "& x &#; &#xZ;";
  }
  void decodeHtmlEntities() {
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(ChatMarkdownTreeBuilder::decodeHtmlEntities(text), decoded);
  }

  // References in message text reach the tree as the characters they stand for, wherever text
  // stands; escaped ones and those in code stay as written.
  void entitiesInText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");
    // The < before a space opens no tag and stays text. The numeric references follow the same
    // rules as in decodeHtmlEntities, down to &#x1; giving U+0001.
    QTest::newRow("paragraph") << "a &copy; b&nbsp;c &mdash; d &AMP; &#0; &#x1; 1 < 2"
                               << "paragraph('a \u00A9 b\u00A0c \u2014 d & \uFFFD \u0001 1 < 2')";
    QTest::newRow("heading") << "# x &copy; y &HilbertSpace;"
                             << "heading('x \u00A9 y \u210B')";
    // The line of dashes gives no node of its own; it only parts the head from the body. Head
    // cells have the same type as body cells.
    QTest::newRow("table cell") << "| a | b |\n|---|---|\n| &copy; | *&mdash;* |"
                                << "table(tableHead(tableRow(tableCell('a') tableCell('b'))) "
                                   "tableBody(tableRow(tableCell('\u00A9') "
                                   "tableCell(emphasis('\u2014')))))";
    QTest::newRow("link text") << "[&copy; &ngE;](u)"
                               << "paragraph(link('\u00A9 \u2267\u0338'))";
    // Four ways in which a reference stays undecoded: a backslash, an ampersand that is itself
    // written as &amp;, a code span, and a missing semicolon. The second one shows that text is
    // decoded once only, since another pass would turn &copy; into the sign.
    QTest::newRow("escaped, written out or in code")
        << "\\&copy; &amp;copy; `&copy;` &copy"
        << "paragraph('&copy; &copy; ' inlineCode('&copy;') ' &copy')";
  }
  void entitiesInText() {
    QFETCH(QString, text);
    QFETCH(QString, tree);
    QCOMPARE(outline(parse(text)), tree);
  }

  void links_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantMap>("attrs");
    const QVariant null;
    QTest::newRow("angle autolink") << "<https://a.com/x>" << int(T::autolink)
                                    << QVariantMap{{"href", "https://a.com/x"}, {"title", null}};
    QTest::newRow("bare address") << "go to https://a.com now" << int(T::autolink)
                                  << QVariantMap{{"href", "https://a.com"}, {"title", null}};
    // Written as a normal link, but since its text equals its target and it has no title, it
    // counts as an autolink. A table row in elementTypes_data shows that a title prevents this.
    QTest::newRow("text equal to the target")
        << "[https://a.com](https://a.com)" << int(T::autolink)
        << QVariantMap{{"href", "https://a.com"}, {"title", null}};
    QTest::newRow("titled link") << "[a](https://a.com \"T &amp; C\")" << int(T::link)
                                 << QVariantMap{{"href", "https://a.com"}, {"title", "T & C"}};
    // The angle brackets allow a space inside the address, and that space reaches href as %20.
    QTest::newRow("reference link") << "[x][r]\n\n[r]: <https://a.com/a b> 'R'" << int(T::link)
                                    << QVariantMap{{"href", "https://a.com/a%20b"}, {"title", "R"}};
    // The description is flattened for alt: the emphasis marks go and their text stays, so "A *b*"
    // becomes "A b".
    QTest::newRow("image") << "![A *b*](p.png \"t\")" << int(T::image)
                           << QVariantMap{{"src", "p.png"}, {"alt", "A b"}, {"title", "t"}};
    // The line break inside the description turns into one space, and the entity is decoded as in
    // other text.
    QTest::newRow("image description over two lines")
        << "![a &amp;\nb](p.png)" << int(T::image)
        << QVariantMap{{"src", "p.png"}, {"alt", "a & b"}, {"title", null}};
  }
  void links() {
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QVariantMap, attrs);
    // T(type) turns the table's int back into the enum. If the node is missing, the type
    // comparison fails before the attributes are looked at.
    const ChatMarkdownNode node = first(parse(text), T(type));
    QCOMPARE(int(node.type()), type);
    QCOMPARE(node.attrs(), attrs);
  }

  void lists() {
    // Going from numbers to dashes starts a new list, and so does going from dashes to an
    // asterisk. That is why this text gives three lists and "plain" is not a third entry of the
    // task list.
    const ChatMarkdownDocument doc = parse("3. a\n4. b\n\n- [ ] open\n- [x] done *now*\n\n* plain");
    QCOMPARE(outline(doc), QString("list(listItem('a') listItem('b')) "
                                   "list(taskItem('open') taskItem('done ' emphasis('now'))) "
                                   "list(listItem('plain'))"));
    const QVariant null;
    QCOMPARE(doc.children()[0].attrs(),
             (QVariantMap{{"ordered", true}, {"start", 3}, {"containsTaskItems", false}}));
    QCOMPARE(doc.children()[1].attrs(),
             (QVariantMap{{"ordered", false}, {"start", null}, {"containsTaskItems", true}}));
    QCOMPARE(doc.children()[1].children()[0].attr("checked"), QVariant(false));
    QCOMPARE(doc.children()[1].children()[1].attr("checked"), QVariant(true));
    // A list that begins at 1 has no start value, so an empty start can mean a bullet list or a
    // numbered one with the usual beginning; "ordered" tells them apart.
    QCOMPARE(first(parse("1. x"), T::list).attr("start"), null);
  }

  // A task item whose check box went missing reads as not checked; inputs never reach the tree.
  void taskItemWithoutBox() {
    const E li = E::element("li", {E::text("x")}, {{"class", "task-list-item"}});
    const ChatMarkdownNode node = ChatMarkdownTreeBuilder::convertNode(li);
    QCOMPARE(node.type(), T::taskItem);
    QCOMPARE(node.attr("checked"), QVariant(false));
    // Here task-list-item is the second word of the class, so the class must be searched word by
    // word and not compared as a whole.
    const E withBox = E::element("li", {E::element("input", {}, {{"checked", ""}}), E::text("y")},
                                 {{"class", "a task-list-item"}});
    QCOMPARE(outline(ChatMarkdownDocument({ChatMarkdownTreeBuilder::convertNode(withBox)})),
             QString("taskItem('y')"));
  }

  void footnotes() {
    const ChatMarkdownDocument doc =
        parse("Text[^n] and[^m].\n\n[^m]: First.\n[^n]: Second\n    more.");
    // Numbers follow the first reference and not the order of definitions: n is referred to first
    // and becomes 1, although m is defined first. The indented line continues the note's
    // paragraph, with the line break kept. The notes come last, in a document node of their own
    // that holds a list.
    QCOMPARE(outline(doc),
             QString("paragraph('Text' footnoteRef(link('1')) ' and' footnoteRef(link('2')) '.') "
                     "document(list(footnoteDef(paragraph('Second\nmore.')) "
                     "footnoteDef(paragraph('First.'))))"));
    const ChatMarkdownNode ref = first(doc, T::footnoteRef);
    // The href names the id of the definition, fn-1, which the next check reads from the other
    // side; the reference has its own id, fnref-1.
    QCOMPARE(ref.attrs(), (QVariantMap{{"href", "#fn-1"}, {"id", "fnref-1"}, {"label", "1"}}));
    QCOMPARE(first(doc, T::footnoteDef).attr("id"), QVariant("fn-1"));
    // An undefined footnote is text; an unreferenced definition is left out.
    QCOMPARE(outline(parse("a[^x]\n\n[^y]: unused")), QString("paragraph('a[^x]')"));
    // A definition line ends the paragraph above it.
    QCOMPARE(outline(parse("text[^1]\n[^1]: the note")),
             QString("paragraph('text' footnoteRef(link('1'))) "
                     "document(list(footnoteDef(paragraph('the note'))))"));
  }

  // The elements are built by hand and given straight to convertNode, so the rows can test shapes
  // without finding Markdown that produces them.
  void elementTypes_data() {
    QTest::addColumn<MarkdownElement>("element");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QVariantMap>("attrs");
    // Class words must match in full: footnote-refs does not count as a footnote reference. The
    // element then becomes unknown, which records the tag name and still converts the children.
    QTest::newRow("sup without the footnote class")
        << E::element("sup", {E::text("2")}, {{"class", "footnote-refs"}}) << "unknown('2')"
        << QVariantMap{{"tag", "sup"}};
    QTest::newRow("section without the footnotes class")
        << E::element("section") << "unknown" << QVariantMap{{"tag", "section"}};
    QTest::newRow("neither text nor element") << E::other() << "unknown" << QVariantMap{};
    QTest::newRow("h7 is no heading")
        << E::element("h7") << "unknown" << QVariantMap{{"tag", "h7"}};
    QTest::newRow("heading") << E::element("h3", {E::text("&lt;t&gt;")}) << "heading('<t>')"
                             << QVariantMap{{"level", 3}};
    // With no tex attribute given, the formula is taken from the element's text, decoded: a&amp;b
    // becomes a&b.
    QTest::newRow("math takes tex, else its text")
        << E::element("latex-inline", {E::text("a&amp;b")}) << "mathInline('a&b')"
        << QVariantMap{{"tex", "a&b"}};
    QTest::newRow("inline code") << E::element("code", {E::text("x &lt; y")})
                                 << "inlineCode('x < y')" << QVariantMap{{"text", "x < y"}};
    QTest::newRow("table cell without align")
        << E::element("td") << "tableCell" << QVariantMap{{"align", QVariant()}};
    // Attributes that the element lacks still appear as keys with an empty value, so a reader of
    // the node finds the same keys each time.
    QTest::newRow("video attributes as given")
        << E::element("chat-video", {}, {{"src", "v.mp4"}}) << "video"
        << QVariantMap{{"src", "v.mp4"}, {"width", QVariant()}, {"poster", QVariant()}};
    // Text and target are equal, yet a title is present, though empty, and that is enough to make
    // it a link. A missing title and an empty one must therefore be kept apart.
    QTest::newRow("a link with a title is no autolink")
        << E::element("a", {E::text("u")}, {{"href", "u"}, {"title", ""}}) << "link('u')"
        << QVariantMap{{"href", "u"}, {"title", ""}};
  }
  void elementTypes() {
    QFETCH(MarkdownElement, element);
    QFETCH(QString, tree);
    QFETCH(QVariantMap, attrs);
    const ChatMarkdownNode node = ChatMarkdownTreeBuilder::convertNode(element);
    QCOMPARE(outline(ChatMarkdownDocument({node})), tree);
    QCOMPARE(node.attrs(), attrs);
    QVERIFY(node.isNormalized() && !node.sourceRange() && !node.fallbackReason());
  }

  // The attributes a parse gives its nodes read, compare and carry over like those of nodes built
  // one by one: sorted by key, none lost when a node is rebuilt, any other value unequal.
  void attributesOfParsedNodes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("list") << int(T::list) << QStringList{"containsTaskItems", "ordered", "start"};
    QTest::newRow("image") << int(T::image) << QStringList{"alt", "src", "title"};
    QTest::newRow("code") << int(T::codeBlock) << QStringList{"language", "text"};
    QTest::newRow("text") << int(T::text) << QStringList{"text"};
    QTest::newRow("paragraph") << int(T::paragraph) << QStringList{};
  }
  void attributesOfParsedNodes() {
    QFETCH(int, type);
    QFETCH(QStringList, keys);
    // One text holds a node of each type in the table, with values for start, title and language,
    // so that the rows all search the same tree.
    const ChatMarkdownDocument doc =
        parse("3. [x] done\n4. open\n\n![an image](pic.png \"its title\")\n\n```py\nx = 1\n```\n");
    const ChatMarkdownNode node = first(doc, T(type));
    QCOMPARE(node.type(), T(type));
    QStringList seen;
    // attrList gives the attributes in their stored order. QVariantMap sorts its keys by itself,
    // so only this first comparison can show that the stored order is sorted.
    for (const ChatMarkdownAttr& a : node.attrList())
      seen << a.first;
    QCOMPARE(seen, keys);
    QCOMPARE(node.attrs().keys(), keys);
    // Rebuilding with the node's own children makes a second node: isSameNode tells the two apart,
    // while == compares content and finds them equal.
    const ChatMarkdownNode rebuilt = node.withChildren(node.children());
    QVERIFY(!rebuilt.isSameNode(node));
    QVERIFY(rebuilt == node);
    QCOMPARE(rebuilt.attrs(), node.attrs());
    QVERIFY(ChatMarkdownNode(node.type(), node.children(), node.attrs()) == node);
    // A paragraph has no attributes, and back() must not be called on an empty list.
    if (keys.isEmpty()) return;
    QVariantMap changed = node.attrs();
    // Changes one value and leaves the keys alone: for the list, start goes from 3 to this text.
    // Equality must look at the values too.
    changed[keys.back()] = QStringLiteral("something else");
    QVERIFY(!(ChatMarkdownNode(node.type(), node.children(), changed) == node));
  }

  // A parsed tree's nodes and texts share the parse's memory; whatever is taken from the tree
  // stays whole after the tree is gone, and changing a taken text changes nothing else.
  void partsOutliveTheirTree() {
    // Declared outside the inner block, so that they are still here when the document at its top
    // has been destroyed.
    ChatMarkdownNode emphasis;
    ChatMarkdownNode::Children items;
    QString kept, other;
    {
      const ChatMarkdownDocument doc =
          parse("one *two* three [four](u)\n\n- five\n- six *seven*\n\nlast words");
      emphasis = first(doc, T::emphasis);
      items = first(doc, T::list).children();
      const std::vector<ChatMarkdownNode> texts = nodesOfType(doc, T::text);
      // The first text is "one " with its space at the end, which is why the string has two spaces
      // once " and more" is added.
      kept = texts.front().stringAttr("text");
      other = texts.back().stringAttr("text");
    }
    QCOMPARE(outline(ChatMarkdownDocument({emphasis})), QString("emphasis('two')"));
    kept += QStringLiteral(" and more");
    QCOMPARE(kept, QString("one  and more"));
    QCOMPARE(other, QString("last words"));
    other.append(QStringLiteral("!"));
    QCOMPARE(other, QString("last words!"));
    QCOMPARE(other.size(), qsizetype(11));
    // utf16() must give a string that ends in zero. A text that borrows its characters from a
    // larger block could have other characters there, so the unit just past the eleven is read.
    QCOMPARE(*(other.utf16() + other.size()), u'\0');
    // Children taken from the tree grow like any list and build a tree of their own.
    items.push_back(
        ChatMarkdownNode::withAttrs(T::listItem, {ChatMarkdownNode::textNode("eight")}, {}));
    const ChatMarkdownDocument rebuilt({ChatMarkdownNode(T::list).withChildren(items)});
    QCOMPARE(
        outline(rebuilt),
        QString("list(listItem('five') listItem('six ' emphasis('seven')) listItem('eight'))"));
    // The item from the destroyed tree equals one from a new parse of a much shorter text, since
    // == looks at content and not at where it is stored.
    QVERIFY(rebuilt.children().front().children().front() == first(parse("- five"), T::listItem));
  }
};

// Q_OBJECT is used in a source file here, so the output of moc has to be included below, after the
// class it describes.
YORB_TEST(TreeBuilderTest)
#include "TreeBuilderTest.moc"
