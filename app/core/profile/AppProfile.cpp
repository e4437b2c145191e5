/*
 * Finds the raw profile text in the arguments or the environment, normalises and checks it, and
 * keeps the accepted name in one process-wide object that current() reads and setCurrent() writes.
 */
#include "core/profile/AppProfile.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"

namespace yorb::core {

namespace {
AppProfile& currentProfile() {
  static AppProfile profile;
  return profile;
}
} // namespace

const AppProfile& AppProfile::current() {
  return currentProfile();
}

void AppProfile::setCurrent(const QString& name) {
  currentProfile().name = name;
}

std::optional<QString> isValidProfileName(QStringView text) {
  // The rule runs on the trimmed, lower-cased text, so " Work " passes and gives "work", while "my
  // profile" fails on its inner space.
  static const text::EcmaRegex rule(u"^[a-z0-9_-]{1,32}$");
  const QString normalised = text::trimmed(text).toLower();
  if (!rule.test(normalised)) return std::nullopt;
  return normalised;
}

std::optional<QString> readProfileArgument(const QStringList& arguments) {
  const QLatin1String prefix(kProfileArgumentPrefix);
  for (const QString& argument : arguments) {
    // An argument wins even when it is empty: "--profile=" with YORB_PROFILE=work gives an empty
    // text, which selectAppProfile turns into "default".
    if (argument.startsWith(prefix)) return argument.mid(prefix.size());
  }
  if (!qEnvironmentVariableIsSet(kProfileEnvironmentVariable)) return std::nullopt;
  return qEnvironmentVariable(kProfileEnvironmentVariable);
}

bool selectAppProfile(const std::optional<QString>& raw) {
  if (!raw || text::isBlank(*raw)) {
    AppProfile::setCurrent(QString::fromLatin1(kDefaultProfileName));
    return true;
  }
  const std::optional<QString> name = isValidProfileName(*raw);
  if (!name) return false;
  AppProfile::setCurrent(*name);
  return true;
}

QString invalidProfileMessage(const QString& raw) {
  return QStringLiteral("Invalid --profile / YORB_PROFILE value: \"") + raw +
         QStringLiteral("\" (expected [a-z0-9_-]{1,32})\n");
}

} // namespace yorb::core
