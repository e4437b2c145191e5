#include "TestAwait.h"
#include "TestRegistry.h"
#include "UiWalker.h"
#include "WalkedApplication.h"

#include "auth/ui/LoginPage.h"
#include "core/i18n/Translations.h"
#include "core/routes/ui/RouterView.h"
#include "startup/ui/MainApp.h"
#include "store/LocalDb.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QtTest>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define YORB_WALK_DEATH_CALLBACK 1
#endif

#include <cstdio>

using namespace yorb;
using test::UiWalker;
using test::WalkedApplication;

namespace {

// The walk being run, for the last words of a process a sanitizer ends.
const UiWalker* g_walk = nullptr;

#ifdef YORB_WALK_DEATH_CALLBACK
void sayWhereTheWalkDied() {
  if (!g_walk) return;
  std::fprintf(stderr, "walk seed %llu died in step %d; replay: scripts/walk %llu %d\n",
               static_cast<unsigned long long>(g_walk->seed()), g_walk->step(),
               static_cast<unsigned long long>(g_walk->seed()), g_walk->step());
  std::fflush(stderr);
}
#endif

// The files a sanitizer that goes on after a finding (log_path in its options) wrote so far.
QStringList sanitizerReports() {
  QStringList found;
  for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    for (const QString& option : qEnvironmentVariable(variable).split(u':')) {
      if (!option.startsWith(QLatin1String("log_path="))) continue;
      const QFileInfo base(option.mid(9));
      const QDir dir = base.dir();
      for (const QFileInfo& file :
           dir.entryInfoList({base.fileName() + QStringLiteral(".*")}, QDir::Files))
        if (file.size() > 0) found << file.absoluteFilePath();
    }
  }
  return found;
}

// What ends the walk by design, or leaves the sandbox; and the object names in YORB_WALK_DENY
// (comma-separated, "name*" for a prefix), which keep a known fault out of a long walk that looks
// for others.
QStringList deniedNames() {
  QStringList names = {QStringLiteral("meLogout"), QStringLiteral("privacyDeleteAccount"),
                       QStringLiteral("deviceLogoutButton"), QStringLiteral("deviceRemoveButton")};
  names += qEnvironmentVariable("YORB_WALK_DENY").split(u',', Qt::SkipEmptyParts);
  return names;
}
QStringList deniedTexts() {
  return {i18n::tr(u"me_logout"), i18n::tr(u"account_delete_action"), i18n::tr(u"tray_quit")};
}

} // namespace

// Walks the application signed in to the demo account: each row a seed and a number of steps.
class UiWalkTest : public QObject {
  Q_OBJECT
public:
  UiWalkTest(std::uint64_t seed, int steps) : seed_(seed), steps_(steps) {}

private:
  std::uint64_t seed_;
  int steps_;
  QTemporaryDir home_;

  // Types the demo account into the login page as a user does; true when it did.
  static bool signIn(UiWalker& walk, WalkedApplication& app, int& signIns) {
    if (app.route() != QLatin1String("/login")) return false;
    QPointer<auth::LoginPage> page =
        qobject_cast<auth::LoginPage*>(app.mainApp()->routerView()->currentPage());
    if (!page || !page->isVisible()) return false;
    QPointer<QPushButton> button = page->findChild<QPushButton*>(QStringLiteral("loginButton"));
    if (!button || !button->isEnabled()) return true; // a sign-in is under way
    ++signIns;
    for (bool password : {false, true}) {
      if (!page) return true;
      walk.pressAt(password ? page->passwordField() : page->accountField(), {},
                   password ? QStringLiteral("the password field (sign-in)")
                            : QStringLiteral("the account field (sign-in)"));
      walk.pressKey(Qt::Key_A, QStringLiteral("Ctrl+A"), Qt::ControlModifier);
      walk.typeText(QString::fromLatin1(password ? WalkedApplication::kPassword
                                                 : WalkedApplication::kAccount));
    }
    if (button) walk.pressAt(button, {}, QStringLiteral("loginButton (sign-in)"));
    return true;
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(home_.isValid());
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      qputenv(variable, home_.filePath(QString::fromLatin1(variable)).toUtf8());
    QVERIFY(test::awaitTask(store::LocalDb::initDatabaseFactory()));
    // A menu or dialog the walk closes is no reason to end the application.
    QApplication::setQuitOnLastWindowClosed(false);
#ifdef YORB_WALK_DEATH_CALLBACK
    __sanitizer_set_death_callback(&sayWhereTheWalkDied);
#endif
  }
  void cleanupTestCase() {
    test::awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // The application lives through every step, no sanitizer reports anything, and a sign-out
  // that happens on the way is followed by a sign-in.
  void walkTheDemo() {
    WalkedApplication app;
    QString error;
    QVERIFY2(app.start(&error), qPrintable(error));
    QVERIFY(QTest::qWaitForWindowExposed(app.window()));
    QTRY_VERIFY_WITH_TIMEOUT(app.mainApp(), 30000);

    int signIns = 0;
    UiWalker::Options options;
    options.seed = seed_;
    options.steps = steps_;
    options.window = app.window();
    options.deniedNames = deniedNames();
    options.deniedTexts = deniedTexts();
    options.beforeStep = [&app, &signIns](UiWalker& walk) { return signIn(walk, app, signIns); };
    options.check = [&app, &signIns]() -> QString {
      if (const QStringList reports = sanitizerReports(); !reports.isEmpty())
        return QStringLiteral("a sanitizer reported: ") + reports.join(QStringLiteral(", "));
      if (!app.mainApp()) return QStringLiteral("the application is gone");
      if (!app.mainApp()->routerView()->currentPage())
        return QStringLiteral("the root router shows no page");
      if (signIns > 5) return QStringLiteral("signed out again after five sign-ins");
      // A control that hides the window leaves the application running: the user opens it again.
      if (!app.window()->isVisible()) app.window()->show();
      return {};
    };
    UiWalker walk(options);
    g_walk = &walk;
    QEventLoop loop;
    connect(&walk, &UiWalker::finished, &loop, &QEventLoop::quit);
    walk.start();
    loop.exec();
    g_walk = nullptr;
    QVERIFY2(!walk.running(), "the application quit during the walk");
    QVERIFY2(walk.failure().isEmpty(),
             qPrintable(
                 walk.failure() +
                 QStringLiteral("; replay: scripts/walk %1 %2").arg(walk.seed()).arg(walk.step())));
    QCOMPARE(walk.step(), steps_);
  }
};

// The short walks of the suite: fixed seeds, a few hundred steps between them.
class UiWalkSeed1Test : public UiWalkTest {
  Q_OBJECT
public:
  UiWalkSeed1Test() : UiWalkTest(1, 150) {}
};
class UiWalkSeed2Test : public UiWalkTest {
  Q_OBJECT
public:
  UiWalkSeed2Test() : UiWalkTest(2, 150) {}
};

// A walk of the seed and steps in YORB_WALK_SEED and YORB_WALK_STEPS (scripts/walk).
class UiWalkChosenTest : public UiWalkTest {
  Q_OBJECT
public:
  UiWalkChosenTest()
      : UiWalkTest(qEnvironmentVariable("YORB_WALK_SEED", QStringLiteral("1")).toULongLong(),
                   qEnvironmentVariable("YORB_WALK_STEPS", QStringLiteral("1000")).toInt()) {}
};

YORB_TEST(UiWalkSeed1Test)
YORB_TEST(UiWalkSeed2Test)
YORB_TEST_HELPER(UiWalkChosenTest)
#include "UiWalkTest.moc"
