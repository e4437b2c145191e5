#pragma once

#include <QStringList>

namespace yorb::core {

inline constexpr const char* kUiFontFamily = "YorbUiZh";
inline constexpr const char* kUiFontAsset = ":/assets/fonts/yorb_ui_zh_subset.ttf";
// The bold weight of the same cut: the screens' titles and labels are bold, and a bold drawn
// from the regular outlines is both wider and blurred.
inline constexpr const char* kUiFontBoldAsset = ":/assets/fonts/yorb_ui_zh_subset_bold.ttf";

// Registers the user-interface font under the family "YorbUiZh", so that the first screens render
// with it. A missing or invalid asset is logged as non-fatal and gives false: the toolkit's
// default fonts are used then (for that weight).
bool preloadUiFont(const QStringList& assetPaths = {QString::fromLatin1(kUiFontAsset),
                                                    QString::fromLatin1(kUiFontBoldAsset)});

} // namespace yorb::core
