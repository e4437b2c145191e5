/*
 * Tests the one-line previews built from a message's Markdown, in the snippet and the title form,
 * and the cache behind the cached preview functions. The previews read a translation table and a
 * locale that are shared state, so both are reset before a test or data row runs, and a test that
 * needs them sets them in its own body. Most tests call the builder directly; the cache tests go
 * through the cached functions and change the table in between, to tell a kept entry from a newly
 * built one.
 */
#include "TestRegistry.h"

#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"
#include "richtext/ChatMessagePreview.h"

#include <QtTest/QtTest>

using namespace yorb::richtext;
using Form = ChatMessagePreview::Form;
namespace i18n = yorb::i18n;

class MessagePreviewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() {
    i18n::setTranslationTable({});
    i18n::setCurrentAppLocale(std::nullopt);
  }
  // init runs before a test but not after the last one, so the shared table and locale are reset
  // once more for whatever runs next in this process.
  void cleanupTestCase() { init(); }

  void previews_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("title");
    QTest::addColumn<QString>("preview");
    // Adds two rows with the same expected text, one for the snippet and one for the title form;
    // the suffix keeps the row names apart.
    const auto both = [](const char* name, const QString& text, const QString& preview) {
      QTest::newRow(name) << text << false << preview;
      QTest::newRow(QByteArray(name) + ", title") << text << true << preview;
    };
    // The two bodies lie on either side of the length up to which code is shown as it is: 40
    // characters appear in full, 60 give way to the placeholder.
    const QString code40 = "```python\n" + QString(40, u'x') + "\n```";
    const QString code60 = "```python\n" + QString(60, u'x') + "\n```";
    // The snippet form drops single stars and underscores, even inside a word, so a_b becomes
    // "ab". The title form in the next row removes only the double markers and keeps the single
    // ones.
    QTest::newRow("snippet emphasis") << "**Hi** _there_ a_b *c*" << false << "Hi there ab c";
    QTest::newRow("title emphasis") << "**Hi** _there_ ~~a_b~~ *c*" << true << "Hi _there_ a_b *c*";
    // A card of an unknown kind leaves nothing, not even its label, whereas a known card with text
    // beside it falls back to the label.
    both("unknown card kind", " [Card](yorb://card/nothing?content=a) ", "");
    both("card link and text", "[Card](yorb://card/thinking?content=a) more", "Card more");
    both("image without alt", "![](x.png)", "[image]");
    both("image with alt", "look ![A red fox](x.png)", "look A red fox");
    // This alt text counts as no alt text and gives the placeholder.
    both("image alt PHOTO", "![PHOTO](x.png)", "[image]");
    both("html image with alt", "<img src=\"x.png\" alt=\"Cat\">", "Cat");
    both("html image without alt", "<IMG src=x.png>", "[image]");
    both("40-character code body", code40, QString(40, u'x'));
    both("60-character code body", code60, "[code]");
    both("empty code block", "```python\n```", "[code]");
    both("mermaid", "```mermaid\ngraph TD\n```", "[diagram]");
    both("text block", "```\nsome   words\n```", "some words");
    both("json in a block", "```json\n{\"text\":\"hello\"}\n```", "hello");
    both("table", "| a | b |\n|---|---|\n| 1 | 2 |", "a b 1 2");
    both("block markers", "# Title\n- [x] done\n> quoted\n1. one", "Title done quoted one");
    both("links", "see [the docs](https://x.y) and <https://a.b>", "see the docs and https://a.b");
    both("inline code and tags", "run `ls -la`<br>now", "run ls -la now");
    // The text field is taken out of the JSON first and then treated as Markdown, so its stars go
    // too.
    both("json reply", "{\"text\":\"**hi**\"}", "hi");
    // The path is percent-decoded and its last folder shown; the slash at the end must not yield
    // an empty name.
    both("open-session link", "yorb://open/session?cwd=%2FUsers%2Fme%2FMy%20App%2F",
         QStringLiteral(u"绑定目录 My App"));
    both("open-session link, Windows path", " yorb://open/session?cwd=C%3A%5Cwork%5Capp ",
         QStringLiteral(u"绑定目录 app"));
    both("sessions is no open-session link", "yorb://open/sessions?cwd=x",
         "yorb://open/sessions?cwd=x");
    // The input starts with 4000 characters of "a " and none of the 1000 b after them may show.
    // Trimming takes the last space, which leaves 3999.
    both("long text is cut", QString("a ").repeated(2000) + QString(1000, u'b'),
         QString("a ").repeated(2000).trimmed());
    both("blank", " \n ", "");
  }
  // The locale is set here and not in the data function, because init runs again before each row
  // and would clear it.
  void previews() {
    // The open-session rows read the built-in text of a Chinese locale.
    i18n::setCurrentAppLocale(i18n::AppLocale{"zh", "CN"});
    QFETCH(QString, text);
    QFETCH(bool, title);
    QTEST(ChatMessagePreview::build(text, title ? Form::title : Form::snippet), "preview");
  }

  // A card reads as its card text on one line, whether it came labelled or as a bare link.
  void cardPreviews_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("preview");
    // The JSON is percent-encoded because its quotes, braces and spaces cannot stand bare in a
    // link.
    const auto link = [](const char* kind, const char* json) {
      return "yorb://card/" + QString::fromLatin1(kind) +
             "?d=" + QString::fromLatin1(QUrl::toPercentEncoding(json));
    };
    const QString approval =
        link("exec_approval", "{\"approval_id\":\"a_1\",\"approval_slug\":\"s_1\","
                              "\"command\":\"rm old_logs\",\"host\":\"dev_box\","
                              "\"allowed_decisions\":[\"allow\",\"deny\"]}");
    const QString question =
        link("agent_question", "{\"request_id\":\"req_7\",\"questions\":[{\"header\":"
                               "\"Pick\",\"prompt\":\"Which branch?\"}]}");
    // The underscore in the command stays, although the snippet form drops it from ordinary
    // Markdown.
    QTest::newRow("labelled approval") << "[Approve](" + approval + ")"
                                       << "[Run] rm old_logs";
    QTest::newRow("bare approval link") << " " + approval + "\n"
                                        << "[Run] rm old_logs";
    // The card shows its request id, not the header or prompt of the question inside.
    QTest::newRow("labelled question") << "[Question](" + question + ")"
                                       << "[Ask] req_7";
    QTest::newRow("bare question link") << question << "[Ask] req_7";
    // The two encoded line breaks between the steps collapse into one space.
    QTest::newRow("thinking, several lines")
        << "[Thinking](yorb://card/thinking?content=first_step%0A%0Asecond_step)"
        << "first_step second_step";
    QTest::newRow("status, lines joined")
        << "yorb://card/exec_status?status=resolved-allow-once&summary=Ran_it&detail_text=exit%200"
        << "Ran_it exit 0";
  }
  void cardPreviews() {
    i18n::setTranslationTable({{"chat_message_card_exec_approval_label", "Run"},
                               {"chat_message_card_agent_question_label", "Ask"}});
    QFETCH(QString, text);
    QTEST(ChatMessagePreview::build(text, Form::snippet), "preview");
    QTEST(ChatMessagePreview::build(text, Form::title), "preview");
  }

  void translatedTexts() {
    i18n::setTranslationTable({{"chat_preview_code", QStringLiteral(u"[代码]")},
                               {"chat_bind_directory_message", QStringLiteral(u"Bound: @path")}});
    QCOMPARE(ChatMessagePreview::build("```go\n```", Form::snippet), QStringLiteral(u"[代码]"));
    // The @path mark in the translation is replaced by the last folder of the path, not by the
    // whole path.
    QCOMPARE(ChatMessagePreview::build("yorb://open/session?cwd=%2Fw%2Fapp", Form::snippet),
             QStringLiteral("Bound: app"));
    // The host part matches in either case but the scheme must be lower case, as the next check
    // shows. A plus sign decodes to a space, so " /w " is trimmed to "/w".
    QCOMPARE(openSessionCwdFromLink(u"yorb://Open/session?cwd=+%2Fw+"), QStringLiteral("/w"));
    QCOMPARE(openSessionCwdFromLink(u"YORB://open/session?cwd=%2Fw"), QString());
  }

  // An entry is found by text, locale and form. The translation table is no part of the key, so
  // changing it alone does not renew an entry.
  void cacheKeys() {
    const QString image = "![](one.png)";
    i18n::setCurrentAppLocale(i18n::AppLocale{"en", "US"});
    i18n::setTranslationTable({{"chat_preview_image", "[pic]"}});
    QCOMPARE(previewText(image), QStringLiteral("[pic]"));
    i18n::setCurrentAppLocale(i18n::AppLocale{"zh", "CN"});
    i18n::setTranslationTable({{"chat_preview_image", QStringLiteral(u"[图片]")}});
    QCOMPARE(previewText(image), QStringLiteral(u"[图片]"));
    // Back in the first locale its entry answers, though the table has changed since.
    i18n::setCurrentAppLocale(i18n::AppLocale{"en", "US"});
    QCOMPARE(previewText(image), QStringLiteral("[pic]"));
    // The title form has no entry for this text yet, so it is built now and takes the current
    // table's text.
    QCOMPARE(previewTitleText(image), QStringLiteral(u"[图片]"));
  }

  // Shows that reading an entry renews it. After the first loop the two images and 300 numbers are
  // cached, below the limit of 512. Reading one image makes it the newest; 300 more numbers bring
  // the total to 602, so the 90 oldest go, the other image first among them.
  void cacheKeepsRecentlyUsed() {
    const QString old = "![](old.png)";
    const QString used = "![](used.png)";
    i18n::setTranslationTable({{"chat_preview_image", "[before]"}});
    QCOMPARE(previewText(old), QStringLiteral("[before]"));
    QCOMPARE(previewText(used), QStringLiteral("[before]"));
    for (int i = 0; i < 300; ++i)
      previewText(QString::number(i));
    QCOMPARE(previewText(used), QStringLiteral("[before]"));
    for (int i = 300; i < 600; ++i)
      previewText(QString::number(i));
    QCOMPARE(ChatMessagePreview::cacheSize(), 512);
    // With the new table in place, a kept entry still answers "[before]" and a dropped one is
    // rebuilt as "[after]".
    i18n::setTranslationTable({{"chat_preview_image", "[after]"}});
    QCOMPARE(previewText(used), QStringLiteral("[before]"));
    QCOMPARE(previewText(old), QStringLiteral("[after]"));
  }
};

YORB_TEST(MessagePreviewTest)
#include "MessagePreviewTest.moc"
