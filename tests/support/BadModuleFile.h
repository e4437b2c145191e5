#pragma once

// The files a module loader must refuse, by kind: "missing" (a path with nothing there), "text" (a
// file that is not a shared object) and "qtcore" (a real library without the module's entry).

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <dlfcn.h>

namespace yorb::test {

// The path to hand the loader, inside `dir` under the module's own file name; empty when the file
// could not be made.
inline QString badModuleFile(const QString& kind, const QTemporaryDir& dir, const char* fileName) {
  const QString path = dir.filePath(QString::fromLatin1(fileName));
  if (kind == u"text") {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("not a shared object\n") < 0) return {};
  } else if (kind == u"qtcore") {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&qVersion), &info) || !info.dli_fname) return {};
    return QString::fromLocal8Bit(info.dli_fname);
  }
  return path;
}

} // namespace yorb::test
