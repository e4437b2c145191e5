// The widget site screens against the local service, pressed and typed as a user does: the list
// and its switches, creating a site through the editor, the detail sheet's language, copy and
// secret rotation, editing and deleting; the editor's checks and start values; the gallery.
#include "ScreenGallery.h"
#include "SessionTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"
#include "core/ui/CustomToast.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ToastOverlay.h"
#include "settings/WidgetSiteApi.h"
#include "settings/ui/MultiLocaleTextEditor.h"
#include "settings/ui/WidgetSiteDetailSheet.h"
#include "settings/ui/WidgetSiteEditorDialog.h"
#include "settings/ui/WidgetSitesPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using settings::WidgetSiteDetailSheet;
using settings::WidgetSiteEditorForm;
using settings::WidgetSitesPage;

namespace {

// The window the page is shown in, with the overlay its dialogs and sheets open on.
struct PageWindow {
  // Held by value: when a PageWindow goes out of scope, the page goes with it, as the layout makes
  // it a child of the window.
  QWidget window;
  WidgetSitesPage* page;
  explicit PageWindow(im::SessionService* sessions, QSize size = {1280, 800}) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    page = new WidgetSitesPage(sessions);
    layout->addWidget(page);
    window.resize(size);
    window.show();
    core::OverlayHost::install(&window);
  }
  // Null while no widget of that type has the name. The tests build on this to wait for a dialog
  // to appear and, negated, for it to be gone.
  template <class T> T* find(const QString& name) const { return window.findChild<T*>(name); }
};

// An empty queue gives an empty string, so a comparison with an expected text fails instead of
// reading past the end.
QString lastToast() {
  const auto& queue = core::CustomToast::instance().queue();
  return queue.isEmpty() ? QString() : queue.last().text;
}

// Every text a widget of the window shows.
QStringList shownTexts(const QWidget& window) {
  // The search covers the whole widget tree and does not ask whether a widget is visible, so a
  // text held by a hidden one is found as well.
  QStringList texts;
  for (auto* label : window.findChildren<QLabel*>())
    texts << label->text();
  for (auto* edit : window.findChildren<QLineEdit*>())
    texts << edit->text();
  for (auto* edit : window.findChildren<QPlainTextEdit*>())
    texts << edit->toPlainText();
  for (auto* button : window.findChildren<QAbstractButton*>())
    texts << button->text();
  return texts;
}

} // namespace

// Each test starts its own SessionHarness in init. Sites are set up through the API or through the
// page itself, and the outcome is read from three places: the requests the service recorded, the
// last toast and the widgets found by object name.
class WidgetSitesPageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SessionHarness> h_;

  settings::WidgetSiteApi api() const { return settings::WidgetSiteApi(h_->sessions); }
  // Makes a site without going through the page. A failed call and a reply without a site both
  // give an empty id, so callers check for that before they go on.
  QString createSite(const QString& name, const QStringList& origins,
                     settings::WidgetSiteDisplayConfig config = {}) {
    const auto out = awaitTask(api().createWidgetSite(name, origins, config));
    return out && out->site ? out->site->id : QString();
  }
  // Counts from the start of the harness, with the page's own first load included; a test
  // interested in later requests takes the number beforehand and compares with that.
  int requestsOf(const char* op) const {
    return h_->requestCount(QStringLiteral("/widget/sites/") + QLatin1String(op));
  }
  // Without a request this is a null value, and asking a null value for a key throws. Tests
  // therefore wait for the request, or for a widget that follows it, before they look into the
  // body.
  Json lastBody(const char* op) const {
    const Json requests =
        h_->service.requests(QStringLiteral("/widget/sites/") + QLatin1String(op));
    return requests.empty() ? Json() : requests.back().value("body", Json());
  }
  static bool loaded(const PageWindow& w) { return !w.page->loading(); }
  // The click gives the field the focus and the letters then go to whichever widget has it. A
  // failed check in here returns from this helper only; the calling test runs on, though it is
  // marked as failed.
  static void typeInto(QWidget* field, const QString& text) {
    QVERIFY(field);
    QVERIFY(clickAsUser(field));
    // QTest's key clicks know only ASCII: other letters come as the text of a key event.
    for (const QChar c : text) {
      // The key code is 0 because only the text matters to the field. One event is sent per QChar,
      // so a character made of two UTF-16 units would arrive in halves.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
  }
  // Types the origins line by line, Return between them.
  static void typeLines(QWidget* field, const QStringList& lines) {
    QVERIFY(clickAsUser(field));
    // Return is pressed before each line but the first, so four entries take three presses and an
    // empty entry leaves an empty line. The text goes through keyClicks and has to be ASCII.
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QTest::keyClicks(QApplication::focusWidget(), lines[i]);
    }
  }

private Q_SLOTS:
  void init() {
    // Resets the look here too, so a gallery that stopped halfway does not colour the next test.
    applyScreenLook({});
    h_ = std::make_unique<SessionHarness>();
    QVERIFY(h_->ready());
  }
  void cleanup() { h_.reset(); }

  // Only status 1 counts as on. Turning off sends 2, not 0, and a site with status 0 is shown as
  // off and sends 1 when pressed.
  void switchSendsTheOtherStatus_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("shownOn");
    QTest::addColumn<int>("sent");
    QTest::newRow("enabled") << 1 << true << 2;
    QTest::newRow("disabled") << 2 << false << 1;
    QTest::newRow("status 0") << 0 << false << 1;
  }
  void switchSendsTheOtherStatus() {
    QFETCH(int, status);
    QFETCH(bool, shownOn);
    QFETCH(int, sent);
    // The site is really created, so the id in the prepared list below is one the service knows
    // when the update arrives.
    const QString id = createSite(QStringLiteral("Shop"), {QStringLiteral("https://a.example")});
    QVERIFY(!id.isEmpty());
    const Json site{{"id", id.toStdString()}, {"site_key", "pk_1"},
                    {"site_name", "Shop"},    {"allowed_origins", {"https://a.example"}},
                    {"status", status},       {"display_config", {{"title", "Help"}}}};
    // Gives the page's first load the status under test. The check at the end needs the later
    // reload to come from the service itself: repeating this answer would show the old status
    // again.
    QVERIFY(h_->answer(QStringLiteral("/widget/sites/list"),
                       Json{{"code", 0}, {"data", {{"items", {site}}, {"total", 1}}}}));
    PageWindow w(h_->sessions);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 5000);
    auto* toggle = w.find<core::SettingsSwitch>(QStringLiteral("widgetSiteSwitch_") + id);
    QVERIFY(toggle);
    QCOMPARE(toggle->isChecked(), shownOn);
    // Taken before the press, because the page's first load has already been counted.
    const int lists = requestsOf("list");
    QTRY_VERIFY(pointerReaches(toggle));
    QVERIFY(clickAsUser(toggle));
    QTRY_COMPARE_WITH_TIMEOUT(requestsOf("update"), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(requestsOf("list"), lists + 1, 5000);
    const Json body = lastBody("update");
    // The fallback of -1 is no status of the table, so a body without the key fails.
    QCOMPARE(body.value("status", -1), sent);
    // The whole configuration goes along with a status change.
    QCOMPARE(body.value("display_config", Json()), (Json{{"title", "Help"}}));
    QCOMPARE(lastToast(), i18n::tr(sent == 2 ? u"settings_widget_sites_disabled"
                                             : u"settings_widget_sites_enabled"));
    QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 5000);
    // The switch is looked up again, as the reload may have rebuilt the rows and the earlier
    // pointer may no longer be valid.
    QCOMPARE(w.find<core::SettingsSwitch>(QStringLiteral("widgetSiteSwitch_") + id)->isChecked(),
             sent == 1);
  }

  // A new user's path: create, pick Japanese and copy, rotate twice, edit, delete.
  void siteFromCreateToDelete() {
    // Starts before the page exists, so that the whole path is recorded; the lines are searched
    // for the two secrets at the very end.
    LogCapture log;
    PageWindow w(h_->sessions);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 5000);
    QVERIFY(w.page->sites().isEmpty());
    QVERIFY(clickAsUser(w.find<core::IconButton>(QStringLiteral("widgetSitesCreate"))));
    QTRY_VERIFY_WITH_TIMEOUT(w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm")),
                             5000);
    auto* form = w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm"));
    QTRY_VERIFY(pointerReaches(form->nameField()));
    // The spaces around the name are there to be trimmed: the create request below carries plain
    // "Shop".
    typeInto(form->nameField(), QStringLiteral("  Shop "));
    // Four lines go in and two come out: the padded one is trimmed, the empty one and the one of
    // spaces are dropped. The order stays as typed, b before a.
    typeLines(form->originsField(), {QStringLiteral(" https://b.example "), QString(),
                                     QStringLiteral("  "), QStringLiteral("https://a.example")});
    QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("widgetSiteEditorSave"))));
    QTRY_VERIFY_WITH_TIMEOUT(w.find<WidgetSiteDetailSheet>(QStringLiteral("widgetSiteDetailSheet")),
                             5000);
    // Compared as a whole, so a title or welcome text nobody entered must be absent. The colour
    // and position are the editor's start values. The extra parentheses keep the commas inside the
    // braces from splitting the macro's arguments.
    QCOMPARE(lastBody("create"),
             (Json{{"site_name", "Shop"},
                   {"allowed_origins", {"https://b.example", "https://a.example"}},
                   {"display_config", {{"theme_color", "#0f766e"}, {"position", "right"}}}}));
    QCOMPARE(w.page->sites().size(), 1);

    auto* sheet = w.find<WidgetSiteDetailSheet>(QStringLiteral("widgetSiteDetailSheet"));
    QVERIFY(!sheet->snippet().contains(u"data-locale"));
    QComboBox* locale = sheet->localeBox();
    const int ja = locale->findData(QStringLiteral("ja_JP"));
    // findData gives -1 for a missing entry, and index 0 would mean Japanese is the start choice,
    // under which the snippet above has no locale; greater than 0 rules out both.
    QVERIFY(ja > 0);
    QVERIFY(locale->itemText(ja).endsWith(u" (ja_JP)"));
    locale->setCurrentIndex(ja);
    // Setting the index from code does not emit activated, which Qt sends only for a choice by the
    // user, so the test emits it itself.
    Q_EMIT locale->activated(ja);
    auto* snippet = w.find<QLabel>(QStringLiteral("widgetSiteDetailSnippet"));
    QVERIFY(snippet->text().contains(u"data-locale=\"ja_JP\" defer>"));
    QTRY_VERIFY(pointerReaches(w.find<QPushButton>(QStringLiteral("widgetSiteDetailCopy"))));
    QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("widgetSiteDetailCopy"))));
    QCOMPARE(QGuiApplication::clipboard()->text(), snippet->text());
    // Exactly one attribute: choosing a language must not add a second one to the snippet.
    QCOMPARE(QGuiApplication::clipboard()->text().count(u"data-locale="), 1);
    QCOMPARE(lastToast(), i18n::tr(u"settings_widget_sites_copied"));

    auto* rotate = w.find<QPushButton>(QStringLiteral("widgetSiteDetailRotate"));
    QVERIFY(clickAsUser(rotate));
    QTRY_COMPARE_WITH_TIMEOUT(requestsOf("rotate_secret"), 1, 5000);
    // The clipboard still holds the snippet from the copy above, so the prefix shows that the
    // secret has replaced it. This wait also ends the first rotation before the second press.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text().startsWith(u"sk_"), 5000);
    const QString first = QGuiApplication::clipboard()->text();
    QVERIFY(clickAsUser(rotate));
    // A different text is awaited, not merely another request: the second rotation must yield a
    // new secret and put it on the clipboard.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text() != first, 5000);
    const QString second = QGuiApplication::clipboard()->text();
    QVERIFY(second.startsWith(u"sk_"));
    QCOMPARE(lastToast(), i18n::tr(u"settings_widget_sites_secret_copied"));
    // The secrets may reach the clipboard but no widget, and neither may the name of the reply's
    // field.
    for (const QString& text : shownTexts(w.window)) {
      QVERIFY2(!text.contains(first) && !text.contains(second), qPrintable(text));
      QVERIFY(!text.contains(u"site_secret"));
    }

    // Editing closes the sheet first; clearing nothing and saving keeps the name trimmed.
    QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("widgetSiteDetailEdit"))));
    QTRY_VERIFY_WITH_TIMEOUT(w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm")),
                             5000);
    QTRY_VERIFY(!w.find<WidgetSiteDetailSheet>(QStringLiteral("widgetSiteDetailSheet")));
    form = w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm"));
    // The editor starts from the stored site, one origin per line in the order they were entered,
    // without the blank lines.
    QCOMPARE(form->originsField()->toPlainText(),
             QStringLiteral("https://b.example\nhttps://a.example"));
    form->nameField()->setText(QStringLiteral("Shop 2"));
    form->chooseColor(QStringLiteral("#2563eb"));
    form->welcomeEditor()->addLocale(QStringLiteral("ar"));
    // The field for an added language may appear a moment later, so it is awaited before its
    // pointer is taken.
    QTRY_VERIFY(form->welcomeEditor()->fieldFor(QStringLiteral("ar")));
    QWidget* arabic = form->welcomeEditor()->fieldFor(QStringLiteral("ar"));
    arabic->setFocus(Qt::OtherFocusReason);
    for (const QChar c : QStringLiteral("أهلا")) {
      // Sent straight to the field, unlike in typeInto, so the letters do not depend on where the
      // focus is.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(arabic, &press);
    }
    QTRY_VERIFY(pointerReaches(w.find<QPushButton>(QStringLiteral("widgetSiteEditorSave"))));
    QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("widgetSiteEditorSave"))));
    QTRY_COMPARE_WITH_TIMEOUT(requestsOf("update"), 1, 5000);
    const Json update = lastBody("update");
    QCOMPARE(update.value("site_name", ""), "Shop 2");
    // The update carries the status as well, although the editor was not used to change it; the
    // fallback of 0 would not pass as 1.
    QCOMPARE(update.value("status", 0), 1);
    const Json config = update.value("display_config", Json::object());
    QCOMPARE(config.value("theme_color", ""), "#2563eb");
    // Only the language that was filled in is sent, so the welcome texts hold the one Arabic
    // entry.
    QCOMPARE(config.value("welcome", Json()), (Json{{"ar", "أهلا"}}));
    // value(0) gives an empty site when the list is empty, so the condition is simply false during
    // a reload instead of reading out of range.
    QTRY_VERIFY_WITH_TIMEOUT(loaded(w) && w.page->sites().value(0).siteName == u"Shop 2", 5000);

    // Delete, confirmed.
    const QString id = w.page->sites().value(0).id;
    auto* row = w.find<core::SettingsTile>(QStringLiteral("widgetSite_") + id);
    QVERIFY(row);
    // As a user would: once the closing editor no longer covers the row.
    QTRY_VERIFY(pointerReaches(row, QPoint(40, row->height() / 2)));
    QVERIFY(clickAsUser(row, QPoint(40, row->height() / 2)));
    QTRY_VERIFY_WITH_TIMEOUT(w.find<QPushButton>(QStringLiteral("widgetSiteDetailDelete")), 5000);
    QTRY_VERIFY(pointerReaches(w.find<QPushButton>(QStringLiteral("widgetSiteDetailDelete"))));
    QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("widgetSiteDetailDelete"))));
    QPushButton* confirm = nullptr;
    // The confirming button bears the same text as the sheet's own delete button, so that one is
    // excluded by its object name and hidden ones are skipped. The lambda runs anew on each try
    // and gives null until the question is shown.
    QTRY_VERIFY_WITH_TIMEOUT((confirm = [&]() -> QPushButton* {
                               for (auto* b : w.window.findChildren<QPushButton*>())
                                 if (b->text() == i18n::tr(u"settings_widget_sites_delete") &&
                                     b->isVisible() && b->objectName() != u"widgetSiteDetailDelete")
                                   return b;
                               return nullptr;
                             }()),
                             5000);
    QTRY_VERIFY(pointerReaches(confirm));
    QVERIFY(clickAsUser(confirm));
    QTRY_COMPARE_WITH_TIMEOUT(requestsOf("delete"), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(w) && w.page->sites().isEmpty(), 5000);
    QCOMPARE(lastToast(), i18n::tr(u"settings_widget_sites_deleted"));
    for (const QString& line : log.all()) {
      QVERIFY2(!line.contains(first) && !line.contains(second), qPrintable(line));
      QVERIFY2(!line.contains(u"site_secret"), qPrintable(line));
    }
  }

  // One field is valid in each row, so the refusal can only come from the other. The blank origins
  // are typed as three lines, none of which holds more than spaces.
  void incompleteInputSendsNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("origins");
    QTest::newRow("blank name") << QStringLiteral("   ") << QStringList{"https://a.example"};
    QTest::newRow("blank origins") << QStringLiteral("Shop") << QStringList{" ", "", "  "};
  }
  void incompleteInputSendsNothing() {
    QFETCH(QString, name);
    QFETCH(QStringList, origins);
    PageWindow w(h_->sessions);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 5000);
    QVERIFY(clickAsUser(w.find<core::IconButton>(QStringLiteral("widgetSitesCreate"))));
    QTRY_VERIFY_WITH_TIMEOUT(w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm")),
                             5000);
    auto* form = w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm"));
    QTRY_VERIFY(pointerReaches(form->nameField()));
    typeInto(form->nameField(), name);
    typeLines(form->originsField(), origins);
    QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("widgetSiteEditorSave"))));
    // Checked without waiting: the message has to be there when the click returns, so the input is
    // judged before anything is sent.
    QCOMPARE(lastToast(), i18n::tr(u"settings_widget_sites_validate"));
    QVERIFY(w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm")));
    // Cancelling then sends nothing either.
    QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("widgetSiteEditorCancel"))));
    QTRY_VERIFY(!w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm")));
    // Counted after the editor has closed, which covers both the refused save and the cancelling.
    QCOMPARE(requestsOf("create"), 0);
  }

  // A reply can report success with code 0 and still lack the site. The page must then treat the
  // creation as failed, keep its list as it is and not show the secret that came along.
  void createReplyWithoutSiteFails() {
    PageWindow w(h_->sessions);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(w), 5000);
    const int lists = requestsOf("list");
    QVERIFY(h_->answer(QStringLiteral("/widget/sites/create"),
                       Json{{"code", 0}, {"data", {{"site_secret", "sk_dropped"}}}}));
    // Called directly instead of through the button, so that the test holds the task and can wait
    // for its end; the checks after that wait see the finished outcome.
    core::Task<void> creating = w.page->createSite();
    QTRY_VERIFY_WITH_TIMEOUT(w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm")),
                             5000);
    auto* form = w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm"));
    form->nameField()->setText(QStringLiteral("Shop"));
    form->originsField()->setPlainText(QStringLiteral("https://a.example"));
    QTRY_VERIFY(pointerReaches(w.find<QPushButton>(QStringLiteral("widgetSiteEditorSave"))));
    QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("widgetSiteEditorSave"))));
    QVERIFY(awaitDone(creating));
    QCOMPARE(lastToast(), i18n::tr(u"settings_widget_sites_create_failed"));
    // No reload follows a failed creation, so the number of list requests stays the same.
    QCOMPARE(requestsOf("list"), lists);
    QVERIFY(!shownTexts(w.window).join(' ').contains(u"sk_dropped"));
  }

  // The stored colour is trimmed, lower-cased and given its number sign; three digits are doubled,
  // so "#ABC" becomes "#aabbcc". What is no colour of three or six digits falls back to "#0f766e".
  // There are eight presets, and a ninth swatch appears only for a colour that is not among them.
  void colourStartValues_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("swatches");
    QTest::newRow("short upper case") << "#ABC"
                                      << "#aabbcc" << 9;
    QTest::newRow("no number sign") << "0F766E"
                                    << "#0f766e" << 8;
    QTest::newRow("a preset") << " #4F46E5 "
                              << "#4f46e5" << 8;
    QTest::newRow("a name") << "red"
                            << "#0f766e" << 8;
    QTest::newRow("empty") << ""
                           << "#0f766e" << 8;
    QTest::newRow("four digits") << "#abcd"
                                 << "#0f766e" << 8;
  }
  void colourStartValues() {
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    QFETCH(int, swatches);
    settings::WidgetSite site;
    site.displayConfig.themeColor = stored;
    WidgetSiteEditorForm form(site);
    QCOMPARE(form.themeColor(), selected);
    const QStringList colors = form.swatchColors();
    QCOMPARE(colors.size(), swatches);
    // The presets are always the last eight, in their own order: with nine swatches this compares
    // from index 1, with eight from index 0. The additional colour, if there is one, stands first.
    QCOMPARE(colors.mid(colors.size() - 8), settings::widgetSiteThemeColorPresets());
    if (swatches == 9) QCOMPARE(colors.first(), selected);
    // A swatch's object name ends in its normalised colour, so this finds the one that must be
    // marked as selected.
    auto* chosen =
        form.findChild<settings::WidgetSiteColorSwatch*>(QStringLiteral("theme_color_") + selected);
    QVERIFY(chosen && chosen->isSelected());
  }

  // The form is used on its own, without page, dialog or service. A cleared title must leave its
  // key out rather than send an empty text, while the position is kept and the unset colour
  // becomes the start value. Comparing the dumped text fixes the order of the keys too.
  void clearedTitleIsLeftOut() {
    settings::WidgetSite site;
    site.siteName = QStringLiteral("Shop");
    site.allowedOrigins = {QStringLiteral("https://a.example")};
    site.displayConfig.title = QStringLiteral("Help");
    site.displayConfig.position = QStringLiteral("left");
    WidgetSiteEditorForm form(site);
    form.titleField()->clear();
    const auto result = form.save();
    QVERIFY(result);
    QCOMPARE(QString::fromStdString(result->displayConfig.toJson().dump()),
             QStringLiteral("{\"theme_color\":\"#0f766e\",\"position\":\"left\"}"));
  }

  void gallery() {
    // The first site fills much of the editor: a short colour that is no preset, a title and
    // welcome texts in a left-to-right and a right-to-left script. The second keeps the defaults.
    // Both are made once and shared by all rounds.
    settings::WidgetSiteDisplayConfig config;
    config.themeColor = QStringLiteral("#abc");
    config.welcome.insert(QStringLiteral("en_US"), QStringLiteral("Hi! How can we help?"));
    config.welcome.insert(QStringLiteral("ar"), QStringLiteral("مرحبا بكم"));
    config.title = QStringLiteral("Online Service");
    QVERIFY(!createSite(QStringLiteral("Demo shop"),
                        {QStringLiteral("https://shop.example.com"),
                         QStringLiteral("https://www.shop.example.com")},
                        config)
                 .isEmpty());
    QVERIFY(!createSite(QStringLiteral("Blog"), {QStringLiteral("https://blog.example.com")})
                 .isEmpty());
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        PageWindow w(h_->sessions, size);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w) && w.page->sites().size() == 2, 5000);
        QVERIFY(
            !grabScreen(&w.window, "settings", screenName("widget-sites", look), size, look.dark)
                 .isEmpty());
        // Opened through the page's method, so the round does not depend on where the row lies at
        // this window size.
        core::Task<void> details = w.page->openDetails(w.page->sites().first().id);
        QTRY_VERIFY_WITH_TIMEOUT(
            w.find<WidgetSiteDetailSheet>(QStringLiteral("widgetSiteDetailSheet")), 5000);
        auto* sheet = w.find<WidgetSiteDetailSheet>(QStringLiteral("widgetSiteDetailSheet"));
        sheet->chooseLocale(QStringLiteral("ja_JP"));
        QVERIFY(!grabScreen(&w.window, "settings", screenName("widget-site-detail", look), size,
                            look.dark)
                     .isEmpty());
        // Leads from the sheet to the editor, so the sheet's picture must already be taken.
        sheet->edit();
        QTRY_VERIFY_WITH_TIMEOUT(
            w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm")), 5000);
        QVERIFY(!grabScreen(&w.window, "settings", screenName("widget-site-editor", look), size,
                            look.dark)
                     .isEmpty());
        // Cancelling leaves the site unchanged for the next round, which expects the same two
        // sites.
        QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("widgetSiteEditorCancel"))));
        QTRY_VERIFY(!w.find<WidgetSiteEditorForm>(QStringLiteral("widgetSiteEditorForm")));
      }
    }
    applyScreenLook({});
  }
};

YORB_TEST(WidgetSitesPageTest)
#include "WidgetSitesPageTest.moc"
