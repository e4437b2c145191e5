#pragma once

// ThemePreferenceService: the theme mode of this computer and profile (light or dark), read from
// the preference store once at start-up and stored at every change.

#include "core/prefs/Preferences.h"
#include "core/theme/ThemePalette.h"

#include <QObject>
#include <QProperty>

#include <memory>

namespace yorb::core {

inline constexpr const char* kAppThemeModeKey = "app_theme_mode";

class ThemePreferenceService : public QObject {
  Q_OBJECT
public:
  explicit ThemePreferenceService(QObject* parent = nullptr) : QObject(parent) {}

  // Dark only for the stored text "dark"; light for anything else and without a store.
  void init();

  theme::Brightness themeMode() const { return themeMode_.value(); }
  QBindable<theme::Brightness> bindableThemeMode() { return &themeMode_; }

  // The appearance switch: stores "dark" or "light" when the mode changed.
  void setDarkMode(bool dark);

  static std::shared_ptr<Preferences> openPreferences();

private:
  QProperty<theme::Brightness> themeMode_{theme::Brightness::light};
};

} // namespace yorb::core
