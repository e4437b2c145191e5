/*
 * Checks the editor that holds one text per language, and the sheet that picks the application's
 * language. Most tests put the editor in an Editor window, which collects what it reports, act on
 * it with real clicks and keys, and compare its rows, its texts and the last report. Rows and
 * reports differ on purpose: a blank row stays on screen but is absent from the report. The look
 * and language are process-wide, so init() sets the default before each test.
 */
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/i18n/AppLocale.h"
#include "core/i18n/SupportedLanguages.h"
#include "core/i18n/Translations.h"
#include "core/ui/LanguageSheet.h"
#include "settings/ui/MultiLocaleTextEditor.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using settings::LocaleTexts;
using settings::MultiLocaleTextEditor;

// Lets the test table carry LocaleTexts as a column. The macro specialises a Qt template, so it
// has to stand outside any namespace.
Q_DECLARE_METATYPE(yorb::settings::LocaleTexts)

namespace {

// The editor in a shown window, with what it reported.
struct Editor {
  QWidget window;
  MultiLocaleTextEditor* editor;
  QList<LocaleTexts> reports;

  // The callback holds a pointer to this object, so an Editor must stay where it was built; its
  // QWidget member already rules out copying. With maxLines 1 the fields are line edits, with the
  // default 3 they are multi-line.
  explicit Editor(LocaleTexts values, int maxLines = 3) {
    auto* column = new QVBoxLayout(&window);
    editor = new MultiLocaleTextEditor(
        std::move(values), [this](LocaleTexts texts) { reports << texts; }, 1, maxLines, &window);
    column->addWidget(editor);
    // The stretch takes the spare height, so the editor is not pulled apart to fill the window.
    column->addStretch(1);
    window.resize(700, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
  // Adds to what the field already holds. Keys go in one at a time and may each cause a report, so
  // tests that type look at the last report, not at their number.
  void type(const QString& tag, const QString& text) {
    QWidget* field = editor->fieldFor(tag);
    QVERIFY(field);
    QVERIFY(test::clickAsUser(field));
    QTest::keyClicks(field, text);
  }
};

} // namespace

class MultiLocaleTextEditorTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { test::applyScreenLook({}); }

  // Eleven languages are supported, and the English row is there even without a text. So no values
  // leave 10 to add, French beside English leaves 9, and Italian, which is not supported, gets a
  // row but takes nothing from the 10.
  void rowsFromValues_data() {
    QTest::addColumn<LocaleTexts>("values");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("addable");
    QTest::newRow("empty") << LocaleTexts{} << QStringList{"en_US"} << 10;
    QTest::newRow("English first") << LocaleTexts{{"fr_FR", "Bonjour"}, {"en_US", "Hello"}}
                                   << QStringList{"en_US", "fr_FR"} << 9;
    QTest::newRow("unknown tag kept, not offered")
        << LocaleTexts{{"it_IT", "Ciao"}} << QStringList{"en_US", "it_IT"} << 10;
  }
  void rowsFromValues() {
    QFETCH(LocaleTexts, values);
    Editor e(values);
    QTEST(e.editor->locales(), "rows");
    QTEST(int(e.editor->addableLocales().size()), "addable");
    for (const auto& [tag, text] : values)
      QCOMPARE(e.editor->textOf(tag), text);
    // Showing the given values is no edit, so nothing is reported.
    QVERIFY(e.reports.isEmpty());
  }

  void labels() {
    QCOMPARE(MultiLocaleTextEditor::labelFor("fr_FR"), QStringLiteral("Français"));
    QCOMPARE(MultiLocaleTextEditor::labelFor("ar"), QStringLiteral("العربية"));
    // A tag outside the supported list has no name of its own and is shown as it is.
    QCOMPARE(MultiLocaleTextEditor::labelFor("it_IT"), QStringLiteral("it_IT"));
    QCOMPARE(MultiLocaleTextEditor::labelFor("en_US"),
             QStringLiteral("English (") + i18n::tr(u"multi_locale_default_required") + u')');
  }

  // What is reported: trimmed, blank fields left out, in row order; English may be missing.
  void reportsTrimmedNonBlankTexts() {
    Editor e(LocaleTexts{{"de_DE", "Hallo"}});
    // The spaces are trimmed in the report, and English comes first although only German was
    // given.
    e.type("en_US", " hi ");
    QCOMPARE(e.reports.last(), (LocaleTexts{{"en_US", "hi"}, {"de_DE", "Hallo"}}));
    auto* english = qobject_cast<QPlainTextEdit*>(e.editor->fieldFor("en_US"));
    QVERIFY(english);
    english->selectAll();
    // Typing over the selection leaves three spaces, which trim to nothing, so English drops out
    // of the report.
    QTest::keyClicks(english, "   ");
    QCOMPARE(e.reports.last(), (LocaleTexts{{"de_DE", "Hallo"}}));
  }

  // The add button opens a menu of the missing languages; a new, empty language reports at once
  // without appearing in the report. Remove drops a row and reports.
  void addAndRemoveAsAUser() {
    Editor e(LocaleTexts{{"it_IT", "Ciao"}});
    QVERIFY(e.editor->addButton());
    QVERIFY(test::clickAsUser(e.editor->addButton()));
    // The menu is tested for null first, as it may not exist until the button's click is handled.
    QTRY_VERIFY(e.editor->addMenu() && e.editor->addMenu()->isVisible());
    QMenu* menu = e.editor->addMenu();
    // Eleven languages less English; the Italian row does not count, as it is not among them.
    QCOMPARE(menu->actions().size(), 10);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("中文"));
    QAction* japanese = menu->findChild<QAction*>("multiLocaleAdd_ja_JP");
    QVERIFY(japanese);
    QVERIFY(menu->actionGeometry(japanese).height() >= 44);
    // A menu action is no widget, so the click goes to the menu at the action's rectangle.
    QVERIFY(test::clickAsUser(menu, menu->actionGeometry(japanese).center()));
    QCOMPARE(e.editor->locales(), (QStringList{"en_US", "it_IT", "ja_JP"}));
    QCOMPARE(e.reports.size(), 1);
    // The new Japanese row is blank, so the report repeats the Italian text alone.
    QCOMPARE(e.reports.last(), (LocaleTexts{{"it_IT", "Ciao"}}));

    // Lets pending layout and deferred work run, so the remove button is found and clicked at its
    // final place.
    QCoreApplication::processEvents();
    auto* remove = e.editor->findChild<QWidget*>("multiLocaleRemove_it_IT");
    QVERIFY(remove);
    // English is the required row and offers no remove button.
    QVERIFY(!e.editor->findChild<QWidget*>("multiLocaleRemove_en_US"));
    QVERIFY(test::clickAsUser(remove));
    QCOMPARE(e.editor->locales(), (QStringList{"en_US", "ja_JP"}));
    // English and Japanese are both still blank, so the report is empty while two rows remain.
    QCOMPARE(e.reports.last(), LocaleTexts{});
  }

  // Texts from the screen replace the rows until the user changed something, never after.
  void laterValuesIgnoredAfterAnEdit() {
    Editor e(LocaleTexts{{"en_US", "a"}});
    // Before any edit the new values replace rows and texts, and since they do not come from the
    // user they are not reported.
    e.editor->setValues({{"en_US", "b"}, {"ko_KR", "c"}});
    QCOMPARE(e.editor->locales(), (QStringList{"en_US", "ko_KR"}));
    QCOMPARE(e.editor->textOf("en_US"), QStringLiteral("b"));
    QVERIFY(e.reports.isEmpty());
    e.type("ko_KR", "!");
    // One typed character is enough: from here on the editor keeps "b" and the Korean row.
    e.editor->setValues({{"en_US", "z"}});
    QCOMPARE(e.editor->locales(), (QStringList{"en_US", "ko_KR"}));
    QCOMPARE(e.editor->textOf("en_US"), QStringLiteral("b"));
  }

  void allLanguagesLeaveNoAddButton() {
    LocaleTexts all;
    // Each tag serves as its own text, so no field is blank.
    for (const QString& tag : MultiLocaleTextEditor::supportedLocaleTags())
      all.append({tag, tag});
    Editor e(all);
    QCOMPARE(e.editor->locales().size(), 11);
    QVERIFY(!e.editor->addButton());
  }

  // One line per field is a line edit; a change of language relabels the rows and keeps texts.
  void singleLineFieldsAndRelabel() {
    Editor e(LocaleTexts{{"zh_CN", "你好"}}, 1);
    QVERIFY(qobject_cast<QLineEdit*>(e.editor->fieldFor("en_US")));
    e.type("en_US", "Hi");
    test::applyScreenLook({false, QStringLiteral("zh_CN")});
    // Sent by hand to the window, from where it reaches the editor; the events processed next let
    // the rows be rebuilt.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&e.window, &change);
    QCoreApplication::processEvents();
    auto* label = e.editor->findChild<QLabel*>("multiLocaleLabel_en_US");
    QVERIFY(label);
    // The expected text is looked up now, after the switch, so it is the Chinese one.
    QVERIFY(label->text().contains(i18n::tr(u"multi_locale_default_required")));
    QCOMPARE(e.editor->addButton()->text(), i18n::tr(u"multi_locale_add_language"));
    QCOMPARE(e.editor->textOf("en_US"), QStringLiteral("Hi"));
    test::applyScreenLook({});
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      // Only the light looks are pictured here.
      if (look.dark) continue;
      test::applyScreenLook(look);
      i18n::setCurrentAppLocale(look.locale == u"zh_CN" ? i18n::AppLocale{"zh", "CN"}
                                                        : i18n::AppLocale{"en", "US"});
      for (const int width : {1280, 700}) {
        // Includes Arabic, so the pictures show a right-to-left text among left-to-right ones.
        Editor e(LocaleTexts{{"en_US", "Welcome! How can we help you today?"},
                             {"zh_CN", "欢迎！今天有什么可以帮您？"},
                             {"ar", "مرحبا! كيف يمكننا مساعدتك اليوم؟"}});
        QVERIFY(!test::grabScreen(&e.window, "settings",
                                  test::screenName("multi_locale_editor", look), {width, 800},
                                  look.dark)
                     .isEmpty());

        auto host = test::overlayHostWindow({width, 800});
        // The task stays open while the sheet is on screen, through the picture and the click, and
        // finishes with the chosen row's language. The host is declared first so that it outlives
        // the task.
        auto picking = core::pickAppLanguage(host.get());
        QVERIFY(!test::grabScreen(host.get(), "settings", test::screenName("language_sheet", look),
                                  {width, 800}, look.dark)
                     .isEmpty());
        auto* row = host->findChild<QWidget*>("languageRow_de_DE");
        QVERIFY(row);
        QTRY_VERIFY(test::pointerReaches(row));
        QVERIFY(test::clickAsUser(row));
        const auto chosen = test::finish(picking);
        QVERIFY(chosen);
        QCOMPARE(*chosen, std::optional<i18n::AppLocale>(i18n::AppLocale{"de", "DE"}));
      }
    }
    test::applyScreenLook({});
  }

  // The sheet marks the languages matching the locale it opened with.
  void sheetMarksTheCurrentLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("marked");
    // Chinese with another country matches no row, while Arabic matches from any country, because
    // its supported tag names none.
    QTest::newRow("zh TW: none") << "zh"
                                 << "TW"
                                 << "";
    QTest::newRow("ar EG: Arabic") << "ar"
                                   << "EG"
                                   << "ar";
    QTest::newRow("ja JP") << "ja"
                           << "JP"
                           << "ja_JP";
  }
  void sheetMarksTheCurrentLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, marked);
    // Built without a sheet and without a parent, so the pointer owns the list.
    std::unique_ptr<QWidget> list(
        core::buildLanguageSheetList(i18n::AppLocale{language, country}, {}));
    QStringList checked;
    // The list is never shown, so isVisible() would be false for every mark; isHidden() tells
    // which were hidden on purpose. The row's name minus the 12 characters of "languageRow_" is
    // the tag, so "languageRow_ja_JP" gives "ja_JP".
    for (QWidget* mark : list->findChildren<QWidget*>("languageCheck"))
      if (!mark->isHidden()) checked << mark->parentWidget()->objectName().mid(12);
    QCOMPARE(checked, marked.isEmpty() ? QStringList() : QStringList{marked});
    // Each of the eleven rows has a mark, and those that do not match are merely hidden.
    QCOMPARE(list->findChildren<QWidget*>("languageCheck").size(), 11);
  }
};

YORB_TEST(MultiLocaleTextEditorTest)
#include "MultiLocaleTextEditorTest.moc"
