// The relay gateway page against the local service, pressed and typed as a user does: the load,
// the default model through the picker, a mapping from a suggestion chip (an existing client name
// replaced in place) and its deletion, the ledger and top-ups tabs, the top-up dialog's amount
// rule and channels up to the payment page handed to the opener; and the gallery.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "connector/relay/GatewayRelayService.h"
#include "connector/relay/RelayGatewayFormat.h"
#include "connector/ui/RelayGatewayDialogs.h"
#include "connector/ui/RelayGatewayPage.h"
#include "core/i18n/Translations.h"
#include "core/links/LinkOpener.h"
#include "core/theme/Theme.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using namespace yorb::connector;
using Json = nlohmann::json;

namespace {

// The page in a window of its own, with null for the connector: these tests use the gateway alone.
// The window owns the page through the layout and deletes it.
struct PageWindow {
  QWidget window;
  RelayGatewayPage* page;
  PageWindow(GatewayRelayService* service, QSize size = {1280, 800}) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    page = new RelayGatewayPage(service, nullptr);
    layout->addWidget(page);
    window.resize(size);
    window.show();
    core::OverlayHost::install(&window);
  }
  // Searches the whole window and not just the page, so it also finds the dialogs and the picker
  // opened over it. Null means the widget is not there, which is how the tests notice that a
  // dialog has closed.
  template <class T> T* find(const QString& name = {}) const { return window.findChild<T*>(name); }
  bool loaded() const { return !page->state().pageLoading(); }
};

// One "client>target" string for each row, in the order shown, such as "gpt-5>gpt-5-codex". A
// single comparison then covers content, order and number of rows.
QStringList mappingTexts(const RelayGatewayPage& page) {
  QStringList out;
  for (RelayMappingRow* row : page.mappingRows())
    out << row->client() + u'>' + row->target();
  return out;
}

// Replaces the text through real key events. Keys are sent only once the field has the focus.
// Selecting everything makes the one Backspace clear a line edit: with "10.555" in the field,
// typing "0" leaves "0" and not "10.5550". Another kind of widget gets a plain Backspace.
void typeInto(QWidget* field, const QString& text) {
  QVERIFY(clickAsUser(field));
  QTRY_COMPARE(QApplication::focusWidget(), field);
  auto* edit = qobject_cast<QLineEdit*>(field);
  if (edit) edit->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

} // namespace

// Each test builds a PageWindow on a fresh signed-in service and checks a step from two sides: the
// widgets on the page and the requests env_ has recorded. Where requests are counted,
// clearRequests() comes first, because loading the page sends some of its own.
class RelayGatewayPageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SignedInService> env_;
  // Uses env_'s binder, so it is declared after env_ and cleanup() releases it first.
  std::unique_ptr<GatewayRelayService> service_;

  QString toastText(const ToastCapture& toasts) const {
    return toasts.size() ? toasts[toasts.size() - 1][0].toString() : QString();
  }

private Q_SLOTS:
  // Starts every test with the default look and a new service, so the default model, mappings and
  // orders changed by one test are not seen by the next.
  void init() {
    applyScreenLook({});
    env_ = std::make_unique<SignedInService>();
    QVERIFY(env_->ready());
    service_ = std::make_unique<GatewayRelayService>();
    service_->bindAuth(env_->binder());
  }
  void cleanup() {
    service_.reset();
    env_.reset();
  }

  void settingsAsANewUserUsesThem() {
    ToastCapture toasts;
    PageWindow w(service_.get());
    QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 5000);
    QCOMPARE(w.page->balanceLabel()->text(), QStringLiteral("$12.345678"));
    auto* defaultTile = w.find<core::SettingsTile>(QStringLiteral("relayDefaultModel"));
    QVERIFY(defaultTile);
    QCOMPARE(defaultTile->title(), QStringLiteral("claude-sonnet-4-5"));
    // The subtitle shows the model's two prices, 3 for input and 15 for output.
    QCOMPARE(defaultTile->subtitle(),
             i18n::tr(u"gateway_relay_price", {{"input", "3"}, {"output", "15"}}));
    // Grouped: Claude, Codex, other.
    QCOMPARE(mappingTexts(*w.page), (QStringList{"claude-opus-4-8>claude-sonnet-4-5",
                                                 "gpt-5>gpt-5-codex", "kimi-k2>deepseek-chat"}));

    // The picker: choosing the current default again sends nothing; another one saves.
    env_->clearRequests();
    QTRY_VERIFY(pointerReaches(w.page->changeDefaultButton()));
    QVERIFY(clickAsUser(w.page->changeDefaultButton()));
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("relayModelPicker")));
    auto options =
        w.find<QWidget>(QStringLiteral("relayModelPicker"))->findChildren<RelayModelOption*>();
    QCOMPARE(options.size(), 6);
    QTRY_VERIFY(pointerReaches(options[0]));
    QVERIFY(clickAsUser(options[0]));
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("relayModelPicker")));
    // Checked after the picker has closed, when the choice has been dealt with. Zero covers reads
    // as well as writes.
    QCOMPARE(env_->requests(QStringLiteral("/gateway/relay-settings")).size(), size_t(0));
    QVERIFY(clickAsUser(w.page->changeDefaultButton()));
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("relayModelPicker")));
    // The second picker has options of its own; the pointers from the first one are no longer
    // valid.
    options =
        w.find<QWidget>(QStringLiteral("relayModelPicker"))->findChildren<RelayModelOption*>();
    QCOMPARE(options[3]->modelName(), QStringLiteral("gpt-5"));
    QTRY_VERIFY(pointerReaches(options[3]));
    QVERIFY(clickAsUser(options[3]));
    // The tile is looked up again on each poll, since defaultTile from above may not survive the
    // save.
    QTRY_COMPARE(w.find<core::SettingsTile>(QStringLiteral("relayDefaultModel"))->title(),
                 QStringLiteral("gpt-5"));
    QCOMPARE(toastText(toasts), i18n::tr(u"gateway_relay_saved"));

    // A blank client name is refused and the dialog stays; a chip fills in an existing name.
    QVERIFY(clickAsUser(w.page->addMappingButton()));
    QTRY_VERIFY(w.find<AddMappingForm>(QStringLiteral("addMappingForm")));
    auto* form = w.find<AddMappingForm>(QStringLiteral("addMappingForm"));
    // The dialog puts the focus into the client name by itself; the test has not clicked the field
    // yet.
    QTRY_COMPARE(QApplication::focusWidget(), form->clientField());
    QCOMPARE(form->targetBox()->count(), 6);
    QCOMPARE(form->chips().size(), 6);
    QCOMPARE(form->chips()[0]->text(), QStringLiteral("claude-opus-4-8"));
    auto* add = w.find<QPushButton>(QStringLiteral("addMappingAdd"));
    QTRY_VERIFY(pointerReaches(add));
    // Three spaces and not an empty field, to show that blank text counts as missing.
    typeInto(form->clientField(), QStringLiteral("   "));
    QVERIFY(clickAsUser(add));
    QCOMPARE(toastText(toasts), i18n::tr(u"gateway_relay_add_mapping_incomplete"));
    QVERIFY(w.find<AddMappingForm>(QStringLiteral("addMappingForm")));
    QVERIFY(clickAsUser(form->chips()[3])); // gpt-5, already mapped
    QCOMPARE(form->clientField()->text(), QStringLiteral("gpt-5"));
    // Chosen by the model's data value, not the text on display. An unknown value would give -1
    // and clear the selection.
    form->targetBox()->setCurrentIndex(
        form->targetBox()->findData(QStringLiteral("claude-haiku-4-5")));
    QVERIFY(clickAsUser(add));
    QTRY_VERIFY(!w.find<AddMappingForm>(QStringLiteral("addMappingForm")));
    // Still three rows: the existing gpt-5 mapping got a new target and no second gpt-5 row was
    // added.
    QTRY_COMPARE(mappingTexts(*w.page),
                 (QStringList{"claude-opus-4-8>claude-sonnet-4-5", "gpt-5>claude-haiku-4-5",
                              "kimi-k2>deepseek-chat"}));
    const auto stored = awaitTask(service_->getRelaySettings());
    QVERIFY(stored && *stored);
    // Read back from the service, where the order differs from the page: gpt-5 is first in the
    // stored map but second on screen, below the Claude group. Had the mapping been removed and
    // appended, it would no longer be at index 0.
    QCOMPARE((*stored)->modelMap.at(0),
             (QPair<QString, QString>{"gpt-5", "claude-haiku-4-5"})); // kept its place

    // Deleting one.
    RelayMappingRow* kimi = w.page->mappingRows().last();
    QTRY_VERIFY(pointerReaches(kimi->deleteButton()));
    QVERIFY(clickAsUser(kimi->deleteButton()));
    QTRY_COMPARE(w.page->mappingRows().size(), 2);
  }

  void ledgerAndTopupTabsShowTheirRows() {
    PageWindow w(service_.get());
    QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 5000);
    // Makes the count below stand for the request sent by opening the ledger tab.
    env_->clearRequests();
    QVERIFY(clickAsUser(w.page->tabButtons()[1]));
    QCOMPARE(w.page->tabStack()->currentIndex(), 1);
    QTRY_COMPARE(env_->requests(QStringLiteral("/gateway/wallet/ledger")).size(), size_t(1));
    QTRY_COMPARE(w.page->ledgerRows().size(), 3);
    const theme::Theme& t = theme::ThemeState::instance().current();
    QCOMPARE(w.page->ledgerRows()[0]->amount(), QStringLiteral("-$0.0421"));
    // Both rows are negative, yet the first uses the normal text colour and the second the error
    // colour, so the sign alone does not decide it.
    QCOMPARE(w.page->ledgerRows()[0]->amountColor(), t.palette.text);
    QCOMPARE(w.page->ledgerRows()[1]->amount(), QStringLiteral("-$0.5"));
    QCOMPARE(w.page->ledgerRows()[1]->amountColor(), t.colors.error);
    QCOMPARE(w.page->ledgerRows()[1]->title(), QStringLiteral("openai \u00b7 gpt-5-codex"));

    QVERIFY(clickAsUser(w.page->tabButtons()[2]));
    QTRY_COMPARE(w.page->topupRows().size(), 2);
    QCOMPARE(w.page->topupRows()[0]->title(), QStringLiteral("alipay"));
    // A top-up made by an administrator shows a translated label where the other row shows its
    // channel.
    QCOMPARE(w.page->topupRows()[1]->title(), i18n::tr(u"gateway_relay_admin_topup"));
    QCOMPARE(w.page->topupRows()[1]->amount(), QStringLiteral("+$5"));

    // A failed reload shows the empty message.
    QVERIFY(
        env_->service.failNext(QStringLiteral("/gateway/wallet/ledger"), Json{{"status", 500}}));
    // Going back to a tab already visited fetches it again, and that request meets the scripted
    // 500. The three rows from before give way to the empty message.
    QVERIFY(clickAsUser(w.page->tabButtons()[1]));
    QTRY_COMPARE(w.page->emptyMessage(1), i18n::tr(u"gateway_relay_empty_ledger"));
  }

  void emptyGatewayShowsOnlyItsMessage() {
    // A successful reply with no models, scripted before the page loads. It is given without a
    // count and is used up by the first load, so the refresh below gets the real list and the
    // default model tile appears.
    QVERIFY(env_->service.failNext(QStringLiteral("/gateway/models"),
                                   Json{{"body", "{\"code\":0,\"data\":{\"items\":[]}}"}}));
    PageWindow w(service_.get());
    QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 5000);
    QCOMPARE(w.page->emptyMessage(0), i18n::tr(u"gateway_relay_no_models"));
    QVERIFY(!w.find<core::SettingsTile>(QStringLiteral("relayDefaultModel")));
    // The refresh action loads everything again.
    QVERIFY(clickAsUser(w.page->refreshButton()));
    QTRY_VERIFY_WITH_TIMEOUT(w.find<core::SettingsTile>(QStringLiteral("relayDefaultModel")), 5000);
  }

  void topupRefusesBadAmountsAndOpensThePayPage() {
    ToastCapture toasts;
    QList<QUrl> opened;
    // Records the address in place of opening a browser, and returns true to report it as opened.
    core::setUrlLauncher([&opened](const QUrl& url) {
      opened << url;
      return true;
    });
    PageWindow w(service_.get());
    QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 5000);
    QTRY_VERIFY(pointerReaches(w.page->topupButton()));
    QVERIFY(clickAsUser(w.page->topupButton()));
    QTRY_VERIFY(w.find<TopupForm>(QStringLiteral("topupForm")));
    auto* form = w.find<TopupForm>(QStringLiteral("topupForm"));
    // Typing goes straight into the amount.
    QTRY_COMPARE(QApplication::focusWidget(), form->amountField());
    // The form starts in CNY. Choosing the second segment has to change the label, the symbol and
    // the hint together, so all three are compared before and after.
    QCOMPARE(form->amountLabel()->text(),
             i18n::tr(u"gateway_relay_amount_label", {{"currency", "CNY"}}));
    QCOMPARE(form->symbolLabel()->text(), QStringLiteral("\u00a5"));
    QCOMPARE(form->hintLabel()->text(),
             i18n::tr(u"gateway_relay_amount_fx_hint", {{"currency", "CNY"}}));
    QTRY_VERIFY(pointerReaches(form->segments()[1]));
    QVERIFY(clickAsUser(form->segments()[1]));
    QVERIFY(form->segments()[1]->isChecked() && !form->segments()[0]->isChecked());
    QCOMPARE(form->amountLabel()->text(),
             i18n::tr(u"gateway_relay_amount_label", {{"currency", "USD"}}));
    QCOMPARE(form->symbolLabel()->text(), QStringLiteral("$"));
    QCOMPARE(form->hintLabel()->text(), i18n::tr(u"gateway_relay_amount_usd_hint"));

    env_->clearRequests();
    // Looked up once for all attempts, as a refused amount leaves the same dialog open.
    auto* pay = w.find<QPushButton>(QStringLiteral("topupPay"));
    // One amount with three decimals and one of zero; both get the same message.
    for (const char* bad : {"10.555", "0"}) {
      typeInto(form->amountField(), QString::fromLatin1(bad));
      QVERIFY(clickAsUser(pay));
      QCOMPARE(toastText(toasts), i18n::tr(u"gateway_relay_invalid_amount"));
      QVERIFY(w.find<TopupForm>(QStringLiteral("topupForm")));
    }
    // One cent above the limit of 100000. The message names the limit and the currency chosen
    // above.
    typeInto(form->amountField(), QStringLiteral("100000.01"));
    QTest::keyClick(form->amountField(), Qt::Key_Return); // Enter submits too
    QCOMPARE(toastText(toasts),
             i18n::tr(u"gateway_relay_amount_too_large", {{"max", "100000"}, {"currency", "USD"}}));
    // None of the three refused amounts reached the gateway.
    QCOMPARE(env_->requests(QStringLiteral("/gateway/wallet/topup")).size(), size_t(0));

    typeInto(form->amountField(), QStringLiteral("25"));
    QVERIFY(clickAsUser(pay));
    QTRY_VERIFY_WITH_TIMEOUT(!w.find<TopupForm>(QStringLiteral("topupForm")), 5000);
    // The dialog closes on its own schedule, so the opened address is waited for separately.
    QTRY_COMPARE(opened.size(), 1);
    // Reset here because the launcher refers to the local list, which ends with this function.
    core::setUrlLauncher({});
    const Json sent = env_->requests(QStringLiteral("/gateway/wallet/topup"));
    QCOMPARE(sent.size(), size_t(1));
    // The amount travels as the string "25", not as a number. The test clicks no channel, so
    // "paypal" is the form's own selection for USD.
    QCOMPARE(sent[0]["body"], (Json{{"amount", "25"}, {"currency", "USD"}, {"channel", "paypal"}}));
    QCOMPARE(opened[0].toString(),
             QStringLiteral("http://127.0.0.1:%1/gateway/pay/order-1").arg(env_->service.port()));
    QCOMPARE(toastText(toasts), i18n::tr(u"gateway_relay_pay_opened"));
  }

  void gallery() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        PageWindow w(service_.get(), size);
        QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 5000);
        const char* names[] = {"relay-settings", "relay-ledger", "relay-topups"};
        for (int tab = 0; tab < 3; ++tab) {
          w.page->state().selectTab(tab);
          // The rows arrive after the tab is shown, so the picture waits for them: three in the
          // ledger, two in the top-ups.
          if (tab == 1) QTRY_COMPARE(w.page->ledgerRows().size(), 3);
          if (tab == 2) QTRY_COMPARE(w.page->topupRows().size(), 2);
          QVERIFY(!grabScreen(&w.window, "connector", screenName(names[tab], look), size, look.dark)
                       .isEmpty());
        }
        // The task is kept but not awaited, so the test can go on while the dialog is open.
        core::Task<void> topup = w.page->openTopup();
        QTRY_VERIFY(w.find<TopupForm>(QStringLiteral("topupForm")));
        auto* form = w.find<TopupForm>(QStringLiteral("topupForm"));
        // Set directly, as only the picture matters here and typing is covered by the top-up test.
        form->amountField()->setText(QStringLiteral("25"));
        QVERIFY(!grabScreen(&w.window, "connector", screenName("relay-topup-dialog", look), size,
                            look.dark)
                     .isEmpty());
        // The mapping dialog is pictured only for light looks at the wide size. The top-up dialog
        // has to be closed first, and the loop above has left the last tab selected, so the page
        // goes back to tab 0.
        if (size.width() == 1280 && !look.dark) {
          QVERIFY(clickAsUser(w.find<QPushButton>(QStringLiteral("topupCancel"))));
          QTRY_VERIFY(!w.find<TopupForm>(QStringLiteral("topupForm")));
          w.page->state().selectTab(0);
          core::Task<void> adding = w.page->addMapping();
          QTRY_VERIFY(w.find<AddMappingForm>(QStringLiteral("addMappingForm")));
          QVERIFY(!grabScreen(&w.window, "connector", screenName("relay-add-mapping", look), size,
                              look.dark)
                       .isEmpty());
        }
      }
    }
    // Leaves the default look behind for whatever runs next.
    applyScreenLook({});
  }
};

YORB_TEST(RelayGatewayPageTest)

#include "RelayGatewayPageTest.moc"
