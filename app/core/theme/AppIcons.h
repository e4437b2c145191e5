#pragma once

// The application's icons: glyphs of the Material Icons font that the application carries. Screens
// name an icon by its role; a code point that a screen was given for an icon is looked up in the
// same table, so every glyph the application draws comes from one place.

#include "core/enums/EnumText.h"

#include <QFont>
#include <QString>

#include <optional>

namespace yorb::theme {

YORB_ENUM(AppIcon, error, checkCircle, cloudOff, chevronRight, brokenImage, image, info, warning,
          close, edit, deleteForever, copy, share, camera, photoLibrary, person, group, search,
          moreHorizontal, expandMore, refresh, preview, code, save, moreVertical, arrowBack,
          computer, desktopWindows, openInNew, add, infoOutline, visibility, visibilityOff, check,
          arrowDropDown, qrCode, errorOutline, playArrow, videocam, description, openInFull,
          pushPin, supportAgent, call, starBorder, chatBubbleOutline, smartToy, smartToyOutline,
          personAdd, groupAdd, qrCodeScanner, send, addCircleOutline, folderOpen, graphicEq, reply,
          undo, radioButtonUnchecked, fileUpload, keyboardArrowDown, forward, category, folder,
          subdirectoryArrowRight, createNewFolder, zoomIn, zoomOut, download, fitScreen, mic,
          micOff, volumeUp, volumeOff, callEnd, logout, closeFullscreen, pause, hearing,
          recordVoiceOver, panTool, language, psychology, expandLess, build, taskAlt, warningAmber,
          timerOff, doNotDisturbOn, autorenew, block, stop, settings, memory, terminal, link,
          autoAwesome, directionsRun, shield, policy, dataUsage, locationOn, schedule, crop, brush,
          northEast, panoramaFishEye, cropSquare, textFields, lock, notifications, helpOutline,
          storage)

// Material Icons under a family name of its own, which no installed font carries.
inline constexpr const char* kIconFontAsset = ":/assets/fonts/yorb_icons.ttf";
inline constexpr const char* kIconFontFamily = "YorbIcons";

// The glyph of an icon in the icon font (one character).
QString iconGlyph(AppIcon icon);

// The icon that stands for a code point of the toolkit's standard icon font, as given for the
// screens (for example 0xF712 for the error toast); none for a code point not in the table.
std::optional<AppIcon> iconForCodePoint(char32_t codePoint);

// Registers the icon font from the application's resources once; false when it is missing.
bool loadIconFont();

// The icon font at a size in logical pixels.
QFont iconFont(qreal pixelSize);

} // namespace yorb::theme
