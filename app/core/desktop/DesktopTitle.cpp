/*
 * Builds the title from the given name, else from the profile name.
 */
#include "core/desktop/DesktopTitle.h"

#include "core/profile/AppProfile.h"
#include "core/text/TextTrim.h"

namespace yorb::core {

QString desktopTitleFor(const std::optional<QString>& name, const QString& profileName) {
  // A name that trims to empty counts as absent, so the profile decides.
  const QString trimmed = name ? text::trimmed(*name) : QString();
  if (!trimmed.isEmpty()) return QStringLiteral("Yorb · ") + trimmed;
  if (profileName == QLatin1String(kDefaultProfileName)) return QStringLiteral("Yorb");
  return QStringLiteral("Yorb · ") + profileName;
}

} // namespace yorb::core
