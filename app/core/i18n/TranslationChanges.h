#pragma once

#include <QBindable>

namespace yorb::i18n {

// Counts the translation tables set so far, so a text made before the tables were installed (the
// tray menu is built during start-up, before them) is made again when they are.
QBindable<quint64> bindableTranslationGeneration();

} // namespace yorb::i18n
