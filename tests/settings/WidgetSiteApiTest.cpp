// Widget sites: the site readers, the configuration's JSON form, the snippet's language attribute
// and the six site operations against the local service, with the service's failures.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "settings/WidgetSiteApi.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::settings::ApiActionResult;
using yorb::settings::WidgetSite;
using yorb::settings::WidgetSiteApi;
using yorb::settings::WidgetSiteDisplayConfig;

// Drives the widget site operations against a local service and checks what they send, what they
// report and how they read replies. Table rows go through run(), which starts an operation by name
// and folds its own record type into one Outcome; pathOf() turns the same name into the route, so
// the planted answer and the call meet. The tests of the configuration's JSON and of the snippet
// send no request themselves. The lifecycle test plants no answers and carries the id of the site
// it creates through the later calls, so its steps depend on their order. The metatypes declared
// here let table columns hold JSON and an optional text.
Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// What every operation reports, whatever record it returns.
struct Outcome {
  // run() fills this record by position, so a field that is moved or added in the middle shifts
  // the values of every return there.
  qint64 code = 0;
  QString message;
  int httpStatus = -1; // -1: the record has none
  bool networkError = false;
  bool hasData = false; // a site, sites or a secret was read
};

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each function and
// around each row of its table, so no row sees the answers or requests of another.
class WidgetSiteApiTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SessionHarness> h_;

  // Makes a new object over the harness's sessions for each call. The temporary lives until the
  // end of the full expression, so await(api().x()) keeps it alive while the operation runs; a
  // task stored first and awaited in a later statement would outlast it.
  WidgetSiteApi api() const { return WidgetSiteApi(h_->sessions); }
  template <class T> T await(yorb::core::Task<T> task) {
    const auto out = awaitTask(std::move(task));
    // There is no value to hand back when the task did not end, so the whole run is aborted
    // instead of failing one test.
    if (!out) qFatal("the site operation never ended");
    return *out;
  }
  // Names are matched in turn and whatever is left over runs as delete, so a new operation needs
  // its own branch above the last statement. The id is ignored by list and create.
  Outcome run(const QString& op, const QString& id = QStringLiteral("ws_1")) {
    const WidgetSiteDisplayConfig config;
    const QStringList origins{QStringLiteral("https://a.example")};
    if (op == u"list") {
      const auto r = await(api().listWidgetSites());
      // The result of list, like that of create, is reported with -1 and false in place of a
      // status and a network flag; replies() then skips both comparisons.
      return {r.code, r.message, -1, false, !r.sites.isEmpty()};
    }
    if (op == u"detail") {
      const auto r = await(api().getWidgetSite(id));
      return {r.code, r.message, r.httpStatus, r.networkError, r.site.has_value()};
    }
    if (op == u"create") {
      const auto r = await(api().createWidgetSite(QStringLiteral("Shop"), origins, config));
      return {r.code, r.message, -1, false, r.site.has_value()};
    }
    if (op == u"rotate") {
      const auto r = await(api().rotateWidgetSiteSecret(id));
      return {r.code, r.message, r.httpStatus, r.networkError, !r.siteSecret.isEmpty()};
    }
    // Update and delete share one record type, which has no data to report, so hasData is false
    // for both. Only the chosen side of the conditional is evaluated, so a single request goes
    // out.
    const ApiActionResult r =
        op == u"update"
            ? await(api().updateWidgetSite(id, QStringLiteral("Shop"), origins, 1, config))
            : await(api().deleteWidgetSite(id));
    return {r.code, r.message, r.httpStatus, r.networkError, false};
  }
  // The other names are the last part of their route, as in "list" for /widget/sites/list; rotate
  // is the exception.
  static QString pathOf(const QString& op) {
    if (op == u"rotate") return QStringLiteral("/widget/sites/rotate_secret");
    return QStringLiteral("/widget/sites/") + op;
  }
  // Gives the body of the last request recorded for the operation's path, or null JSON when there
  // is no such request or it has no body.
  Json lastBody(const QString& op) const {
    const Json requests = h_->service.requests(pathOf(op));
    return requests.empty() ? Json() : requests.back().value("body", Json());
  }

private Q_SLOTS:
  // A failure here makes Qt Test skip the test function, so the tests can use h_ without checking
  // it.
  void init() {
    h_ = std::make_unique<SessionHarness>();
    QVERIFY(h_->ready());
  }
  void cleanup() { h_.reset(); }

  void listReadsSitesLeniently() {
    // Each member is off in its own way: a padded id, a number as the key, a status in text, and
    // origins with padding, a blank and a null.
    const Json site{{"id", " ws_9 "},
                    {"site_key", 77},
                    {"site_name", "Shop"},
                    {"allowed_origins", {" https://a.example ", "", nullptr, "https://b.example"}},
                    {"status", "2"},
                    {"display_config",
                     {{"auto_expand", "true"},
                      {"welcome", {{"en_US", 5}, {"ar", "مرحبا"}}},
                      {"title", " Hi "}}}};
    Json plain{{"id", "ws_10"}, {"display_config", "text"}};
    // Of the four items, 1 and null are not objects and must be dropped without losing the two
    // sites after them, although total still says 4.
    QVERIFY(h_->answer(
        QStringLiteral("/widget/sites/list"),
        Json{{"code", 0}, {"data", {{"items", {1, nullptr, site, plain}}, {"total", 4}}}}));
    const auto result = await(api().listWidgetSites());
    QCOMPARE(result.code, qint64(0));
    QCOMPARE(result.sites.size(), 2);
    const WidgetSite& first = result.sites[0];
    QCOMPARE(first.id, QStringLiteral("ws_9"));
    QCOMPARE(first.siteKey, QStringLiteral("77"));
    // Four entries leave two: the blank and the null go, and the padding of the first is trimmed.
    QCOMPARE(first.allowedOrigins, QStringList({QStringLiteral("https://a.example"),
                                                QStringLiteral("https://b.example")}));
    QCOMPARE(first.status, qint64(2));
    // The text "true" does not switch the flag on, whereas the status above does accept the text
    // "2" as a number.
    QVERIFY(!first.displayConfig.autoExpand);
    QCOMPARE(first.displayConfig.welcome.value(QStringLiteral("en_US")), QStringLiteral("5"));
    QCOMPARE(first.displayConfig.title, QStringLiteral(" Hi ")); // texts of the config stay as read
    QCOMPARE(result.sites[1].id, QStringLiteral("ws_10"));
    // A configuration that is not an object reads as the default one, and the site itself is kept.
    QVERIFY(result.sites[1].displayConfig == WidgetSiteDisplayConfig());
    // queryItemValue() gives an empty string for a missing item, so comparing with "0" also proves
    // that the item was sent.
    const QUrlQuery query(QString::fromStdString(
        h_->service.requests(QStringLiteral("/widget/sites/list")).back().value("query", "")));
    QCOMPARE(query.queryItemValue(QStringLiteral("status")), QStringLiteral("0"));
    QCOMPARE(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    QCOMPARE(query.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
  }

  void configJsonLeavesOutEmptyMembers() {
    WidgetSiteDisplayConfig config;
    // A fresh configuration has autoExpand false, so a false flag is left out just like an empty
    // text.
    QCOMPARE(QString::fromStdString(config.toJson().dump()), QStringLiteral("{}"));
    config.autoExpand = true;
    QCOMPARE(QString::fromStdString(config.toJson().dump()),
             QStringLiteral("{\"auto_expand\":true}"));
    config.title = QStringLiteral("T");
    config.position = QStringLiteral("left");
    config.welcome.insert(QStringLiteral("ar"), QStringLiteral("w"));
    config.buttonLabel = QStringLiteral("B");
    config.themeColor = QStringLiteral("#0f766e");
    // The comparison is on the dumped text, so the order of the members counts: it is neither
    // alphabetical nor the order in which the fields were set above.
    QCOMPARE(
        QString::fromStdString(config.toJson().dump()),
        QStringLiteral("{\"theme_color\":\"#0f766e\",\"button_label\":\"B\",\"welcome\":{\"ar\":"
                       "\"w\"},\"position\":\"left\",\"auto_expand\":true,\"title\":\"T\"}"));
  }

  void embedLocale_data() {
    QTest::addColumn<QString>("snippet");
    // No value and a blank value are different inputs here, which a plain text column could not
    // tell apart.
    QTest::addColumn<std::optional<QString>>("locale");
    QTest::addColumn<QString>("expected");
    const QString tagged = QStringLiteral(
        "<script src=\"l.js\" data-site-key=\"k\" data-locale=\"zh_CN\" defer></script>");
    // The tag is trimmed, so " ja_JP " is written as ja_JP, in the place where zh_CN stood.
    QTest::newRow("replaced before defer")
        << tagged << std::optional<QString>(QStringLiteral(" ja_JP "))
        << QStringLiteral(
               "<script src=\"l.js\" data-site-key=\"k\" data-locale=\"ja_JP\" defer></script>");
    // Without a value the attribute goes together with the space before it, which leaves single
    // spaces around the gap.
    QTest::newRow("follow the browser")
        << tagged << std::optional<QString>()
        << QStringLiteral("<script src=\"l.js\" data-site-key=\"k\" defer></script>");
    QTest::newRow("blank tag") << tagged << std::optional<QString>(QStringLiteral("  "))
                               << QStringLiteral(
                                      "<script src=\"l.js\" data-site-key=\"k\" defer></script>");
    // One call removes the first attribute only; the one with "b" stays.
    QTest::newRow("second attribute kept")
        << QStringLiteral("<script data-locale=\"a\" data-locale=\"b\" defer></script>")
        << std::optional<QString>() << QStringLiteral("<script data-locale=\"b\" defer></script>");
    // With no defer to go in front of, the attribute is put before the end of the opening tag.
    QTest::newRow("before the closing tag")
        << QStringLiteral("<script src=\"l.js\"></script>")
        << std::optional<QString>(QStringLiteral("ar"))
        << QStringLiteral("<script src=\"l.js\" data-locale=\"ar\"></script>");
    // With neither defer nor a closing tag to go by, the attribute goes at the very end of the
    // text.
    QTest::newRow("appended") << QStringLiteral("<script src=\"l.js\"")
                              << std::optional<QString>(QStringLiteral("ar"))
                              << QStringLiteral("<script src=\"l.js\" data-locale=\"ar\"");
    // The value has no closing quote, so its end is unknown and the snippet comes back unchanged.
    QTest::newRow("unclosed attribute stays")
        << QStringLiteral("<script data-locale=\"x></script>") << std::optional<QString>()
        << QStringLiteral("<script data-locale=\"x></script>");
  }
  void embedLocale() {
    QFETCH(QString, snippet);
    QFETCH(std::optional<QString>, locale);
    QFETCH(QString, expected);
    QCOMPARE(yorb::settings::withEmbedLocale(snippet, locale), expected);
  }

  void replies_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("status"); // 0: no answer at all
    QTest::addColumn<Json>("body");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("message"); // empty: common_unknown_error; "*": the client's own
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("networkError");
    const Json noData{{"code", 0}, {"msg", "ok"}};
    const QString unknown;
    // These four must bring data back, so a success code without it turns into 50001 while the
    // service's own msg is kept.
    for (const char* op : {"list", "detail", "create", "rotate"})
      QTest::addRow("%s: code 0 without data", op)
          << QString::fromLatin1(op) << 200 << noData << qint64(50001) << QStringLiteral("ok")
          << 200 << false;
    // These two have nothing to read, so code 0 alone is success. The message column is not
    // compared for code 0.
    for (const char* op : {"update", "delete"})
      QTest::addRow("%s: code 0 without data", op)
          << QString::fromLatin1(op) << 200 << noData << qint64(0) << QString() << 200 << false;
    QTest::newRow("list: number as data")
        << "list" << 200 << Json{{"code", 0}, {"msg", "odd"}, {"data", 3}} << qint64(50001)
        << QStringLiteral("odd") << 200 << false;
    // The code is read from the text "42", and a null msg falls back to the translated unknown
    // error.
    QTest::newRow("detail: refused, no msg")
        << "detail" << 200 << Json{{"code", "42"}, {"msg", nullptr}} << qint64(42) << unknown << 200
        << false;
    for (const char* op : {"detail", "update", "delete", "rotate"})
      QTest::addRow("%s: 4xx envelope", op)
          << QString::fromLatin1(op) << 403 << Json{{"code", 4031}, {"msg", "not yours"}}
          << qint64(4031) << QStringLiteral("not yours") << 403 << false;
    // The HTTP status outweighs the body here: a code of 0 under status 500 is still reported as
    // 50001.
    QTest::newRow("rotate: 500 code 0") << "rotate" << 500 << Json{{"code", 0}} << qint64(50001)
                                        << QStringLiteral("*") << 500 << false;
    // For list the last two columns are not compared, as run() has no status to give for it.
    for (const char* op : {"list", "detail", "update", "rotate"})
      QTest::addRow("%s: no answer", op) << QString::fromLatin1(op) << 0 << Json() << qint64(50001)
                                         << QStringLiteral("*") << 0 << true;
  }
  void replies() {
    QFETCH(QString, op);
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(qint64, code);
    QFETCH(QString, message);
    QFETCH(int, httpStatus);
    QFETCH(bool, networkError);
    // Port 1 on this machine is not expected to have a listener, so the connection fails and no
    // answer arrives. The changed address lasts for this row only, since init() builds a new
    // harness.
    if (status == 0)
      h_->sessions->httpClient()->setBaseUrl(QStringLiteral("http://127.0.0.1:1/v1"));
    else
      QVERIFY(h_->answer(pathOf(op), body, status));
    const Outcome out = run(op);
    QCOMPARE(out.code, code);
    QVERIFY(!out.hasData);
    // The client's own wording is not fixed by the table, so "*" asks only that there is some
    // message.
    if (message == u"*")
      QVERIFY(!out.message.isEmpty());
    else if (code != 0)
      QCOMPARE(out.message, message.isEmpty() ? yorb::i18n::tr(u"common_unknown_error") : message);
    if (out.httpStatus != -1) {
      QCOMPARE(out.httpStatus, httpStatus);
      QCOMPARE(out.networkError, networkError);
    }
  }

  void blankIdsSendNothing() {
    // Requests recorded before this point would spoil the count at the end, so the log is emptied
    // first.
    h_->service.request("POST", QStringLiteral("/_control/requests/clear"));
    for (const char* op : {"detail", "update", "delete", "rotate"}) {
      const Outcome out = run(QString::fromLatin1(op), QStringLiteral("  "));
      // The refusal comes from the client itself, yet it reports status 200 and no network error,
      // so callers must go by the code.
      QCOMPARE(out.code, qint64(10003));
      QCOMPARE(out.message, QStringLiteral("site id required"));
      QCOMPARE(out.httpStatus, 200);
      QVERIFY(!out.networkError);
    }
    QCOMPARE(int(h_->service.requests().size()), 0);
  }

  // Create, read, change, rotate and delete against the service's own routes.
  void siteLifecycle() {
    // Capture starts before the first operation so that the check at the end covers the log lines
    // of all of them.
    LogCapture log;
    WidgetSiteDisplayConfig config;
    config.title = QStringLiteral("Help");
    config.welcome.insert(QStringLiteral("ar"), QStringLiteral("أهلا"));
    const QStringList origins{QStringLiteral("https://a.example"),
                              QStringLiteral("https://b.example")};
    const auto created = await(api().createWidgetSite(QStringLiteral("Shop"), origins, config));
    QCOMPARE(created.code, qint64(0));
    QVERIFY(created.site);
    const QString id = created.site->id;
    // autoExpand was left false, so display_config holds just the two texts that were set.
    QCOMPARE(lastBody(QStringLiteral("create")),
             (Json{{"site_name", "Shop"},
                   {"allowed_origins", {"https://a.example", "https://b.example"}},
                   {"display_config", {{"welcome", {{"ar", "أهلا"}}}, {"title", "Help"}}}}));

    // A cleared title is left out, and the service then holds none.
    config.title.clear();
    // The id is padded on purpose; the request recorded below must carry it trimmed.
    const auto updated = await(api().updateWidgetSite(
        QStringLiteral(" %1 ").arg(id), QStringLiteral("Shop 2"), origins, 2, config));
    QCOMPARE(updated.code, qint64(0));
    const Json sent = lastBody(QStringLiteral("update"));
    QCOMPARE(QString::fromStdString(sent.value("id", "")), id);
    QCOMPARE(sent.value("status", 0), 2);
    QVERIFY(!sent["display_config"].contains("title"));

    const auto detail = await(api().getWidgetSite(id));
    QCOMPARE(detail.code, qint64(0));
    QCOMPARE(detail.httpStatus, 200);
    QCOMPARE(detail.site->siteName, QStringLiteral("Shop 2"));
    QCOMPARE(detail.site->status, qint64(2));
    QVERIFY(detail.site->displayConfig.title.isEmpty());
    QVERIFY(detail.embedCode.contains(detail.site->siteKey));

    // Two rotations in a row show that each one issues a new secret.
    const auto first = await(api().rotateWidgetSiteSecret(id));
    const auto second = await(api().rotateWidgetSiteSecret(id));
    QCOMPARE(second.code, qint64(0));
    QCOMPARE(second.siteId, id);
    QVERIFY(!second.siteSecret.isEmpty());
    QVERIFY(first.siteSecret != second.siteSecret);

    QCOMPARE(await(api().deleteWidgetSite(id)).code, qint64(0));
    QCOMPARE(await(api().getWidgetSite(id)).code, qint64(40004));
    const auto list = await(api().listWidgetSites());
    QCOMPARE(list.code, qint64(0));
    QVERIFY(list.sites.isEmpty());
    // The member's name is searched as well as the value, so a reply logged whole would fail
    // whichever secret it held.
    for (const QString& line : log.all()) {
      QVERIFY2(!line.contains(second.siteSecret), qPrintable(line));
      QVERIFY2(!line.contains(u"site_secret"), qPrintable(line));
    }
  }
};

YORB_TEST(WidgetSiteApiTest)
#include "WidgetSiteApiTest.moc"
