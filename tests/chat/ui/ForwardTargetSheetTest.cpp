// The forward target sheet: a bottom sheet with a search field over one row per target (avatar,
// title, last message); a tap selects a row and the confirm button gives it back, a press beside
// the sheet and Escape give none; it is never wider than 420 and 78 % of the window tall. Pressed
// and typed as a user does; grabbed light and dark, English and Chinese, wide and narrow.
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/ui/ForwardTargetSheet.h"
#include "core/i18n/Translations.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;

namespace {

QList<chat::ChatForwardTarget> targets() {
  QList<chat::ChatForwardTarget> list;
  const char* const titles[][2] = {{"s_team", "Product team"},
                                   {"s_bob", "Bob"},
                                   {"s_writer", "Writer"},
                                   {"s_long", ""},
                                   {"s_ops", "Operations and on-call rotation for the winter"}};
  for (const auto& t : titles) {
    chat::ChatForwardTarget target;
    target.sessionId = QString::fromLatin1(t[0]);
    target.title = QString::fromLatin1(t[1]);
    target.isGroup = target.sessionId == u"s_team" || target.sessionId == u"s_ops";
    target.avatarKey = target.sessionId;
    if (target.sessionId == u"s_writer")
      target.subtitle = QStringLiteral("Here is the second draft of the launch note");
    else if (target.sessionId == u"s_bob")
      target.subtitle = QStringLiteral("See you at three");
    list << target;
  }
  return list;
}

QWidget* sheet() {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (auto* found = entry->findChild<QWidget*>(QStringLiteral("forwardTargetSheet")))
      return found;
  return nullptr;
}

} // namespace

class ForwardTargetSheetTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A tap selects; only confirm gives the target back.
  void aSelectedRowIsConfirmed() {
    auto window = test::overlayHostWindow(QSize(1280, 800));
    auto shown = chat::showForwardTargetSheet(window.get(), targets());
    QTRY_VERIFY(sheet());
    QTRY_VERIFY(sheet()->isVisible());
    QCOMPARE(sheet()->width(), chat::kForwardTargetSheetMaxWidth);
    QCOMPARE(sheet()->height(), int(800 * chat::kForwardTargetSheetHeightFraction));
    // Along the bottom edge, centred.
    const QRect onWindow(sheet()->mapTo(window.get(), QPoint(0, 0)), sheet()->size());
    QCOMPARE(onWindow.bottom(), 799);
    QCOMPARE(onWindow.left(), (1280 - chat::kForwardTargetSheetMaxWidth) / 2);
    auto* confirm = sheet()->findChild<QPushButton*>(QStringLiteral("forwardTargetConfirm"));
    QVERIFY(confirm && !confirm->isEnabled());
    auto* row = sheet()->findChild<QAbstractButton*>(QStringLiteral("forwardTarget_s_bob"));
    QVERIFY(row);
    QTRY_VERIFY(test::pointerReaches(row));
    QVERIFY(test::clickAsUser(row));
    QVERIFY(!shown.isFinished());
    QVERIFY(confirm->isEnabled());
    QVERIFY(test::clickAsUser(confirm));
    const auto chosen = test::finish(shown);
    QVERIFY(chosen && *chosen);
    QCOMPARE((*chosen)->sessionId, QStringLiteral("s_bob"));
  }

  // The query keeps the targets whose title or last message holds it, in any case; a selection
  // it hides is dropped and does not come back when the query is cleared.
  void searchFiltersAndDropsAHiddenSelection() {
    auto window = test::overlayHostWindow(QSize(1280, 800));
    auto shown = chat::showForwardTargetSheet(window.get(), targets());
    QTRY_VERIFY(sheet());
    auto* bob = sheet()->findChild<QAbstractButton*>(QStringLiteral("forwardTarget_s_bob"));
    auto* writer = sheet()->findChild<QAbstractButton*>(QStringLiteral("forwardTarget_s_writer"));
    auto* confirm = sheet()->findChild<QPushButton*>(QStringLiteral("forwardTargetConfirm"));
    auto* search = sheet()->findChild<QLineEdit*>(QStringLiteral("forwardTargetSearch"));
    QVERIFY(bob && writer && confirm && search);
    QTRY_VERIFY(test::pointerReaches(bob));
    QVERIFY(test::clickAsUser(bob));
    QVERIFY(confirm->isEnabled());
    QVERIFY(test::clickAsUser(search));
    QTest::keyClicks(window->focusWidget(), QStringLiteral("DRAFT"));
    QCOMPARE(search->text(), QStringLiteral("DRAFT"));
    // Only the writer's last message holds "draft".
    QVERIFY(writer->isVisible());
    QVERIFY(!bob->isVisible());
    QVERIFY(!confirm->isEnabled());
    search->selectAll();
    QTest::keyClick(window->focusWidget(), Qt::Key_Backspace);
    QVERIFY(bob->isVisible());
    QVERIFY(!confirm->isEnabled());
    QTest::keyClicks(window->focusWidget(), QStringLiteral("nobody"));
    auto* empty = sheet()->findChild<QLabel*>(QStringLiteral("forwardTargetEmpty"));
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->text(), i18n::tr(u"conversations_no_match"));
    QVERIFY(!confirm->isEnabled());
    // A press on the dimmed page beside the sheet dismisses it.
    QVERIFY(test::clickAsUser(window.get(), QPoint(40, 40)));
    const auto chosen = test::finish(shown);
    QVERIFY(chosen);
    QVERIFY(!*chosen);
  }

  void withoutTargetsNothingCanBeConfirmed() {
    auto window = test::overlayHostWindow(QSize(600, 800));
    auto shown = chat::showForwardTargetSheet(window.get(), {});
    QTRY_VERIFY(sheet());
    auto* empty = sheet()->findChild<QLabel*>(QStringLiteral("forwardTargetEmpty"));
    QVERIFY(empty && empty->isVisibleTo(sheet()));
    auto* confirm = sheet()->findChild<QPushButton*>(QStringLiteral("forwardTargetConfirm"));
    QVERIFY(confirm && !confirm->isEnabled());
    QCOMPARE(sheet()->width(), 420);
    QTest::keyClick(sheet()->window()->focusWidget() ? sheet()->window()->focusWidget() : sheet(),
                    Qt::Key_Escape);
    const auto chosen = test::finish(shown);
    QVERIFY(chosen && !*chosen);
  }

  void escapeGivesNone() {
    auto window = test::overlayHostWindow(QSize(1280, 800));
    auto shown = chat::showForwardTargetSheet(window.get(), targets());
    QTRY_VERIFY(sheet());
    QTest::keyClick(sheet()->window()->focusWidget() ? sheet()->window()->focusWidget() : sheet(),
                    Qt::Key_Escape);
    const auto chosen = test::finish(shown);
    QVERIFY(chosen);
    QVERIFY(!*chosen);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800), QSize(380, 700)}) {
        auto window = test::overlayHostWindow(size);
        auto shown = chat::showForwardTargetSheet(window.get(), targets());
        QTRY_VERIFY(sheet());
        QVERIFY(!test::grabScreen(window.get(), "chat",
                                  test::screenName(QStringLiteral("forward_target_sheet"), look),
                                  size, look.dark)
                     .isEmpty());
        core::ModalRoute* route = nullptr;
        for (QWidget* w = sheet(); w && !route; w = w->parentWidget())
          route = qobject_cast<core::ModalRoute*>(w);
        QVERIFY(route);
        route->dismiss();
        QVERIFY(test::finish(shown));
      }
    }
  }
};

YORB_TEST(ForwardTargetSheetTest)
#include "ForwardTargetSheetTest.moc"
