#include "TestRegistry.h"

#include "core/startup/FontConfigWarmup.h"

#include <fontconfig/fontconfig.h>

#include <QtTest/QtTest>

using namespace yorb::core;

class FontConfigWarmupTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Waited for once, twice or not at all (left to the end of the program's scope), the warm-up
  // ends cleanly and leaves the process's configuration read, with the installed fonts in it.
  void endsCleanlyAndLeavesTheConfigurationRead() {
    {
      FontConfigWarmup fonts;
      fonts.wait();
      fonts.wait();
    }
    { FontConfigWarmup unwaited; }
    FcConfig* config = FcConfigGetCurrent();
    QVERIFY(config);
    FcFontSet* system = FcConfigGetFonts(config, FcSetSystem);
    QVERIFY(system && system->nfont > 0);
  }
};

YORB_TEST(FontConfigWarmupTest)
#include "FontConfigWarmupTest.moc"
