/*
 * Maps a home tab to its route, label key and icon, and an index or a route name back to its tab.
 * The route switch serves both directions, as homeTabForRoute searches its results, so a changed
 * path is followed by the lookup too.
 */
#include "core/routes/HomeTab.h"

#include "core/i18n/Translations.h"
#include "core/routes/RootRouteNavigator.h"

namespace yorb::core {

QString homeTabRoute(HomeTab tab) {
  switch (tab) {
  case HomeTab::conversations:
    return QStringLiteral("/home");
  case HomeTab::agents:
    return QStringLiteral("/home/agents");
  case HomeTab::eggsPond:
    return QStringLiteral("/home/eggs-pond");
  case HomeTab::contacts:
    return QStringLiteral("/home/contacts");
  case HomeTab::settings:
    return QStringLiteral("/home/settings");
  case HomeTab::system:
    return QStringLiteral("/home/system");
  }
  // Reached only by a value that is none of the enumerators, which is treated as conversations.
  return QStringLiteral("/home");
}

QString homeTabLabelKey(HomeTab tab) {
  switch (tab) {
  case HomeTab::conversations:
    return YORB_TR_KEY("nav_messages");
  case HomeTab::agents:
    return YORB_TR_KEY("nav_ai");
  case HomeTab::eggsPond:
    return YORB_TR_KEY("nav_pond");
  case HomeTab::contacts:
    return YORB_TR_KEY("nav_contacts");
  case HomeTab::settings:
    return YORB_TR_KEY("nav_settings");
  case HomeTab::system:
    return YORB_TR_KEY("nav_system");
  }
  return YORB_TR_KEY("nav_messages");
}

QString homeTabIconAsset(HomeTab tab) {
  switch (tab) {
  case HomeTab::conversations:
    return QStringLiteral(":/assets/icons/nav_messages.svg");
  case HomeTab::agents:
    return QStringLiteral(":/assets/icons/nav_ai.svg");
  case HomeTab::eggsPond:
    return QStringLiteral(":/assets/icons/nav_pond.svg");
  case HomeTab::contacts:
    return QStringLiteral(":/assets/icons/nav_contacts.svg");
  case HomeTab::settings:
    return QStringLiteral(":/assets/icons/nav_me.svg");
  case HomeTab::system:
    return QStringLiteral(":/assets/icons/nav_system.svg");
  }
  return QString();
}

// The range is checked before the cast: 5 gives system, while -1 and 6 both give conversations.
HomeTab homeTabFromIndex(int index) {
  return index >= 0 && index < kHomeTabCount ? HomeTab(index) : HomeTab::conversations;
}

std::optional<HomeTab> homeTabForRoute(const QString& name) {
  const QString path = RootRouteNavigator::routePath(name);
  // Whole paths are compared, not prefixes: "/home/agents?x=1" gives agents, but "/home/agents/7"
  // gives no tab, and "/home" does not catch the longer routes that start with it.
  for (HomeTab tab : enumValues<HomeTab>())
    if (homeTabRoute(tab) == path) return tab;
  return std::nullopt;
}

bool isHomeTabRoute(const QString& name) {
  return homeTabForRoute(name).has_value();
}

} // namespace yorb::core
