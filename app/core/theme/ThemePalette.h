#pragma once

#include "core/enums/EnumText.h"

#include <QColor>

namespace yorb::theme {

YORB_ENUM(Brightness, light, dark)

// The ten colours both application themes are built from.
struct ThemePalette {
  Brightness brightness = Brightness::light;
  QColor surface; // app bar, navigation bar and rail, cards
  QColor accent;  // primary colour, cursor, selection, focused input border
  QColor divider;
  QColor inputFill;
  QColor text;          // app bar foreground, titles and body text
  QColor background;    // page background
  QColor secondaryText; // hints, small body text, labels
  QColor navSelected;
  QColor navUnselected;

  static ThemePalette light();
  static ThemePalette dark();
  static ThemePalette of(Brightness brightness);
};

// The full colour scheme of a theme: the palette's colours in their roles plus the derived ones
// (container, outline and error colours) that the palette leaves open.
struct ColorScheme {
  Brightness brightness = Brightness::light;
  QColor primary;
  QColor onPrimary;
  QColor primaryContainer;
  QColor onPrimaryContainer;
  QColor error;
  QColor onError;
  QColor surface;
  QColor onSurface;
  QColor onSurfaceVariant;
  QColor surfaceContainer; // raised surfaces over the page: dialogs, sheets, menus
  QColor outline;          // neutral borders
  QColor outlineVariant;   // quieter neutral lines
  QColor background;
  QColor shadow;
  QColor scrim; // barrier behind dialogs and sheets

  static ColorScheme from(const ThemePalette& palette);
};

// Fixed status colours that several views share.
namespace status {
inline const QColor kToastError = QColor(0xD6, 0x49, 0x49);
inline const QColor kToastSuccess = QColor(0x1F, 0x9D, 0x63);
inline const QColor kConnectionBanner = QColor(0x7A, 0x4A, 0x00);
inline const QColor kOnStatus = QColor(Qt::white);
} // namespace status

// The checkerboard behind transparent pictures: the base and the darker cells.
namespace checkerboard {
inline const QColor kBase = QColor(0x8A, 0x8A, 0x8A);
inline const QColor kCell = QColor(0x5E, 0x5E, 0x5E);
} // namespace checkerboard

// Letter avatars: the initial, and what a member's picture lies on (white at 90 %).
namespace avatar {
inline const QColor kLetter = QColor(Qt::white);
inline const QColor kImageBacking = QColor(255, 255, 255, 230);
} // namespace avatar

// `color` with its alpha scaled to `opacity` (0..1).
QColor withOpacity(QColor color, qreal opacity);

} // namespace yorb::theme
