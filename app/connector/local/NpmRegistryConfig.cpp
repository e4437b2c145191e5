/*
 * Finds the npm registry and the global bin directory from the process environment and the user's
 * npmrc. For both, an environment variable wins over the file; the registry has a build-time value
 * as its last resort. Both functions return an empty string when nothing acceptable is found, so
 * callers must test for that.
 */
#include "connector/local/NpmRegistryConfig.h"

#include <QFile>
#include <QUrl>

#ifndef YORB_NPM_REGISTRY_URL
// A build that defines this macro itself supplies the last candidate in configuredNpmRegistry.
#define YORB_NPM_REGISTRY_URL ""
#endif

namespace yorb::connector {

namespace {

// Upper case first: npm reads either, and its own children see the lower-case form.
QString variable(const QProcessEnvironment& environment, const QString& lowerName) {
  // A variable that is set but empty counts as unset and lets the lower-case form decide.
  const QString upper = environment.value(lowerName.toUpper());
  return upper.isEmpty() ? environment.value(lowerName) : upper;
}

bool usable(const QString& text) {
  // A bare host name has no scheme and is refused, as is a URL without a host.
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") &&
         !url.host().isEmpty();
}

// The last `key = …` of an npmrc (an ini file; ";" and "#" start comments); for the registry,
// scoped registries ("@scope:registry") are not the package's.
QString valueInNpmrc(const QString& path, QStringView key) {
  QFile file(path);
  // A file that can't be opened gives the same empty result as one without the key.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QString found;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0 || line.left(equals).trimmed() != key) continue;
    QString value = line.mid(equals + 1).trimmed();
    // Strips one matching pair of quotes. The size test keeps a lone quote, which is both first
    // and last character, from passing as a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    found = value;
  }
  return found;
}

QString userNpmrc(const QProcessEnvironment& environment) {
  const QString userConfig = variable(environment, QStringLiteral("npm_config_userconfig"));
  // Without HOME there is no default path, and the empty result tells callers to skip the file.
  if (!userConfig.isEmpty() || environment.value(QStringLiteral("HOME")).isEmpty())
    return userConfig;
  return environment.value(QStringLiteral("HOME")) + QStringLiteral("/.npmrc");
}

} // namespace

QString npmRegistryWithSlash(QString url) {
  if (!url.endsWith(u'/')) url += u'/';
  return url;
}

QString configuredNpmRegistry(const QProcessEnvironment& environment) {
  const QString userConfig = userNpmrc(environment);
  const QString candidates[] = {
      variable(environment, QStringLiteral("npm_config_registry")),
      userConfig.isEmpty() ? QString() : valueInNpmrc(userConfig, u"registry"),
      QString::fromUtf8(YORB_NPM_REGISTRY_URL),
  };
  // An unusable candidate doesn't end the search; the next one is tried.
  for (const QString& candidate : candidates) {
    const QString trimmed = candidate.trimmed();
    if (usable(trimmed)) return npmRegistryWithSlash(trimmed);
  }
  return {};
}

QString configuredNpmGlobalBin(const QProcessEnvironment& environment) {
  QString prefix = variable(environment, QStringLiteral("npm_config_prefix")).trimmed();
  if (prefix.isEmpty()) {
    const QString userConfig = userNpmrc(environment);
    if (!userConfig.isEmpty()) prefix = valueInNpmrc(userConfig, u"prefix").trimmed();
  }
  // Expands a leading "~": with HOME "/home/u", "~/npm" becomes "/home/u/npm", as mid(1) keeps the
  // slash, and the result is "/home/u/npm/bin".
  if (prefix.startsWith(QStringLiteral("~/")) &&
      !environment.value(QStringLiteral("HOME")).isEmpty())
    prefix = environment.value(QStringLiteral("HOME")) + prefix.mid(1);
  // Only absolute paths pass, so a relative prefix or a "~/" that couldn't be expanded gives an
  // empty result.
  if (prefix.isEmpty() || !prefix.startsWith(u'/')) return {};
  return prefix + QStringLiteral("/bin");
}

} // namespace yorb::connector
