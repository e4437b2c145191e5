/*
 * Checks the warning shown before a suspicious link is opened: which host it names, what each way
 * of closing it answers, and how it looks. A test puts up a page with an overlay host, starts the
 * dialog as a task, waits until it appears among the overlay entries, and then presses a button or
 * key. The task's result is the user's answer, true only for going on to the link.
 */
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "core/ui/DialogParts.h"
#include "core/ui/LinkSafetyWarningDialog.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using core::LinkSafetyVerdict;
using core::LinkSafetyWarningDialog;

namespace {

// The caller must keep the returned page alive while a dialog is open, because the overlay host is
// installed on it.
std::unique_ptr<QWidget> page(QSize size) {
  auto w = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(w.get());
  layout->addWidget(new QLabel(QStringLiteral("A chat page")));
  layout->addStretch(1);
  w->resize(size);
  w->show();
  core::OverlayHost::install(w.get());
  return w;
}

// Looks only at the last overlay entry. It gives null when there is no entry, when that entry is
// not a modal route or when the route holds no such dialog, so it can serve as a wait condition.
LinkSafetyWarningDialog* openDialog() {
  const QList<QWidget*> entries = core::OverlayHost::root()->entries();
  auto* route = entries.isEmpty() ? nullptr : qobject_cast<core::ModalRoute*>(entries.last());
  return route ? route->findChild<LinkSafetyWarningDialog*>() : nullptr;
}

// Borrows the verdict of a failed check and sets only the host; an empty host makes the dialog
// fall back on the link.
LinkSafetyVerdict suspicious(const QString& host) {
  LinkSafetyVerdict v = LinkSafetyVerdict::networkFailure();
  v.canonicalHost = host;
  return v;
}

} // namespace

class LinkSafetyDialogTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void shownHost_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<QString>("shown");
    QTest::newRow("canonical") << "https://a.example/x"
                               << "evil.example"
                               << "evil.example";
    QTest::newRow("own host") << "https://a.example/x"
                              << ""
                              << "a.example";
    // No host can be taken from this text, so it is shown as it stands.
    QTest::newRow("unparsable") << "ht tp://%zz"
                                << ""
                                << "ht tp://%zz";
  }
  void shownHost() {
    QFETCH(QString, link);
    QFETCH(QString, canonical);
    QFETCH(QString, shown);
    QCOMPARE(core::linkSafetyShownHost(link, suspicious(canonical)), shown);
  }

  void actionsCloseWithTheirValues_data() {
    QTest::addColumn<QString>("press"); // "proceed", "back", "escape", "outside"
    QTest::addColumn<bool>("result");
    QTest::newRow("proceed") << "proceed" << true;
    QTest::newRow("back") << "back" << false;
    QTest::newRow("escape") << "escape" << false;
  }
  void actionsCloseWithTheirValues() {
    QFETCH(QString, press);
    QFETCH(bool, result);
    const auto root = page({800, 600});
    QApplication::setActiveWindow(root.get());
    core::Task<bool> shown = core::showLinkSafetyWarningDialog(
        QStringLiteral("https://a.example/x"), suspicious(QString()));
    // The dialog is not expected to be there as soon as the call returns, so the event loop is
    // given time to turn.
    QTRY_VERIFY_WITH_TIMEOUT(openDialog(), 2000);
    LinkSafetyWarningDialog* dialog = openDialog();
    QCOMPARE(dialog->hostLabel()->text(), QStringLiteral("a.example"));
    // Proceed is the quiet text button, back the filled one in amber.
    QCOMPARE(dialog->firstButton()->text(), i18n::tr(u"link_safety_proceed"));
    QCOMPARE(dialog->secondButton()->text(), i18n::tr(u"link_safety_back"));
    QVERIFY(dialog->secondButton()->styleSheet().contains(QStringLiteral("#ff8f00")));
    for (QPushButton* button : {dialog->firstButton(), dialog->secondButton()})
      QCOMPARE(button->height(), 40);
    // A click beside the dialog does not close it.
    auto* route = qobject_cast<core::ModalRoute*>(core::OverlayHost::root()->entries().last());
    // The point (5, 5) of the route is at its corner, far from the dialog on an 800 by 600 page.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!shown.isFinished());
    if (press == u"back") QTest::mouseClick(dialog->secondButton(), Qt::LeftButton);
    if (press == u"proceed") QTest::mouseClick(dialog->firstButton(), Qt::LeftButton);
    // The key goes straight to the widget that handles the dialog's shortcuts, so the test does
    // not depend on where the focus is.
    if (press == u"escape")
      QTest::keyClick(route->findChild<core::DialogShortcuts*>(), Qt::Key_Escape);
    const std::optional<bool> answer = test::awaitTask(shown, 3000);
    // Tells a missing answer from the answer false before the value is read.
    QVERIFY(answer);
    QCOMPARE(*answer, result);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      // One narrow and one wide page, each grabbed in every look.
      for (const QSize size : {QSize(400, 700), QSize(1024, 720)}) {
        const auto root = page(size);
        core::Task<bool> shown = core::showLinkSafetyWarningDialog(
            QStringLiteral("https://login.examp1e-bank.com/verify?session=1"),
            suspicious(QStringLiteral("examp1e-bank.com")));
        QTRY_VERIFY_WITH_TIMEOUT(openDialog(), 2000);
        const QString path = test::grabScreen(
            root.get(), QStringLiteral("core"),
            test::screenName(QStringLiteral("link_safety_warning"), look), size, look.dark);
        QVERIFY(!path.isEmpty());
        // The dialog is closed and its task awaited before the page under it is destroyed at the
        // end of the pass.
        QTest::mouseClick(openDialog()->secondButton(), Qt::LeftButton);
        // Checks only that an answer came: the back button answers false, but an optional holding
        // false still counts as true.
        QVERIFY(test::awaitTask(shown, 3000));
      }
    }
  }
};

YORB_TEST(LinkSafetyDialogTest)
#include "LinkSafetyDialogTest.moc"
