// The texts made from an agent-API agent's credentials and the install guides: the setup page's
// install task (withheld whole while a value it uses is missing), the edit page's guide texts
// (a missing value shows as its label), the guide link that carries the key only over https, the
// masked key, copy-all and the category name.
#include "TestRegistry.h"

#include "agents/AgentGuideTexts.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::AgentGuideValues;
using agents::AgentInstallTypeOption;

namespace {

// All four parameters are strings, so swapped arguments still compile; the order is type, content
// mode, content template, copy template. Fields not set here keep their defaults.
AgentInstallTypeOption option(QString type, QString mode, QString content, QString copy) {
  AgentInstallTypeOption o;
  o.type = std::move(type);
  o.contentMode = std::move(mode);
  o.contentTemplate = std::move(content);
  o.copyTemplate = std::move(copy);
  return o;
}

// The defaulted child list lets a leaf be written with an id and a name alone, while nested calls
// build a whole tree in one expression.
agents::AgentCategoryNode node(QString id, QString name,
                               QList<agents::AgentCategoryNode> children = {}) {
  agents::AgentCategoryNode n;
  n.category.id = std::move(id);
  n.category.name = std::move(name);
  n.children = std::move(children);
  return n;
}

// The values are positional: name, id, endpoint, key. The name is padded on purpose, so a result
// containing plain "Scout" also proves trimming. Tests that need a missing value change a copy.
const AgentGuideValues kFull{QStringLiteral(" Scout "), QStringLiteral("a7"),
                             QStringLiteral("wss://agents.test/v1"), QStringLiteral("yak_1")};

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data: the latter fills a
// table, and the former runs once per row, fetching the columns by name. The text functions are
// called directly with plain values, so the tests share no state beyond the emptied translation
// table and the constant above.
class AgentGuideTextsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Every text reads as its key, so the labels below are the keys.
  void initTestCase() { i18n::setTranslationTable({}); }

  void fillsTheInstallTask_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // One missing value that the template uses empties the whole text, not just its own
    // placeholder.
    QTest::newRow("key placeholder without a key") << "Use {{api_key}} at {{api_endpoint}}"
                                                   << "Bot"
                                                   << ""
                                                   << "";
    // An empty key does not matter while the template never mentions it.
    QTest::newRow("no key placeholder") << "Connect {{agent_id}} to {{api_endpoint}}"
                                        << "Bot"
                                        << ""
                                        << "Connect a7 to wss://x";
    QTest::newRow("twice") << "{{agent_id}}/{{agent_id}}"
                           << "Bot"
                           << "k"
                           << "a7/a7";
    // Unknown placeholders pass through unchanged, while the outer blanks of both the template and
    // the name are dropped.
    QTest::newRow("other placeholder kept") << " {{other}} {{agent_name}} "
                                            << " Bot "
                                            << "k"
                                            << "{{other}} Bot";
    QTest::newRow("blanks") << "   "
                            << "Bot"
                            << "k"
                            << "";
    // This row pins the order of substitution: the name goes in before the key, so "Hi
    // {{agent_name}}" becomes "Hi {{api_key}}" and then "Hi k9".
    QTest::newRow("name holding the key placeholder gets the key") << "Hi {{agent_name}}"
                                                                   << "{{api_key}}"
                                                                   << " k9 "
                                                                   << "Hi k9";
    // The template itself has no key placeholder; it arrives with the name, and the missing key
    // must still withhold the text. A check of the raw template alone would fail this row.
    QTest::newRow("name holding the key placeholder, no key") << "Hi {{agent_name}}"
                                                              << "{{api_key}}"
                                                              << ""
                                                              << "";
    // A name of blanks counts as missing, even though a key is given.
    QTest::newRow("empty name used") << "Hi {{agent_name}}"
                                     << " "
                                     << "k"
                                     << "";
  }
  void fillsTheInstallTask() {
    QFETCH(QString, templ);
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The id is padded in every row, so each expected "a7" also checks that it is trimmed.
    QCOMPARE(agents::fillAgentInstallTask(templ, name, QStringLiteral(" a7 "), key,
                                          QStringLiteral("wss://x")),
             expected);
  }

  void fillsGuideTemplates_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all values") << "{{agent_name}} {{agent_id}} {{api_endpoint}} {{api_key}}"
                                << " Bot "
                                << "k1"
                                << "Bot a7 wss://x k1";
    // Both occurrences of the key placeholder get the label, and a name of blanks is treated like
    // an empty one.
    QTest::newRow("empty name and key show their labels")
        << "{{agent_name}}:{{api_key}}:{{api_key}}"
        << "  "
        << ""
        << "<ai_agent_name>:<ai_agent_api_key>:<ai_agent_api_key>";
    // Unlike the install task, a guide keeps its leading spaces and final line break.
    QTest::newRow("untrimmed template kept") << "  {{agent_id}}\n"
                                             << ""
                                             << ""
                                             << "  a7\n";
    // Whitespace is kept only around real content; a template of nothing else gives an empty text.
    QTest::newRow("blank template") << " \n "
                                    << "Bot"
                                    << "k"
                                    << "";
    QTest::newRow("name holding the key placeholder gets the key") << "{{agent_name}}"
                                                                   << "{{api_key}}"
                                                                   << "k1"
                                                                   << "k1";
  }
  void fillsGuideTemplates() {
    QFETCH(QString, templ);
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const AgentGuideValues values{name, QStringLiteral("a7"), QStringLiteral("wss://x"), key};
    QCOMPARE(agents::fillGuideTemplate(templ, values), expected);
  }

  // The key travels in a link only when the link is https.
  void guideLinksCarryTheKeyOnlyOverHttps_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    // The scheme is recognised despite the leading space and the capitals, yet the link itself
    // comes out with both unchanged.
    QTest::newRow("https") << " HTTPS://docs.test/g?k={{api_key}}&a={{agent_id}}"
                           << " HTTPS://docs.test/g?k=yak_1&a=a7";
    // Only the key is held back; the id is still filled in.
    QTest::newRow("http") << "http://docs.test/g?k={{api_key}}&a={{agent_id}}"
                          << "http://docs.test/g?k=<ai_agent_api_key>&a=a7";
    QTest::newRow("no scheme") << "docs.test/{{api_key}}"
                               << "docs.test/<ai_agent_api_key>";
  }
  void guideLinksCarryTheKeyOnlyOverHttps() {
    QFETCH(QString, link);
    QFETCH(QString, expected);
    // The key is present in every row, so a label in the result can only come from the link's
    // scheme, not from a missing value.
    QCOMPARE(agents::fillGuideLink(link, kFull), expected);
  }

  void masksTheKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("expected");
    const QString bullets(8, QChar(0x2022));
    // A key that is present is shown trimmed but unmasked, and the hint is ignored.
    QTest::newRow("full key") << " yak_1 "
                              << "...0001"
                              << "yak_1";
    // With no key, eight bullets stand before the trimmed hint.
    QTest::newRow("hint only") << ""
                               << " ...0001 " << bullets + "...0001";
    QTest::newRow("neither") << " "
                             << ""
                             << "";
  }
  void masksTheKey() {
    QFETCH(QString, key);
    QFETCH(QString, hint);
    QFETCH(QString, expected);
    QCOMPARE(agents::apiKeyDisplay(key, hint), expected);
  }

  void copiesAll_data() {
    // An index into the option list built in copiesAll, so reordering that list changes what each
    // row tests.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString block = QStringLiteral("ai_agent_api_agent_id:\na7\n\nai_agent_api_endpoint:\n"
                                         "wss://agents.test/v1\n\nai_agent_api_key:\nyak_1");
    // Option 0 has a usable copy template, but without a key nothing is copied.
    QTest::newRow("no key, nothing") << 0 << ""
                                     << "";
    QTest::newRow("copy template") << 0 << "yak_1"
                                   << "id=a7 key=yak_1 by Scout";
    // The copy template of option 1 is only blanks, which counts as none, so the content template
    // is filled instead.
    QTest::newRow("text guide without copy template") << 1 << "yak_1"
                                                      << "Run as a7 with yak_1";
    // The mode is written " LINK ", so this row also needs trimming and case folding. Without them
    // its content "Open {{api_key}}" could be taken for a text guide.
    QTest::newRow("link guide without copy template: the block") << 2 << "yak_1" << block;
    QTest::newRow("no option: the block") << 3 << "yak_1" << block;
  }
  void copiesAll() {
    QFETCH(int, which);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QList<std::optional<AgentInstallTypeOption>> options{
        option("claude", "text", "unused", " id={{agent_id}} key={{api_key}} by {{agent_name}} "),
        option("codex", "text", "Run as {{agent_id}} with {{api_key}}", "  "),
        option("web", " LINK ", "Open {{api_key}}", ""), std::nullopt};
    AgentGuideValues values = kFull;
    values.apiKey = key;
    QCOMPARE(agents::copyAllText(options[which], values), expected);
  }

  // The block needs all three values.
  void copyAllBlockNeedsEveryValue() {
    AgentGuideValues values = kFull;
    values.apiEndpoint = QStringLiteral(" ");
    // Passing no option leads straight to the block, where the blank endpoint must empty the whole
    // result although id and key are set.
    QCOMPARE(agents::copyAllText(std::nullopt, values), QString());
  }

  void findsTheCurrentOption() {
    const QList<AgentInstallTypeOption> options{option(" Claude ", "text", "", ""),
                                                option("codex", "text", "", "")};
    // Matching ignores case and outer blanks, but the option is returned with its type as stored.
    QCOMPARE(agents::currentInstallOption(options, QStringLiteral("claude"))->type,
             QStringLiteral(" Claude "));
    QVERIFY(!agents::currentInstallOption(options, QStringLiteral(" ")));
    QVERIFY(!agents::currentInstallOption(options, QStringLiteral("other")));
  }

  void namesTheCategory_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root") << "0"
                          << "ai_agent_category_root";
    QTest::newRow("empty") << ""
                           << "ai_agent_category_root";
    QTest::newRow("top level") << "c1"
                               << "Work";
    // The id c3 occurs twice in the tree: under c2 as "Deep" and later at the top level as
    // "Later". A search level by level would find "Later" first.
    QTest::newRow("nested, depth first") << "c3"
                                         << "Deep";
    // An id found nowhere falls back to the root label, the same result as for "0" and an empty
    // id.
    QTest::newRow("unknown") << "zz"
                             << "ai_agent_category_root";
  }
  void namesTheCategory() {
    QFETCH(QString, id);
    QFETCH(QString, expected);
    const QList<agents::AgentCategoryNode> tree{
        node("c1", "Work", {node("c2", "Notes", {node("c3", "Deep")})}), node("c3", "Later")};
    QCOMPARE(agents::categoryNameFor(tree, id), expected);
  }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would not be compiled in.
YORB_TEST(AgentGuideTextsTest)
#include "AgentGuideTextsTest.moc"
