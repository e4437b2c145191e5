#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::richtext {

// The text of the HTML5 named character reference `name` (written without "&" and ";"), or
// nothing when HTML defines no such name. Names are case-sensitive, as in HTML.
std::optional<QString> namedEntityText(QStringView name);

} // namespace yorb::richtext
