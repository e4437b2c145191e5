// The incoming-call dialog on a real root overlay: how it is shown, that a tap beside it does not
// close it, and that the delayed clear of an ended call closes it but no other dialog.
#include "CallTestSupport.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "calls/ui/IncomingCallDialogRoute.h"
#include "core/i18n/Translations.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/StandardDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using core::ModalRoute;
using core::OverlayHost;

namespace {

QList<ModalRoute*> openRoutes() {
  QList<ModalRoute*> routes;
  for (QWidget* entry : OverlayHost::root()->entries())
    if (auto* route = qobject_cast<ModalRoute*>(entry); route && !route->isClosed())
      routes << route;
  return routes;
}

} // namespace

class IncomingCallDialogRouteTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> root_;

private Q_SLOTS:
  void init() {
    applyScreenLook({});
    root_ = std::make_unique<QWidget>();
    root_->resize(800, 600);
    root_->show();
    OverlayHost::install(root_.get());
    QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
  }
  void cleanup() {
    calls::setIncomingCallDialogOpener({});
    root_.reset();
  }

  void ringOpensTheCardAndTheClearClosesOnlyIt() {
    CallHarness h;
    int built = 0;
    calls::setIncomingCallDialogOpener(calls::incomingCallDialogOpener(
        [&built](core::DialogContext&, calls::CallController& controller) {
          ++built;
          return new QLabel(controller.currentCall.value()->peerName);
        }));
    h.frame("call:ring", {{"call_id", "r1"}, {"caller_name", "Bob"}});
    h.clock.nextFrame();
    QCOMPARE(built, 1);
    QCOMPARE(openRoutes().size(), 1);
    const QPointer<ModalRoute> card = openRoutes()[0];
    QVERIFY(card->options().barrierColor);
    QCOMPARE(*card->options().barrierColor, QColor(0, 0, 0, 221));
    QVERIFY(!card->options().barrierDismissible);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!card->isClosed());

    // Another dialog opened over the card stays when the ended call goes.
    core::Task<bool> confirm =
        core::showConfirmDialog(root_.get(), QStringLiteral("Leave?"), QStringLiteral("Leave"));
    QCOMPARE(openRoutes().size(), 2);
    h->reject(h.sender);
    h.clock.advance(calls::CallController::kClearDelayMs);
    QVERIFY(card.isNull() || card->isClosed());
    QCOMPARE(openRoutes().size(), 1);
    QVERIFY(!confirm.isFinished());
  }
};

YORB_TEST(IncomingCallDialogRouteTest)
#include "IncomingCallDialogRouteTest.moc"
