#pragma once

// Once installed, every change of the translation tables (a language switch while running) sets
// the application's layout direction to the language's (Arabic mirrors the whole interface) and
// sends QEvent::LanguageChange to every top-level widget at once; each widget hands it on to its
// children. A widget answers it by setting its texts again; the navigator rebuilds the pages of
// its routes that do not (see RouterView).

namespace yorb::core {

// Idempotent; lasts until removed (the application never removes it; tests do). Takes the current
// locale's direction at once.
void installLanguageChangePass();
void removeLanguageChangePass();
// Sets the current locale's direction, then sends the event now, to every top-level widget.
void sendLanguageChange();
// The application's layout direction made the current locale's (left to right without one).
void applyLocaleLayoutDirection();

} // namespace yorb::core
