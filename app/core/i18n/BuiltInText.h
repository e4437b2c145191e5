#pragma once

#include <QString>
#include <QStringView>

namespace yorb::i18n {

// For the few texts that must read well when no translation table is there to ask: the screen
// shown when start-up failed (the tables are installed only after it succeeded) and the fallbacks
// of a missing key. The Chinese text for a Chinese locale, else the English one; the locale is the
// application's once it is set, else the system's.
QString builtInText(QStringView chinese, QStringView english);

} // namespace yorb::i18n
