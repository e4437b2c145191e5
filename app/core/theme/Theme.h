#pragma once

// The application's theme: the one source of colours, fonts, radii and spacings. Pages and painted
// widgets read it (through themeOf() in core/ui), nothing else hard-codes a colour; the stock
// widgets get it through the generated style sheet (AppStyleSheet.h).

#include "core/theme/TextStyles.h"
#include "core/theme/ThemePalette.h"

#include <QMargins>
#include <QObject>

namespace yorb::theme {

struct Radii {
  qreal card = 12;
  qreal button = 12;
  qreal input = 12;
  qreal dialog = 10;
  qreal sheet = 16;
  qreal toast = 12;
  qreal banner = 10;
  qreal handle = 2;
};

// The spacing scale, logical pixels.
struct Spacing {
  int xxs = 2;
  int xs = 4;
  int s = 8;
  int m = 12;
  int l = 16;
  int xl = 20;
  int xxl = 24;
  int xxxl = 32;
};

struct InputBorder {
  qreal width = 0; // 0: no border
  QColor color;
};

struct InputTheme {
  bool filled = true;
  QColor fill;
  QMargins contentPadding{12, 10, 12, 10};
  qreal radius = 12;
  InputBorder enabled;
  InputBorder focused;
  InputBorder error;
  InputBorder focusedError;
  TextStyle hint;
  TextStyle label;
};

struct DialogMetrics {
  qreal radius = 10;
  int insetHorizontal = 12;
  int insetVertical = 24;
  int maxWidth = 760;
  QMargins contentPadding{24, 20, 24, 8};
  int actionsSpacing = 8;
  TextStyle title;
};

struct ComponentMetrics {
  int toolbarHeight = 44;
  int buttonMinHeight = 40;
  int navLabelSize = 11;
  int navSelectedWeight = 600;
  int railMinWidth = 128;
  qreal dividerThickness = 0.5;
  int selectionAlpha = 0x66;
  int compactButtonMinWidth = 64;
  int compactButtonMinHeight = 48;
};

class Theme {
public:
  static const Theme& light();
  static const Theme& dark();
  static const Theme& of(Brightness brightness);

  // The theme every dialog is built in: derived from this one (see dialogTextTheme and the
  // dialog's outlined text fields).
  Theme dialogTheme() const;

  Brightness brightness() const { return palette.brightness; }
  bool isDark() const { return palette.brightness == Brightness::dark; }
  QFont font(const TextStyle& style) const { return fontFor(style); }
  QColor selection() const;

  ThemePalette palette;
  ColorScheme colors;
  TextTheme text;
  Radii radii;
  Spacing spacing;
  InputTheme input;
  DialogMetrics dialog;
  ComponentMetrics metrics;
  bool isDialog = false;

private:
  static Theme build(const ThemePalette& palette);
};

// The theme the application shows now. The appearance preference sets the brightness; everything
// that paints listens to changed().
class ThemeState : public QObject {
  Q_OBJECT
public:
  static ThemeState& instance();

  Brightness brightness() const { return brightness_; }
  const Theme& current() const { return Theme::of(brightness_); }
  void setBrightness(Brightness brightness);

Q_SIGNALS:
  void changed();

private:
  ThemeState() = default;
  Brightness brightness_ = Brightness::light;
};

} // namespace yorb::theme
