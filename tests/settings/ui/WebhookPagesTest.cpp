// The chat's webhooks dialog and the integrations page against the local service: create sends
// one request for a double press and leaves the expiry out while permanent is ticked, the page
// lists every webhook and opens its chat as the right type, and the screens of both.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "auth/ui/AuthCheckBox.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"
#include "settings/ui/SessionWebhooksDialog.h"
#include "settings/ui/WebhookIntegrationsPage.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using Json = nlohmann::json;

namespace {
// The chat used by all the tests here; the requests and the page's callback are compared with this
// id.
const QString kSession = QStringLiteral("s_alice_bob");
}

// A test works on a service and a window of its own: init starts the service, show() puts a widget
// into window_, and cleanup takes both down.
class WebhookPagesTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  // Declared after env_ and so destroyed before it, even without cleanup: the widgets inside were
  // built with env_'s binder.
  std::unique_ptr<QWidget> window_;

  // The window takes ownership of the page, so the returned pointer is good only until window_ is
  // reset or the next show() replaces the window.
  template <class W> W* show(W* page, QSize size = QSize(1280, 800)) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page->setParent(window_.get());
    column->addWidget(page);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    // On failure QVERIFY runs a bare return, which a function returning W* cannot contain, so it
    // sits in a lambda. The failure is recorded, but show() still returns the page.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window_.get())); }();
    return page;
  }
  // Requests to the same path with another method are passed over, so only creates are counted.
  Json createBodies() const {
    Json out = Json::array();
    for (const Json& r : env_->requests(QStringLiteral("/api/webhooks")))
      if (r.value("method", "") == "POST") out.push_back(r["body"]);
    return out;
  }

private Q_SLOTS:
  void init() {
    env_ = std::make_unique<test::SignedInService>();
    QVERIFY(env_->ready());
  }
  void cleanup() {
    window_.reset();
    env_.reset();
  }

  void createSendsOneRequestWithoutExpiryWhilePermanent() {
    test::ToastCapture toasts;
    auto* panel = show(new settings::SessionWebhooksPanel(kSession, env_->binder()));
    QTRY_VERIFY(!panel->loading());
    // An expiry chosen earlier is left out while permanent is ticked again.
    QVERIFY(test::clickAsUser(panel->permanentBox()));
    QVERIFY(!panel->permanent());
    panel->setExpiry(QDateTime::currentDateTime().addDays(2));
    QVERIFY(test::clickAsUser(panel->permanentBox()));
    QVERIFY(panel->permanent());
    // Cleared only now, so that the bodies read below stem from the two presses alone.
    env_->clearRequests();
    // No wait stands between the two presses; waiting for the first webhook here would no longer
    // test a double press.
    QVERIFY(test::clickAsUser(panel->createButton()));
    QVERIFY(test::clickAsUser(panel->createButton()));
    QTRY_COMPARE(panel->webhooks().size(), 1);
    const Json bodies = createBodies();
    QCOMPARE(bodies.size(), size_t(1));
    // The whole text is compared, not single keys: an expiry in any form, even null, would make it
    // longer and fail.
    QCOMPARE(QString::fromStdString(bodies[0].dump()),
             QStringLiteral("{\"session_id\":\"s_alice_bob\"}"));
    QVERIFY(!panel->webhooks()[0].expiresAt);
  }

  // Unticking "never expires" with the application's check box shows the expiry button; its
  // calendar draws the days in a colour that stands out from their cells, light and dark.
  void expiryCalendarIsReadable() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      // Set before the window is built, so that the widgets are created under this look.
      test::applyScreenLook(look);
      auto* host = show(new QWidget, QSize(1000, 800));
      core::Task<void> dialog = settings::showSessionWebhooksDialog(host, kSession, env_->binder());
      settings::SessionWebhooksPanel* panel = nullptr;
      // The assignment sits inside the macro so that the search is repeated until the dialog has
      // put its panel into the window.
      QTRY_VERIFY((panel = window_->findChild<settings::SessionWebhooksPanel*>()));
      QTRY_VERIFY(!panel->loading());
      QVERIFY(qobject_cast<auth::AuthCheckBox*>(panel->permanentBox()));
      QTRY_VERIFY(test::pointerReaches(panel->permanentBox()));
      QVERIFY(test::clickAsUser(panel->permanentBox()));
      QVERIFY(!panel->permanent());
      QTRY_VERIFY(test::pointerReaches(panel->expiryButton()));
      QVERIFY(test::clickAsUser(panel->expiryButton()));
      QCalendarWidget* calendar = nullptr;
      QTRY_VERIFY((calendar = window_->findChild<QCalendarWidget*>(
                       QStringLiteral("webhookExpiryCalendar"))));
      QTRY_VERIFY(test::pointerReaches(calendar));
      auto* view = calendar->findChild<QTableView*>();
      QVERIFY(view);
      QTest::qWait(400); // the dialog's entrance animation
      // A day that is neither selected nor out of range: the darkest and lightest pixels of its
      // cell are the number and the cell.
      const QImage cells = view->grab().toImage();
      const QModelIndex cell = view->model()->index(5, 3);
      // Two pixels are cut off on each side to keep borders and neighbouring cells out of the
      // measurement.
      const QRect box = view->visualRect(cell).adjusted(2, 2, -2, -2);
      QVERIFY(!box.isEmpty());
      const auto lightness = [](QRgb c) { return QColor(c).lightness(); };
      // The corner stands for the cell's background, since the number is drawn away from it.
      const int background = lightness(cells.pixel(box.topLeft()));
      int farthest = 0;
      // Lightness runs from 0 to 255 and only the distance counts, so one limit serves light and
      // dark: a background of 250 with digits down to 40 gives 210 and passes, one of 30 with
      // digits up to 110 gives 80 and fails.
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
          farthest = std::max(farthest, std::abs(lightness(cells.pixel(x, y)) - background));
      QVERIFY2(farthest > 100, qPrintable(QStringLiteral("%1 %2").arg(look.dark).arg(farthest)));
      QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("settings"),
                                test::screenName(QStringLiteral("webhook-expiry-picker"), look),
                                QSize(1000, 800), look.dark)
                   .isEmpty());
      window_.reset();
    }
    test::applyScreenLook({});
  }

  void integrationsListAndOpenTheChat() {
    // The webhook is made through the client rather than the dialog; the empty second argument
    // gives it no expiry.
    settings::SessionWebhookClient client;
    client.bindAuth(env_->binder());
    QVERIFY(test::finish(client.createSessionWebhook(kSession, {})));
    QStringList opened;
    auto* page = show(new settings::WebhookIntegrationsPage(
        env_->binder(),
        [&opened](QString id, QString title, QString type) { opened << id << title << type; }));
    QTRY_COMPARE(page->rows().size(), 1);
    auto* title =
        page->rows()[0]->findChild<QPushButton*>(QStringLiteral("webhookIntegrationTitle"));
    QVERIFY(title);
    QVERIFY(test::clickAsUser(title));
    // The callback adds three strings per call, so three means it ran exactly once. The title in
    // opened[1] is not compared.
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened[0], kSession);
    QCOMPARE(opened[2], QStringLiteral("private"));
  }

  void screens() {
    // One webhook expires in seven days and one has no expiry, so the pictures hold both kinds.
    // They are made once, before the loops, which is why each round expects two rows.
    settings::SessionWebhookClient client;
    client.bindAuth(env_->binder());
    QVERIFY(test::finish(
        client.createSessionWebhook(kSession, QDateTime::currentDateTime().addDays(7))));
    QVERIFY(test::finish(client.createSessionWebhook(kSession, {})));
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        auto* page = show(new settings::WebhookIntegrationsPage(env_->binder(), {}), size);
        QTRY_COMPARE(page->rows().size(), 2);
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("settings"),
                                  test::screenName(QStringLiteral("webhook-integrations"), look),
                                  size, look.dark)
                     .isEmpty());
        // The dialog opens in the page's own window, so the page's picture has to be taken before
        // this.
        core::Task<void> dialog =
            settings::showSessionWebhooksDialog(page, kSession, env_->binder());
        settings::SessionWebhooksPanel* panel = nullptr;
        QTRY_VERIFY((panel = window_->findChild<settings::SessionWebhooksPanel*>()));
        QTRY_COMPARE(panel->webhooks().size(), 2);
        QTest::qWait(400); // the dialog's entrance animation
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("settings"),
                                  test::screenName(QStringLiteral("webhooks-dialog"), look), size,
                                  look.dark)
                     .isEmpty());
        window_.reset();
      }
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(WebhookPagesTest)
#include "WebhookPagesTest.moc"
