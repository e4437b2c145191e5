#pragma once

// Once installed, every change of the translation tables (a language switch while running) sends
// QEvent::LanguageChange to every top-level widget at once; each widget hands it on to its
// children. A widget answers it by setting its texts again; the navigator rebuilds the pages of
// its routes that do not (see RouterView).

namespace yorb::core {

// Idempotent; lasts until removed (the application never removes it; tests do).
void installLanguageChangePass();
void removeLanguageChangePass();
// Sends the event now, to every top-level widget.
void sendLanguageChange();

} // namespace yorb::core
