/*
 * Gets the QR detector from a separately loaded feature module and falls back to one that finds
 * nothing, so standard() does not return null. The choice is made on the first call and shared for
 * the rest of the process, a failed load included.
 */
#include "core/qr/QrCodeDetector.h"

#include "core/log/Log.h"
#include "core/modules/FeatureModule.h"

namespace yorb::core {

namespace {

class NoQrCodeDetector final : public QrCodeDetector {
public:
  QStringList detect(const QImage&) const override { return {}; }
};

QStringList standardCandidates() {
#ifdef YORB_QR_MODULE_BUILD_PATH
  const QString built = QStringLiteral(YORB_QR_MODULE_BUILD_PATH);
#else
  const QString built;
#endif
  return featureModuleCandidates(QString::fromLatin1(kQrModuleFileName), built);
}

} // namespace

const QrCodeDetector* loadQrCodeDetector(const QStringList& candidates, QString* error) {
  const auto entry = reinterpret_cast<QrModuleEntry>(
      loadFeatureModuleEntry(candidates, kQrModuleEntry, QStringLiteral("the QR module"), error));
  const QrCodeDetector* detector = entry ? entry() : nullptr;
  // An entry that was found but returns null is a failure of its own, so its reason is written
  // here.
  if (entry && !detector && error) *error = QStringLiteral("the QR module gave no detector");
  return detector;
}

std::shared_ptr<const QrCodeDetector> QrCodeDetector::standard() {
  // Initialised once even if several threads make the first call together.
  static const std::shared_ptr<const QrCodeDetector> detector =
      []() -> std::shared_ptr<const QrCodeDetector> {
    QString failure;
    if (const QrCodeDetector* loaded = loadQrCodeDetector(standardCandidates(), &failure))
      // The module's own detector lives as long as the loaded module, which is never unloaded.
      return std::shared_ptr<const QrCodeDetector>(loaded, [](const QrCodeDetector*) {});
    writeLog(QStringLiteral("[QR] ") + failure);
    return std::make_shared<NoQrCodeDetector>();
  }();
  return detector;
}

} // namespace yorb::core
