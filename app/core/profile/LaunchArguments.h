#pragma once

// The operands of the process arguments: what the system hands the application to open (files
// and links), with the options of the toolkit and their values and every other option left out.

#include <QDir>
#include <QStringList>

namespace yorb::core {

QStringList launchOperands(const QStringList& arguments);

// The operands that are links: a URL with a scheme other than "file" and a host, in their order.
QStringList launchLinks(const QStringList& arguments);

// The operands that name a local file that exists (a path, relative to `workingFolder`, or a
// "file:" URL), as absolute paths in their order: what another process can open.
QStringList launchFiles(const QStringList& arguments,
                        const QString& workingFolder = QDir::currentPath());

} // namespace yorb::core
