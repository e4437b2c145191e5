#pragma once

#include <QString>

namespace yorb::auth {

// An account name as log lines show it: "(empty)" for a blank one; an e-mail keeps the first and
// last letter of its local part and the whole domain ("a***e@x.com"); anything else keeps its
// first letter and, past two letters, its last one ("b***b"). Counted in UTF-16 code units.
QString maskAccountForLog(const QString& account);

} // namespace yorb::auth
