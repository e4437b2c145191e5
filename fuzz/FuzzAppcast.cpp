// The update feed: any bytes read as an appcast either fail cleanly or give items that each carry
// a version, and the version order stays a consistent order over what the feed holds.
#include "FuzzSupport.h"

#include "core/appcast/AppcastReader.h"

#include <QByteArray>

namespace yorb::fuzz {

void appcast(const std::uint8_t* data, std::size_t size) {
  const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
  const core::Outcome<QList<core::AppcastItem>> read = core::readAppcast(xml);
  if (!read.ok()) {
    YORB_FUZZ_CHECK(!read.error().message.isEmpty(), "a refused feed says why");
    return;
  }
  const QList<core::AppcastItem>& items = read.value();
  for (const core::AppcastItem& item : items) {
    YORB_FUZZ_CHECK(!item.displayVersion().isEmpty(), "every item has a version");
    const QString v = item.displayVersion();
    YORB_FUZZ_CHECK(core::compareVersions(v, v) == 0, "a version equals itself", v);
  }
  for (qsizetype i = 0; i + 1 < items.size() && i < 64; ++i) {
    const QString a = items[i].displayVersion();
    const QString b = items[i + 1].displayVersion();
    YORB_FUZZ_CHECK(core::compareVersions(a, b) == -core::compareVersions(b, a),
                    "the version order is antisymmetric", a + u'|' + b);
  }
  const qsizetype newest =
      core::newestReleaseIndex(items, QStringLiteral("1.0.0"), QStringLiteral("1"));
  YORB_FUZZ_CHECK(newest < items.size(), "the newest release is one of the items");
  if (newest >= 0)
    YORB_FUZZ_CHECK(
        core::isNewerRelease(items[newest], QStringLiteral("1.0.0"), QStringLiteral("1")),
        "the newest release is newer than the running one");
}

} // namespace yorb::fuzz
