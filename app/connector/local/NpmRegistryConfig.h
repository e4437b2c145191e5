#pragma once

// Where the user's npm installs from, read from its configuration without running npm.

#include <QProcessEnvironment>
#include <QString>

namespace yorb::connector {

// `url` with one "/" at its end.
QString npmRegistryWithSlash(QString url);

// The registry base URL (ending in "/") that npm would use, as far as its configuration says it
// outside npm's own defaults: the `npm_config_registry` variable (either case), else the
// `registry` of the user's npmrc (`npm_config_userconfig`, else "$HOME/.npmrc"), else the build's
// default (YORB_NPM_REGISTRY_URL). Empty when none of them names an http(s) URL.
QString configuredNpmRegistry(const QProcessEnvironment& environment);

// The folder where `npm install -g` puts programs when the user's configuration moved npm's
// global prefix: "<prefix>/bin" of the `npm_config_prefix` variable (either case), else of the
// `prefix` of the user's npmrc ("~/" is the home folder). Empty when neither names an absolute
// folder (npm's own default prefix is then on PATH, as its installation put it there).
QString configuredNpmGlobalBin(const QProcessEnvironment& environment);

} // namespace yorb::connector
