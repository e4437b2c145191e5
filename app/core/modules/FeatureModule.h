#pragma once

// Libraries that only some features need live in modules of their own, loaded the first time the
// feature is used, so that a start maps none of them. A module exports one C entry point, found by
// name; its name carries a number that changes with the faces behind it, so a module of another
// build is refused instead of misread.

#include <QString>
#include <QStringList>

namespace yorb::core {

// Where the module file `fileName` may lie, in the order tried: beside the program, beside the
// library or program this code was linked into, and `buildPath` (the build's own module, which
// test programs living apart from the program's folder use) when it is not empty.
QStringList featureModuleCandidates(const QString& fileName, const QString& buildPath = {});

// Loads the first of `candidates` that exists and loads, and gives its `entry` symbol; the module
// stays loaded for the rest of the process, as the objects it makes live in it. Null with `error`
// set (naming the module as `what`, e.g. "the media module") when no candidate exists, none
// loads, or the loaded one lacks the entry point.
void* loadFeatureModuleEntry(const QStringList& candidates, const char* entry, const QString& what,
                             QString* error);

} // namespace yorb::core
