#pragma once

#include <QString>

namespace yorb::core {

inline constexpr const char* kUiFontFamily = "YorbUiZh";
inline constexpr const char* kUiFontAsset = ":/assets/fonts/yorb_ui_zh_subset.ttf";

// Registers the user-interface font under the family "YorbUiZh", so that the first screens render
// with it. A missing or invalid asset is logged as non-fatal and gives false: the toolkit's
// default fonts are used then.
bool preloadUiFont(const QString& assetPath = QString::fromLatin1(kUiFontAsset));

} // namespace yorb::core
