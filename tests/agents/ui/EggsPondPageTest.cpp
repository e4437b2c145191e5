// The eggs pond tab as a user works it: the hot list, a search and its clear button, an egg's
// detail, the agent choice and its selector, and the install ending in the install chat; the
// colours an egg may give; and the screens of the tab and its dialogs.
#include "EggsPondSeed.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "agents/EggsPondController.h"
#include "agents/ui/EggsPondPage.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/OverlayHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <algorithm>

using namespace yorb;
using agents::EggsPondController;
using agents::EggsPondPage;
using Json = nlohmann::json;

namespace {

// Searches the visible overlay entries in the order entries() gives and returns the first
// descendant with that name. The result is null while there is no overlay host, or while the
// dialog is absent or hidden, so callers poll it both for a dialog to open and for it to close.
template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

} // namespace

class EggsPondPageTest : public QObject {
  Q_OBJECT
private:
  // One openChat call as init() records it; the callback's third argument is dropped.
  struct Opened {
    QString sessionId, title;
  };
  // Held in order of dependence: the services in registry_ are bound to env_'s binder, and the
  // page in window_ uses the controller. cleanup() takes them down the other way round.
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  // Handed to registry_ by init() and set anew for each test, so the fixture does not delete it
  // itself.
  EggsPondController* controller_ = nullptr;
  std::unique_ptr<QWidget> window_;
  // A child of window_ and deleted with it, so it is set to null wherever window_ is reset.
  EggsPondPage* page_ = nullptr;
  QList<Opened> opened_;
  QStringList toasts_;

  void showPage(QSize size = QSize(1280, 800)) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new EggsPondPage(*controller_, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    // The detail, the agent choice and the selector are looked up through the root overlay host;
    // without one, onOverlay() returns null for all of them.
    core::OverlayHost::install(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Accepts null and returns false, so a lookup can be passed in directly and a missing widget
  // fails the caller's QVERIFY. Pending events run first, then it waits up to 5 seconds for the
  // pointer to reach the widget, as a dialog may still be opening or closing over it.
  bool press(QWidget* widget) {
    if (!widget) return false;
    QTest::qWait(0);
    if (!QTest::qWaitFor([&] { return test::pointerReaches(widget); }, 5000)) return false;
    return test::clickAsUser(widget);
  }
  QLabel* heading() const { return page_->findChild<QLabel*>(QStringLiteral("eggs_pond_heading")); }

private Q_SLOTS:
  void initTestCase() { test::applyScreenLook({}); }

  // Builds a new service, registry and controller for each test, so requests, search state and the
  // recorded calls do not carry over. The two services enter the registry before the controller
  // that is constructed from it.
  void init() {
    env_ = std::make_unique<test::SignedInService>(test::eggsPondSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    registry_ = std::make_unique<core::ServiceRegistry>();
    registry_->put(new agents::EggMarketService)->bindAuth(env_->binder());
    registry_->put(new agents::AgentService)->bindAuth(env_->binder());
    controller_ = registry_->put(new EggsPondController(*registry_));
    opened_.clear();
    toasts_.clear();
    // Recorders stand in for the chat and the toasts, so a test can check what the controller
    // asked for without either being on screen.
    controller_->environment().openChat = [this](QString id, QString title, QString) {
      opened_.append({id, title});
    };
    controller_->environment().showToast = [this](QString text, bool) { toasts_ << text; };
  }
  // The page goes first because it was built on a reference to the controller, then the registry,
  // and last the service its contents are bound to. The look is put back because screens() changes
  // it.
  void cleanup() {
    window_.reset();
    page_ = nullptr;
    registry_.reset();
    env_.reset();
    test::applyScreenLook({});
  }

  // Expected colours are in lower case because QColor::name() returns them that way. In the
  // fallback rows the alpha of 255 is the fallback's own.
  void eggColours_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rgb"); // empty: the fallback
    QTest::addColumn<int>("alpha");
    // The spaces around the text must be ignored, not lead to the fallback.
    QTest::newRow("six digits") << " #0ea5e9 "
                                << "#0ea5e9" << 255;
    // The first pair is the opacity: hex 80 is 8 * 16 = 128, and the remaining 0EA5E9 is the
    // colour.
    QTest::newRow("eight digits: opacity first") << "#800EA5E9"
                                                 << "#0ea5e9" << 128;
    QTest::newRow("no hash") << "0EA5E9"
                             << "" << 255;
    QTest::newRow("five digits") << "#0EA5E"
                                 << "" << 255;
    // QColor itself would read this short form, and the colour name in the next row too;
    // eggColor() must refuse both.
    QTest::newRow("three digits") << "#FFF"
                                  << "" << 255;
    QTest::newRow("a colour name") << "red"
                                   << "" << 255;
    QTest::newRow("not hex") << "#GGGGGG"
                             << "" << 255;
    // Six characters follow the hash, so the length alone does not rule it out. A number parser
    // that allows a leading sign would take it, which is why it has its own row.
    QTest::newRow("sign inside") << "#+0A5E9"
                                 << "" << 255;
  }
  void eggColours() {
    QFETCH(QString, text);
    QFETCH(QString, rgb);
    QFETCH(int, alpha);
    // This is #010203, which no row expects as a parsed colour, so a fallback cannot pass for a
    // successful parse.
    const QColor fallback(1, 2, 3);
    const QColor got = agents::eggColor(text, fallback);
    // name() leaves out the opacity, so alpha is compared separately.
    QCOMPARE(got.name(), rgb.isEmpty() ? fallback.name() : rgb);
    QCOMPARE(got.alpha(), alpha);
  }

  // egg_001 stands for the hot list and egg_057 for the results: the search must bring the second
  // and remove the first, and clearing must bring the first back.
  void searchAndClear() {
    showPage();
    QTRY_VERIFY(page_->cardOf(QStringLiteral("egg_001")));
    QCOMPARE(heading()->text(), i18n::tr(u"eggs_pond_hot"));
    auto* field = page_->findChild<QLineEdit*>(QStringLiteral("eggs_pond_search_field"));
    auto* clear = page_->findChild<QWidget*>(QStringLiteral("egg_market_clear_search_button"));
    QVERIFY(field && clear);
    QVERIFY(!clear->isVisible());
    QVERIFY(press(field));
    QTest::keyClicks(field, QStringLiteral("lantern"));
    // Typing alone brings up the clear button; no search has been sent yet.
    QVERIFY(clear->isVisible());
    QVERIFY(press(page_->findChild<QWidget*>(QStringLiteral("eggs_pond_search_button"))));
    // searching stays true after the results have arrived and loading covers the request, so both
    // are needed to know that the list is the finished result.
    QTRY_VERIFY(controller_->searching.value() && !controller_->loading.value());
    QCOMPARE(heading()->text(), i18n::tr(u"eggs_pond_results",
                                         {{QStringLiteral("keyword"), QStringLiteral("lantern")}}));
    QTRY_VERIFY(page_->cardOf(QStringLiteral("egg_057")));
    QVERIFY(!page_->cardOf(QStringLiteral("egg_001")));
    QVERIFY(press(clear));
    QTRY_VERIFY(page_->cardOf(QStringLiteral("egg_001")));
    // These checks do not wait: once the hot card is back, the search state, the field and the
    // button must already be reset.
    QVERIFY(!controller_->searching.value());
    QVERIFY(field->text().isEmpty());
    QVERIFY(!clear->isVisible());
  }

  // The search field is as tall as its text needs, so the hint and what is typed keep their
  // descenders.
  void searchTextIsNotCut() {
    showPage();
    auto* field = page_->findChild<QLineEdit*>(QStringLiteral("eggs_pond_search_field"));
    QVERIFY(field);
    // The height is compared only once the field is on screen, when the layout has given it its
    // real size.
    QTRY_VERIFY(field->isVisible());
    QVERIFY2(field->height() >= field->sizeHint().height(),
             qPrintable(QStringLiteral("%1 px given, %2 px needed")
                            .arg(field->height())
                            .arg(field->sizeHint().height())));
  }

  // A new list is laid out as it comes, before anything else runs (a press, the check for the
  // next page): its cards are shown at their full height and the scroll range covers them.
  void aNewListIsLaidOutAtOnce() {
    showPage();
    // Waits for the load to end as well, so that a late answer does not replace the list set
    // below.
    QTRY_VERIFY(page_->cardOf(QStringLiteral("egg_006")) && !controller_->loading.value());
    QList<agents::Egg> eggs = controller_->hotEggs.value();
    // The same eggs in reverse keep every id valid for cardOf() while the order of the cards has
    // to change.
    std::reverse(eggs.begin(), eggs.end());
    // No event loop runs between this assignment and the checks below. A wait or a QTRY macro here
    // would let a delayed layout pass and defeat the test.
    controller_->hotEggs = eggs;
    QScrollArea* list = page_->resultList();
    for (const agents::Egg& egg : eggs) {
      QWidget* card = page_->cardOf(egg.id);
      QVERIFY(card && card->isVisible());
      QCOMPARE(card->height(), card->heightForWidth(card->width()));
    }
    const QWidget* last = page_->cardOf(eggs.last().id);
    // The largest scroll value plus the viewport height is the lowest point that can be reached.
    // With a maximum of 600 and a viewport of 700, the last card must end at or above 1300 in the
    // content's coordinates.
    QVERIFY(list->verticalScrollBar()->maximum() + list->viewport()->height() >=
            last->mapTo(list->widget(), QPoint(0, last->height())).y());
  }

  // The rail's path from a card to the install chat, through the agent selector.
  void cardToInstallChat() {
    showPage();
    QTRY_VERIFY(page_->cardOf(QStringLiteral("egg_006")));
    QWidget* card = page_->cardOf(QStringLiteral("egg_006"));
    // A card scrolled out of the viewport cannot be reached by the pointer, and press() does not
    // scroll.
    page_->resultList()->ensureWidgetVisible(card);
    QVERIFY(press(card));
    QPushButton* install = nullptr;
    // On failure, say what the window holds: whether the dialog was made at all, and where.
    const auto overlayState = [&] {
      core::OverlayHost* overlay = core::OverlayHost::root();
      // Searches the whole window rather than the visible entries, so it also finds a dialog that
      // was made but is hidden, which onOverlay() would skip.
      const QWidget* dialog = window_->findChild<QWidget*>(QStringLiteral("egg_detail_dialog"));
      return QStringLiteral("overlay %1 with %2 entries; dialog %3; card still listed %4")
          .arg(overlay ? QStringLiteral("mounted") : QStringLiteral("missing"))
          .arg(overlay ? overlay->entries().size() : 0)
          .arg(dialog ? (dialog->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                      : QStringLiteral("not made"))
          .arg(page_->cardOf(QStringLiteral("egg_006")) == card ? "yes" : "no");
    };
    // The assignment inside the condition repeats the lookup at each poll and keeps the pointer
    // once it is found. The same form is used for the dialogs below.
    QTRY_VERIFY2((install = onOverlay<QPushButton>(QStringLiteral("egg_detail_install"))),
                 qPrintable(overlayState()));
    QVERIFY(install->isEnabled());
    QVERIFY(press(install));
    QWidget* picker = nullptr;
    QTRY_VERIFY((picker = onOverlay(QStringLiteral("egg_market_agent_picker_field"))));
    auto* hint = onOverlay<QLabel>(QStringLiteral("egg_market_install_hint"));
    QVERIFY(hint);
    // Nothing has been picked yet, so this is the hint for the agent preselected by the controller
    // or dialog.
    QCOMPARE(hint->text(),
             i18n::tr(u"eggs_pond_install_hint_hatch_new",
                      {{QStringLiteral("agent"), QStringLiteral("OpenClaw: Hatchery")}}));
    QVERIFY(press(picker));
    QWidget* option = nullptr;
    QTRY_VERIFY((option = onOverlay(QStringLiteral("egg_market_agent_option_h2"))));
    QVERIFY(press(option));
    // The selector has to be gone before the picker's text is read and the confirm button below it
    // is pressed.
    QTRY_VERIFY(!onOverlay(QStringLiteral("egg_market_agent_option_h2")));
    QCOMPARE(qobject_cast<QAbstractButton*>(picker)->text(), QStringLiteral("Hermes: #h2"));
    // Drops what was sent so far, so the count below covers only the requests that follow the
    // confirmation.
    env_->clearRequests();
    QVERIFY(press(onOverlay(QStringLiteral("egg_market_install_confirm"))));
    QTRY_COMPARE(opened_.size(), 1);
    const Json sent = env_->requests(QStringLiteral("/eggs/install"));
    QCOMPARE(sent.size(), size_t(2)); // one "choose_executor" round
    // The first request must already carry the agent picked in the selector, not the preselected
    // one.
    QCOMPARE(sent[0]["body"].value("executor_agent_id", ""), "h2");
    QVERIFY(opened_[0].sessionId.startsWith(QStringLiteral("s_egg_install_")));
    QCOMPARE(opened_[0].title, QStringLiteral("Hatchery"));
    // The chat may open before the install has fully ended, so the toasts are compared only after
    // installing turns false. Comparing the whole list also rules out a second toast, such as an
    // error.
    QTRY_VERIFY(!controller_->installing.value());
    QCOMPARE(toasts_, QStringList{i18n::tr(u"eggs_pond_install_started")});
  }

  void detailCloseInstallsNothing() {
    showPage();
    QTRY_VERIFY(page_->cardOf(QStringLiteral("egg_001")));
    QVERIFY(press(page_->cardOf(QStringLiteral("egg_001"))));
    QWidget* close = nullptr;
    QTRY_VERIFY((close = onOverlay(QStringLiteral("egg_detail_close"))));
    QVERIFY(press(close));
    QTRY_VERIFY(!onOverlay(QStringLiteral("egg_detail_close")));
    // An absence cannot be polled for, so this gives a wrongly opened agent choice or a wrongly
    // sent request time to show up.
    QTest::qWait(50);
    QVERIFY(!onOverlay(QStringLiteral("egg_market_agent_picker_field")));
    QCOMPARE(env_->requests(QStringLiteral("/eggs/install")).size(), size_t(0));
  }

  // Walks from the list to the agent selector for each look and both window widths. The install is
  // never confirmed, so one controller can serve all the rounds.
  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        showPage(size);
        QTRY_VERIFY(page_->cardOf(QStringLiteral("egg_006")) && !controller_->loading.value());
        QTest::qWait(50);
        // An empty result from grabScreen() counts as a failure.
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("eggs-pond"), look), size,
                                  look.dark)
                     .isEmpty());
        QWidget* card = page_->cardOf(QStringLiteral("egg_006"));
        page_->resultList()->ensureWidgetVisible(card);
        QVERIFY(press(card));
        QWidget* install = nullptr;
        QTRY_VERIFY((install = onOverlay(QStringLiteral("egg_detail_install"))));
        // Waits until the button can be reached, so the picture is not taken before the dialog is
        // in front.
        QTRY_VERIFY(test::pointerReaches(install));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("eggs-pond-detail"), look), size,
                                  look.dark)
                     .isEmpty());
        QVERIFY(press(install));
        QWidget* confirm = nullptr;
        QTRY_VERIFY((confirm = onOverlay(QStringLiteral("egg_market_install_confirm"))));
        QTRY_VERIFY(test::pointerReaches(confirm));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("eggs-pond-agent-choice"), look),
                                  size, look.dark)
                     .isEmpty());
        QVERIFY(press(onOverlay(QStringLiteral("egg_market_agent_picker_field"))));
        QWidget* option = nullptr;
        QTRY_VERIFY((option = onOverlay(QStringLiteral("egg_market_agent_option_h1"))));
        QTRY_VERIFY(test::pointerReaches(option));
        QVERIFY(
            !test::grabScreen(window_.get(), "agents",
                              test::screenName(QStringLiteral("eggs-pond-agent-selector"), look),
                              size, look.dark)
                 .isEmpty());
        // Drops the window with its dialogs still open; the next round builds a new page.
        window_.reset();
        page_ = nullptr;
      }
    }
  }
};

YORB_TEST(EggsPondPageTest)
#include "EggsPondPageTest.moc"
