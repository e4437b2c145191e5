#pragma once

// The six tabs of the home shell, their routes, labels and icons, and the mapping from a route
// name to its tab. A tab's index is its position here.

#include "core/enums/EnumText.h"

#include <QString>

#include <optional>

namespace yorb::core {

YORB_ENUM(HomeTab, conversations, agents, eggsPond, contacts, settings, system)

inline constexpr int kHomeTabCount = 6;

QString homeTabRoute(HomeTab tab);
QString homeTabLabelKey(HomeTab tab);
// The icon's resource path (":/assets/icons/…").
QString homeTabIconAsset(HomeTab tab);

// The tab of an index; any index outside 0..5 gives conversations.
HomeTab homeTabFromIndex(int index);

// The tab whose route equals the name's path exactly (query and fragment dropped), or none.
std::optional<HomeTab> homeTabForRoute(const QString& name);
bool isHomeTabRoute(const QString& name);

} // namespace yorb::core
