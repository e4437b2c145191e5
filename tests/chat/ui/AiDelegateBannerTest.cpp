// The AI delegate banner on the chat page: opened by the app bar's delegation toggle in a chat
// with a delegate, it steps and saves the consecutive replies (the service receives
// delegate_start with them) and stops the delegate; it warns while the delegate's channel is
// unavailable. Grabbed normal, edited and with the warning at the page sizes in every look.
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/ui/AiDelegateBanner.h"
#include "chat/ui/ChatPage.h"
#include "core/i18n/Translations.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// Builds the acknowledgement that a test hands to the channel in place of the service. `limit`
// becomes max_consecutive_replies, and `active` set to false is the answer to a stop. The session
// is "s1", the same key that setChannelUnavailable changes.
Json delegateAck(qint64 limit, bool active = true) {
  return Json{{"cmd", "delegate_ack"},
              {"seq", 3},
              {"payload",
               {{"session_id", "s1"},
                {"agent_id", "a_notes"},
                {"active", active},
                {"max_consecutive_replies", limit}}}};
}

} // namespace

class AiDelegateBannerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  // The acknowledgement is delivered and settled before the chat opens, so the chat starts out
  // with a delegate whose reply limit is `limit`.
  void openDelegated(qint64 limit) {
    QVERIFY(f_->h.connectAndAuthenticate());
    f_->h.channel().deliver(delegateAck(limit));
    QVERIFY(f_->h.settleMainLane());
    f_->open();
  }
  // Changes a copy of the states and assigns the whole copy back. The test looks at the warning
  // straight after this call, without settling a lane in between.
  void setChannelUnavailable(bool unavailable) {
    im::ImDelegateStates states = f_->h.im->delegateStates();
    states[QStringLiteral("s1")].channelUnavailable = unavailable;
    f_->h.im->state().delegateStates = states;
  }
  // Searches the whole tree below `root` by object name and gives null when no T has that name.
  template <class T> static T* child(QWidget& root, const char* name) {
    return root.findChild<T*>(QString::fromLatin1(name));
  }

private Q_SLOTS:
  void init() {
    i18n::setTranslationTable({});
    f_ = std::make_unique<ChatFixture>();
  }
  void cleanup() {
    f_.reset();
    i18n::setTranslationTable({});
  }

  void theToggleOpensABannerThatSavesAndStops() {
    openDelegated(5);
    chat::ChatPage page(*f_->c);
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* banner = child<chat::AiDelegateBanner>(page, "ai_delegate_banner");
    QVERIFY(banner);
    // The banner is already in the page but hidden, so this one pointer serves the whole test.
    QVERIFY(!banner->isVisible());
    QVERIFY(clickAsUser(child<QAbstractButton>(page, "chat_delegation_toggle")));
    QVERIFY(banner->isVisible());
    auto* value = child<QLabel>(page, "ai_delegate_value");
    auto* save = child<QAbstractButton>(page, "ai_delegate_save");
    QCOMPARE(value->text(), QStringLiteral("5"));
    // Nothing differs from the acknowledged 5 yet, so there is nothing to save.
    QVERIFY(!save->isEnabled());
    QVERIFY(!child<QWidget>(page, "ai_delegate_channel_unavailable")->isVisible());

    // Two presses step the shown value from 5 through 6 to 7.
    QVERIFY(clickAsUser(child<QAbstractButton>(page, "ai_delegate_plus")));
    QVERIFY(clickAsUser(child<QAbstractButton>(page, "ai_delegate_plus")));
    QCOMPARE(value->text(), QStringLiteral("7"));
    QVERIFY(save->isEnabled());
    QVERIFY(clickAsUser(save));
    // One message after two steps and one save shows that stepping by itself sends nothing.
    const auto starts = f_->h.record().sent("delegate_start");
    QCOMPARE(starts.size(), std::size_t(1));
    QCOMPARE(starts[0]["payload"]["max_consecutive_replies"], Json(7));
    // Save goes off again with the click, before an acknowledgement of the 7 has been delivered.
    QVERIFY(!save->isEnabled());

    setChannelUnavailable(true);
    QVERIFY(child<QWidget>(page, "ai_delegate_channel_unavailable")->isVisible());
    setChannelUnavailable(false);
    QVERIFY(!child<QWidget>(page, "ai_delegate_channel_unavailable")->isVisible());
    // The banner's new height is laid out before the user's next press lands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QVERIFY(clickAsUser(child<QAbstractButton>(page, "ai_delegate_stop")));
    QCOMPARE(f_->h.record().sent("delegate_stop").size(), std::size_t(1));
    // The service's acknowledgement takes the banner and the toggle away.
    f_->h.channel().deliver(delegateAck(7, false));
    // The delivered message has to be worked through before the visibility checks.
    QVERIFY(f_->h.settleMainLane());
    QVERIFY(!banner->isVisible());
    QVERIFY(!child<QAbstractButton>(page, "chat_delegation_toggle")->isVisible());
  }

  void screens() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        // Each picture set gets a new fixture. The page of the previous round refers to the old
        // controller, but it is a local of the loop body and is gone before the fixture is
        // replaced.
        f_ = std::make_unique<ChatFixture>();
        openDelegated(5);
        f_->c->setDelegationPanelOpen(true);
        chat::ChatPage page(*f_->c);
        const auto grab = [&](const char* state) {
          const QString path = grabScreen(
              &page, QStringLiteral("chat"),
              screenName(QStringLiteral("ai-delegate-banner-") + QLatin1String(state), look), size,
              look.dark);
          QVERIFY(!path.isEmpty());
        };
        grab("normal");
        // One step up makes 6 against the acknowledged 5, which is the edited state. The step down
        // below returns to 5, so the warning is pictured without a pending edit.
        f_->c->adjustDelegateRounds(1);
        grab("dirty");
        f_->c->adjustDelegateRounds(-1);
        setChannelUnavailable(true);
        grab("channel-unavailable");
      }
    }
  }
};

YORB_TEST(AiDelegateBannerTest)
#include "AiDelegateBannerTest.moc"
