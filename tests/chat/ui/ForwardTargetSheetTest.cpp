// The forward target sheet: one row per target, a click gives that target, Escape gives none; it
// never grows wider than 420. Grabbed light and dark, English and Chinese, wide and compact.
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "chat/ui/ForwardTargetSheet.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QLabel>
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
    list << target;
  }
  return list;
}

std::unique_ptr<QWidget> host(QSize size) {
  auto w = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(w.get());
  layout->addWidget(new QLabel(QStringLiteral("Chat")));
  layout->addStretch(1);
  w->resize(size);
  w->show();
  core::OverlayHost::install(w.get());
  return w;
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
  void aClickedRowIsTheResult() {
    auto window = host(QSize(1280, 800));
    auto shown = chat::showForwardTargetSheet(window.get(), targets());
    QTRY_VERIFY(sheet());
    QVERIFY(sheet()->width() <= chat::kForwardTargetSheetMaxWidth);
    auto* row = sheet()->findChild<core::ActionRow*>(QStringLiteral("forwardTarget_s_bob"));
    QVERIFY(row);
    // A target without a title shows its id.
    auto* untitled = sheet()->findChild<core::ActionRow*>(QStringLiteral("forwardTarget_s_long"));
    QVERIFY(untitled);
    QCOMPARE(untitled->text(), QStringLiteral("s_long"));
    row->click();
    const auto chosen = test::finish(shown);
    QVERIFY(chosen && *chosen);
    QCOMPARE((*chosen)->sessionId, QStringLiteral("s_bob"));
  }

  void escapeGivesNone() {
    auto window = host(QSize(1280, 800));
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
      for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
        auto window = host(size);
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
