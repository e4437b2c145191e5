#pragma once

// The operands of the process arguments: what the system hands the application to open (files
// and links), with the options of the toolkit and their values and every other option left out.

#include <QStringList>

namespace yorb::core {

QStringList launchOperands(const QStringList& arguments);

// The operands that are links: a URL with a scheme other than "file" and a host, in their order.
QStringList launchLinks(const QStringList& arguments);

} // namespace yorb::core
