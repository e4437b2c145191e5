// The agent creation page as a user meets it: the four type cards with the recommended agent-API
// card, a card press that opens its form with the name field focused, the back button that
// returns to the cards, typed text that reaches the controller, a submit that opens the setup
// page, the checks under the fields, and the screens of the chooser and of every form.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentCreateController.h"
#include "agents/AgentService.h"
#include "agents/ui/AgentCreatePage.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/PageAppBar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;

// Tests find widgets by object name, press them as a user would, and read the result from the
// controller or from opened_. Only the agent setup page is replaced, by a callback that records
// the agent.
class AgentCreatePageTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<agents::AgentCreateController> c_;
  std::unique_ptr<QWidget> window_;
  agents::AgentCreatePage* page_ = nullptr;
  // The agents handed to openAgentSetup, in order. The test object lives through all tests, so
  // init() has to empty the list.
  QList<agents::Agent> opened_;

  // A null argument starts on the type cards; a map with preset_provider_type starts directly on
  // that type's form. Returns false when the window does not appear or the voice models are still
  // loading after 10 seconds.
  bool open(const QVariant& arguments, QSize size = QSize(1280, 800)) {
    window_.reset();
    page_ = nullptr;
    c_ = std::make_unique<agents::AgentCreateController>(agents_.get());
    c_->showToast = [](QString, bool) {};
    // The co_return makes this lambda a coroutine that records the agent and ends at once, so a
    // caller awaiting it is not held up. The captured this sits in the lambda object, so the
    // controller has to keep the callback while the body runs.
    c_->openAgentSetup = [this](agents::Agent agent) -> core::Task<void> {
      opened_ << agent;
      co_return;
    };
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    c_->onInit(arguments);
    page_ = new agents::AgentCreatePage(*c_, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    if (!QTest::qWaitForWindowExposed(window_.get())) return false;
    return settle();
  }
  // Waits for the voice models, then rebuilds the page at once so that lookups and pictures see
  // the current state. It also serves after a direct change to the controller, as screens() does
  // with the profile. The rebuild runs after a timeout too, so the flag is read again for the
  // result.
  bool settle() {
    QElapsedTimer timer;
    timer.start();
    while (c_->voiceModelsLoading.value() && timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    page_->rebuildNow();
    QCoreApplication::processEvents();
    return !c_->voiceModelsLoading.value();
  }
  // Returns the first widget of that name and type that is not hidden within the page, or null.
  // All matches are walked because a hidden one may share the name. Being scrolled out of sight
  // does not count as hidden, so use shown() before a click.
  template <class T = QWidget> T* onPage(const QString& name) const {
    QCoreApplication::processEvents();
    for (T* w : page_->findChildren<T*>(name))
      if (w->isVisibleTo(page_)) return w;
    return nullptr;
  }
  // Like onPage(), but scrolls the widget into view with a 40 pixel margin above and below. A
  // widget outside the scroll area is returned as it is.
  QWidget* shown(const QString& name) const {
    QWidget* w = onPage(name);
    if (!w) return nullptr;
    auto* scroll = page_->findChild<QScrollArea*>(QStringLiteral("agent-create-scroll"));
    if (scroll && scroll->isAncestorOf(w)) {
      scroll->ensureWidgetVisible(w, 0, 40);
      QCoreApplication::processEvents();
    }
    return w;
  }

private Q_SLOTS:
  void init() {
    i18n::setTranslationTable({});
    opened_.clear();
    env_ = std::make_unique<test::SignedInService>();
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
  }
  void cleanup() {
    window_.reset();
    page_ = nullptr;
    c_.reset();
    agents_.reset();
    env_.reset();
    test::applyScreenLook({});
  }

  // A card press opens its form with the name focused; typed text and a submit create the agent
  // and open its setup page; back returns to the cards with the text kept.
  void cardOpensTheFormThatCreates() {
    QVERIFY(open(QVariant()));
    for (const char* type : {"3", "1", "2", "4"})
      QVERIFY(onPage(QStringLiteral("agent-create-type-") + QLatin1String(type)));
    QVERIFY(onPage(QStringLiteral("agent-create-recommended")));
    QWidget* card = shown(QStringLiteral("agent-create-type-3"));
    // The card may exist before it can be pressed, so the click waits until the pointer really
    // reaches it.
    QTRY_VERIFY(test::pointerReaches(card));
    QVERIFY(test::clickAsUser(card));
    QTRY_COMPARE(c_->step.value(), 1);
    QCOMPARE(c_->providerType.value(), 3);
    QLineEdit* name = nullptr;
    // The inner parentheses make the assignment the tested value. Each retry looks the field up
    // again, so name ends up pointing at the widget that is there now.
    QTRY_VERIFY((name = onPage<QLineEdit>(QStringLiteral("agent-create-name-field"))));
    QTRY_VERIFY(name->hasFocus());
    QVERIFY(onPage(QStringLiteral("agent-create-api-info")));
    QTest::keyClicks(name, QStringLiteral("Scout"));
    QCOMPARE(c_->nameController.text(), QStringLiteral("Scout"));

    auto* back = page_->findChild<core::PageAppBar*>()->backButton();
    QVERIFY(test::clickAsUser(back));
    QTRY_COMPARE(c_->step.value(), 0);
    // Looked up again, since the pointer from before the form was opened may not have outlived the
    // page's rebuilds.
    card = shown(QStringLiteral("agent-create-type-3"));
    QTRY_VERIFY(test::pointerReaches(card));
    QVERIFY(test::clickAsUser(card));
    QTRY_VERIFY((name = onPage<QLineEdit>(QStringLiteral("agent-create-name-field"))));
    QCOMPARE(name->text(), QStringLiteral("Scout"));

    QWidget* submit = onPage(QStringLiteral("agent-create-submit"));
    QVERIFY(submit);
    QTRY_VERIFY(test::pointerReaches(submit));
    QVERIFY(test::clickAsUser(submit));
    QTRY_COMPARE(opened_.size(), 1);
    QCOMPARE(opened_.first().agentName, QStringLiteral("Scout"));
    QCOMPARE(opened_.first().providerType, agents::kAgentApiAgent);
    // Waits for the submit to finish, so that cleanup() does not destroy the controller in the
    // middle of it.
    QTRY_VERIFY(!c_->creating.value());
  }

  // A submit with a blank name shows the message under the name field.
  void checksShowUnderTheirFields() {
    // Type 2 is preset, so the form is there from the start and no card has to be pressed.
    QVERIFY(open(QVariantMap{{QStringLiteral("preset_provider_type"), 2}}));
    QVERIFY(!onPage(QStringLiteral("name_error")));
    QWidget* submit = onPage(QStringLiteral("agent-create-submit"));
    QTRY_VERIFY(test::pointerReaches(submit));
    QVERIFY(test::clickAsUser(submit));
    QLabel* error = nullptr;
    QTRY_VERIFY((error = onPage<QLabel>(QStringLiteral("name_error"))));
    QCOMPARE(error->text(), QStringLiteral("ai_agent_name_required"));
    QVERIFY(opened_.isEmpty());
    // The profile toggle opens the introduction.
    QVERIFY(!onPage(QStringLiteral("agent-create-introduction-field")));
    QWidget* toggle = shown(QStringLiteral("agent-create-optional-profile-toggle"));
    QTRY_VERIFY(test::pointerReaches(toggle));
    QVERIFY(test::clickAsUser(toggle));
    QTRY_VERIFY(onPage(QStringLiteral("agent-create-introduction-field")));
  }

  void screens() {
    // Ten pictures for each look: at both widths the chooser and the four forms, each on a newly
    // opened page.
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        QVERIFY(open(QVariant(), size));
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                                  test::screenName(QStringLiteral("agent-create-types"), look),
                                  size, look.dark)
                     .isEmpty());
        // The entry at 0 is a filler so that the provider type is the index: type 3 gives
        // agent-create-api.
        const char* names[] = {"", "agent-create-remote", "agent-create-local", "agent-create-api",
                               "agent-create-voice"};
        for (int type = 1; type <= 4; ++type) {
          QVERIFY(open(QVariantMap{{QStringLiteral("preset_provider_type"), type}}, size));
          // The first form is pictured with its optional profile open. The toggle changes the
          // controller only, so settle() is needed to rebuild the page before the picture.
          if (type == 1) {
            c_->toggleProfile();
            settle();
          }
          QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                                    test::screenName(QLatin1String(names[type]), look), size,
                                    look.dark)
                       .isEmpty());
        }
      }
    }
  }
};

YORB_TEST(AgentCreatePageTest)
#include "AgentCreatePageTest.moc"
