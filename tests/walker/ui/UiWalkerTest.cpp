/*
 * Lets the walker loose on a small window and judges it by what its presses did. A walk builds a
 * fresh window, blocks in a local event loop until finished() arrives, then copies the counters
 * and the log into a plain struct, because the window is gone once the walk returns. The tests
 * only compare those copies: the replay test compares logs, the other sums counters over several
 * seeds.
 */
#include "UiWalker.h"
#include "TestRegistry.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using yorb::test::UiWalker;

namespace {

// A small window with what the walk meets in the application: plain buttons, fields, a menu and
// a file chooser that run their own event loops, and two controls the walk must never press.
struct Playground {
  QWidget window;
  // Both fields start without a parent. The layout hands them to window in the constructor, and
  // window deletes them with its other children.
  QLineEdit* line = new QLineEdit;
  QTextEdit* text = new QTextEdit;
  int plainPresses = 0;
  int deniedPresses = 0;
  int menuEntries = 0;
  int fileChoosers = 0;

  Playground() {
    auto* layout = new QVBoxLayout(&window);
    for (const char* name : {"one", "two", "three"}) {
      auto* button = new QPushButton(QString::fromLatin1(name));
      button->setObjectName(QString::fromLatin1(name));
      QObject::connect(button, &QPushButton::clicked, [this] { ++plainPresses; });
      layout->addWidget(button);
    }
    auto* logout = new QPushButton(QStringLiteral("Log out"));
    auto* danger = new QPushButton(QStringLiteral("Harmless looking"));
    danger->setObjectName(QStringLiteral("dangerZone"));
    // Each deny list gets its own control: logout has no object name and can be refused only by
    // its text, while danger has a harmless text and can be refused only by its name.
    for (QPushButton* button : {logout, danger}) {
      QObject::connect(button, &QPushButton::clicked, [this] { ++deniedPresses; });
      layout->addWidget(button);
    }
    auto* menuButton = new QPushButton(QStringLiteral("More"));
    QObject::connect(menuButton, &QPushButton::clicked, [this, menuButton] {
      // The menu lives on the stack, and exec() returns only after it has closed, so its entries
      // are pressed from timers that fire inside this call.
      QMenu menu(menuButton);
      for (const char* entry : {"alpha", "beta"})
        menu.addAction(QString::fromLatin1(entry), [this] { ++menuEntries; });
      menu.addAction(QStringLiteral("Log out"), [this] { ++deniedPresses; });
      menu.exec(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    auto* fileButton = new QPushButton(QStringLiteral("Attach"));
    QObject::connect(fileButton, &QPushButton::clicked, [this, fileButton] {
      // Counted before the call, which blocks until the chooser closes. The chosen path is
      // dropped, so this counts openings.
      ++fileChoosers;
      QFileDialog::getOpenFileName(fileButton);
    });
    layout->addWidget(menuButton);
    layout->addWidget(fileButton);
    layout->addWidget(line);
    layout->addWidget(text);
    window.resize(400, 600);
    window.show();
  }
};

struct Walked {
  QStringList log;
  int steps = 0;
  int plainPresses = 0;
  int deniedPresses = 0;
  int menuEntries = 0;
  int fileChoosers = 0;
  bool typed = false;
};

Walked walk(std::uint64_t seed, int steps) {
  Playground playground;
  // A window that never gets exposed yields a result with zero steps and an empty log.
  if (!QTest::qWaitForWindowExposed(&playground.window)) return {};
  UiWalker::Options options;
  options.seed = seed;
  options.steps = steps;
  options.window = &playground.window;
  options.deniedNames = {QStringLiteral("dangerZone")};
  options.deniedTexts = {QStringLiteral("log out")};
  options.print = [](const QString&) {};
  // Declared after playground, so it is destroyed first, while the window it was given still
  // exists.
  UiWalker walker(options);
  QEventLoop loop;
  QObject::connect(&walker, &UiWalker::finished, &loop, &QEventLoop::quit);
  walker.start();
  loop.exec();
  Walked result;
  result.log = walker.log();
  result.steps = walker.step();
  result.plainPresses = playground.plainPresses;
  result.deniedPresses = playground.deniedPresses;
  result.menuEntries = playground.menuEntries;
  result.fileChoosers = playground.fileChoosers;
  result.typed = !playground.line->text().isEmpty() || !playground.text->toPlainText().isEmpty();
  return result;
}

} // namespace

class UiWalkerTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A seed replays the same steps over the same window; another seed walks elsewhere.
  void aSeedReplaysItsSteps() {
    const Walked first = walk(5, 80);
    const Walked again = walk(5, 80);
    const Walked other = walk(6, 80);
    QCOMPARE(first.steps, 80);
    QCOMPARE(again.log, first.log);
    QVERIFY(other.log != first.log);
  }

  // The walk goes into menus and through file choosers that run their own event loops (closing
  // the choosers) and ends; it types into fields and never presses what the deny list names.
  void theWalkPressesEverythingButTheDenied() {
    Walked total;
    for (std::uint64_t seed : {1, 2, 3}) {
      const Walked w = walk(seed, 150);
      // The counters are summed because one seed may miss the menu or the chooser, but the step
      // count must hold for each walk by itself.
      QCOMPARE(w.steps, 150);
      total.plainPresses += w.plainPresses;
      total.deniedPresses += w.deniedPresses;
      total.menuEntries += w.menuEntries;
      total.fileChoosers += w.fileChoosers;
      total.typed = total.typed || w.typed;
    }
    QVERIFY(total.plainPresses > 0);
    QVERIFY(total.menuEntries > 0);
    QVERIFY(total.fileChoosers > 0);
    QVERIFY(total.typed);
    QCOMPARE(total.deniedPresses, 0);
  }
};

YORB_TEST(UiWalkerTest)
#include "UiWalkerTest.moc"
