#pragma once

// The language sheet: a bottom sheet of at most 70 % of the window's height with a drag handle
// and the application's eleven languages, each its own name over its English name, a check mark
// in the primary colour on the ones matching the locale the sheet opened with. Tapping one closes
// the sheet first; the caller switches the language after that.

#include "core/async/Task.h"
#include "core/i18n/AppLocale.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace yorb::core {

inline constexpr qreal kLanguageSheetMaxHeightFraction = 0.7;

// The sheet's list: one row per language ("languageRow_" + locale code), `onRow` with its locale.
QWidget* buildLanguageSheetList(const std::optional<i18n::AppLocale>& current,
                                std::function<void(i18n::AppLocale)> onRow);

// Opens the sheet over `page`'s window; the chosen locale once it has closed, none when it was
// dismissed.
Task<std::optional<i18n::AppLocale>> pickAppLanguage(const QWidget* page);

// The sheet of the language switch button: the choice goes to changeAppLocale, whose result is
// not shown. Completes when the sheet has closed and the switch has run.
Task<void> showLanguageSheet(const QWidget* page);

} // namespace yorb::core
