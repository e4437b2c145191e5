/*
 * Turns a Theme into the Qt style sheet and the QPalette that carry its colours and sizes.
 * appStyleSheet joins the rules from general to special, and that order matters: of two matching
 * rules with equal specificity, Qt takes the later one. Small helpers write lengths, borders,
 * paddings and colours as style sheet text, and inputRules is shared with dialogStyleSheet so that
 * fields follow the same pattern under another theme. Nothing is stored between calls, so a
 * changed theme needs the sheet and the palette built and set again.
 */
#include "core/theme/AppStyleSheet.h"

#include "core/theme/Theme.h"

namespace yorb::theme {

namespace {

// Four significant digits without trailing zeros: 12.0 gives "12px" and 1.5 gives "1.5px". Lengths
// must stay below 9999.5, where this format switches to an exponent.
QString px(qreal v) {
  return QString::number(v, 'g', 4) + QStringLiteral("px");
}

QString border(const InputBorder& b) {
  // A field without a border still gets an invisible one of 1px, so its text does not move when a
  // 1px border appears on focus or error.
  if (b.width <= 0) return QStringLiteral("1px solid transparent");
  return px(b.width) + QStringLiteral(" solid ") + cssColor(b.color);
}

// Style sheets go clockwise from the top, while QMargins starts at the left: QMargins(16, 8, 12,
// 10) becomes "8px 12px 10px 16px".
QString padding(const QMargins& m) {
  return QStringLiteral("%1 %2 %3 %4")
      .arg(px(m.top()), px(m.right()), px(m.bottom()), px(m.left()));
}

// The text-entry widgets of one input theme.
QString inputRules(const Theme& t, const QString& scope) {
  const InputTheme& in = t.input;
  // The scope stands before every selector, since each comma starts a new one that inherits
  // nothing from the last. It is empty for all widgets; a parent has to end in a space, so "QFrame
  // " gives "QFrame QLineEdit, QFrame QTextEdit" and so on.
  const QString fields = QStringLiteral("%1QLineEdit, %1QTextEdit, %1QPlainTextEdit").arg(scope);
  const QString focused =
      QStringLiteral("%1QLineEdit:focus, %1QTextEdit:focus, %1QPlainTextEdit:focus").arg(scope);
  const QString disabled =
      QStringLiteral("%1QLineEdit:disabled, %1QTextEdit:disabled, %1QPlainTextEdit:disabled")
          .arg(scope);
  // Matches a dynamic property of the line edit. Qt does not look at the property again by itself,
  // so after changing it the widget has to be polished anew for the border to follow.
  const QString invalid = QStringLiteral("%1QLineEdit[error=\"true\"]").arg(scope);
  const QString invalidFocused = QStringLiteral("%1QLineEdit[error=\"true\"]:focus").arg(scope);
  // The error rule and the focus rule are equally specific, so the error border, coming later,
  // also wins in a focused field; that is why the two together have a rule of their own. The first
  // arg() call fills %1 to %9 and the second %10 to %15, the lowest markers left. A scope
  // containing a percent sign and a digit would upset that count.
  return QStringLiteral("%1 { background: %2; color: %3; border: %4; border-radius: %5; "
                        "padding: %6; selection-background-color: %7; selection-color: %3; }\n"
                        "%8 { border: %9; }\n"
                        "%10 { border: %11; }\n"
                        "%12 { border: %13; }\n"
                        "%14 { color: %15; }\n")
             .arg(fields, in.filled ? cssColor(in.fill) : QStringLiteral("transparent"),
                  cssColor(t.palette.text), border(in.enabled), px(in.radius),
                  padding(in.contentPadding), cssColor(t.selection()), focused, border(in.focused))
             .arg(invalid, border(in.error), invalidFocused, border(in.focusedError), disabled,
                  cssColor(withOpacity(t.palette.text, 0.38))) +
         // A picker that stands in a row of fields looks like one of them.
         QStringLiteral("%1QComboBox { background: %2; color: %3; border: %4; border-radius: %5; "
                        "padding: 0px 8px 0px 12px; }\n"
                        "%1QComboBox:focus { border: %6; }\n"
                        "%1QComboBox:disabled { color: %7; }\n"
                        "%1QComboBox::drop-down { border: none; width: 24px; }\n")
             .arg(scope, in.filled ? cssColor(in.fill) : QStringLiteral("transparent"),
                  cssColor(t.palette.text), border(in.enabled), px(in.radius), border(in.focused),
                  cssColor(withOpacity(t.palette.text, 0.38)));
}

// The stock calendar and file dialog. Left to the rules above, the calendar's cells take the item
// views' transparent background over a dark frame, the file dialog's header the platform's and its
// buttons the look of a plain field button, so both get the surface they sit on, the theme's
// text, header and selection colours, and the dialog buttons of the application.
QString pickerRules(const Theme& t) {
  const ColorScheme& c = t.colors;
  const ThemePalette& p = t.palette;
  const QString surface = cssColor(c.surfaceContainer);
  const QString text = cssColor(p.text);
  const QString secondary = cssColor(p.secondaryText);
  // A tint of 8% lets the surface below show through, so one colour serves the calendar's buttons,
  // the file dialog's tool buttons and its plain dialog buttons.
  const QString hover = cssColor(withOpacity(c.primary, 0.08));
  const QString divider = cssColor(p.divider);
  const QString disabled = cssColor(withOpacity(p.text, 0.38));
  // These selectors name the enclosing picker, which makes them more specific than the plain rules
  // for buttons and item views, so they win by more than their position. The navigation bar is
  // addressed by the object name Qt gives it inside the calendar. A chosen day is filled with the
  // primary colour, not with the softer selection colour of other lists. The file dialog rules
  // take effect only where Qt draws the dialog itself, as a native dialog ignores style sheets.
  // Among the default button's rules the disabled one comes after hover, so it wins when both
  // apply.
  return QStringLiteral(
             "QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }\n"
             "QCalendarWidget QToolButton { background: transparent; color: %2; border: none; "
             "border-radius: 8px; padding: 4px 8px; font-weight: 600; }\n"
             "QCalendarWidget QToolButton:hover { background: %3; }\n"
             "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0px; }\n"
             "QCalendarWidget QSpinBox { background: %1; color: %2; border: 1px solid %4; "
             "border-radius: 6px; padding: 2px 4px; }\n"
             "QCalendarWidget QAbstractItemView:enabled { background: %1; color: %2; "
             "selection-background-color: %5; selection-color: %6; }\n"
             "QCalendarWidget QAbstractItemView:disabled { color: %7; }\n")
             .arg(surface, text, hover, divider, cssColor(c.primary), cssColor(c.onPrimary),
                  disabled) +
         QStringLiteral(
             "QFileDialog { background: %1; color: %2; }\n"
             "QFileDialog QLabel { color: %2; }\n"
             "QFileDialog QAbstractItemView { background: %1; color: %2; }\n"
             "QFileDialog QHeaderView { background: %1; }\n"
             "QFileDialog QHeaderView::section { background: %1; color: %3; border: none; "
             "border-bottom: 1px solid %4; padding: 4px 8px; }\n"
             "QFileDialog QToolButton { background: transparent; color: %2; border: none; "
             "border-radius: 6px; padding: 4px; }\n"
             "QFileDialog QToolButton:hover { background: %5; }\n"
             "QFileDialog QToolButton:checked { background: %6; }\n")
             .arg(surface, text, secondary, divider, hover, cssColor(t.selection())) +
         // Its buttons as the application's dialogs have them: the action filled in the primary
         // colour, the others plain text.
         QStringLiteral(
             "QFileDialog QDialogButtonBox QPushButton { background: transparent; color: %1; "
             "font-weight: 600; padding: 0px 12px; }\n"
             "QFileDialog QDialogButtonBox QPushButton:hover { background: %2; }\n"
             "QFileDialog QDialogButtonBox QPushButton:default { background: %3; color: %4; }\n"
             "QFileDialog QDialogButtonBox QPushButton:default:hover { background: %5; }\n"
             "QFileDialog QDialogButtonBox QPushButton:disabled { background: transparent; "
             "color: %6; }\n"
             "QFileDialog QDialogButtonBox QPushButton:default:disabled { background: %7; "
             "color: %6; }\n")
             .arg(text, hover, cssColor(c.primary), cssColor(c.onPrimary),
                  cssColor(c.primary.lighter(108)), disabled, cssColor(withOpacity(p.text, 0.12)));
}

// Controls inside messages: the header buttons of blocks (tables, formulas) with a round hover
// mark, and the expand link under a long message, which overrides the button rules before it.
QString messageRules(const Theme& t) {
  // The expand link's rule is as specific as QPushButton:hover and :pressed, so by coming after
  // them it keeps the link transparent in those states too. The minimum height of plain buttons
  // still applies, since it is not set again here. The hover mark is a middle grey at 40 of 255,
  // about 16%, which darkens a light background and lightens a dark one, so it needs no theme
  // colour.
  return QStringLiteral("QToolButton[blockDownload=\"true\"] { padding: 0; border: none; "
                        "border-radius: 12px; }\n"
                        "QToolButton[blockDownload=\"true\"]:hover { "
                        "background: rgba(127,127,127,40); }\n"
                        "QPushButton[messageExpand=\"true\"] { border: none; padding: 6px 0; "
                        "background: transparent; color: %1; }\n")
      .arg(t.colors.primary.name());
}

} // namespace

// Alpha comes first, as Qt reads eight-digit colours: red at alpha 128 is "#80ff0000". Web style
// sheets put alpha last, so these strings do not carry over to HTML meant for a browser.
QString cssColor(const QColor& color) {
  return color.name(QColor::HexArgb);
}

QString appStyleSheet(const Theme& t) {
  const ColorScheme& c = t.colors;
  const ThemePalette& p = t.palette;
  // The same primary tint at two strengths, so a press at 14% reads as a stronger hover at 8%.
  // Only the text buttons below use them; plain and filled buttons shift their own fill.
  const QString hover = cssColor(withOpacity(c.primary, 0.08));
  const QString pressed = cssColor(withOpacity(c.primary, 0.14));
  const QString disabledText = cssColor(withOpacity(p.text, 0.38));
  QString s;
  s += QStringLiteral("QMainWindow { background: %1; }\n").arg(cssColor(p.background));
  // Buttons.
  s += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3; "
                      "padding: 0px 16px; min-height: %4; }\n"
                      "QPushButton:hover { background: %5; }\n"
                      "QPushButton:pressed { background: %6; }\n"
                      "QPushButton:disabled { color: %7; background: %8; }\n")
           .arg(cssColor(p.inputFill), cssColor(c.primary), px(t.radii.button),
                px(t.metrics.buttonMinHeight), cssColor(p.divider),
                cssColor(withOpacity(p.divider, 0.8).darker(105)), disabledText,
                cssColor(withOpacity(p.inputFill, 0.6)));
  // The variant selector is as specific as QPushButton:hover and comes later, so it would hide the
  // plain hover and pressed colours; filled buttons therefore bring their own. Pressed follows
  // hover because a button held down with the mouse matches both, and the later rule wins.
  s += QStringLiteral("QPushButton[variant=\"filled\"] { background: %1; color: %2; }\n"
                      "QPushButton[variant=\"filled\"]:hover { background: %3; }\n"
                      "QPushButton[variant=\"filled\"]:pressed { background: %4; }\n"
                      // After the filled rules, which would otherwise win over it.
                      "QPushButton[variant=\"filled\"]:disabled { background: %5; color: %6; }\n")
           .arg(cssColor(c.primary), cssColor(c.onPrimary), cssColor(c.primary.lighter(108)),
                cssColor(c.primary.darker(110)), cssColor(withOpacity(p.text, 0.12)), disabledText);
  // The destructive rule changes only the text colour and follows the text variant, so a button
  // with both turns to the error colour. Once disabled it is grey again, as the variant's
  // :disabled selector is more specific. The compact rule replaces the minimum height of plain
  // buttons and adds a minimum width, but leaves the padding alone.
  s += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; "
                      "padding: 0px 12px; }\n"
                      "QPushButton[variant=\"text\"]:hover { background: %2; }\n"
                      "QPushButton[variant=\"text\"]:pressed { background: %3; }\n"
                      "QPushButton[variant=\"text\"]:disabled { color: %4; background: "
                      "transparent; }\n"
                      "QPushButton[destructive=\"true\"] { color: %5; }\n"
                      "QPushButton[compact=\"true\"] { min-width: %6; min-height: %7; }\n")
           .arg(cssColor(c.primary), hover, pressed, disabledText, cssColor(c.error),
                px(t.metrics.compactButtonMinWidth), px(t.metrics.compactButtonMinHeight));
  s += QStringLiteral("QPushButton:focus { outline: none; }\n");
  // The empty scope makes these the fields of the whole application.
  s += inputRules(t, QString());
  // Scroll bars: thin, rounded, no arrows.
  s += QStringLiteral(
           "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
           "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
           "QScrollBar::handle { background: %1; border-radius: 3px; }\n"
           "QScrollBar::handle:vertical { min-height: 32px; margin: 0px 2px; }\n"
           "QScrollBar::handle:horizontal { min-width: 32px; margin: 2px 0px; }\n"
           "QScrollBar::handle:hover { background: %2; }\n"
           "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
           .arg(cssColor(withOpacity(c.outline, 0.35)), cssColor(withOpacity(c.outline, 0.6)));
  // The two child steps reach the viewport and then the content widget, and no deeper, so the page
  // behind shows through while widgets inside the content keep their own backgrounds.
  s += QStringLiteral("QScrollArea { background: transparent; border: none; }\n"
                      "QScrollArea > QWidget > QWidget { background: transparent; }\n");
  // Menus and tool tips.
  s += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: "
                      "10px; padding: 6px; }\n"
                      "QMenu::item { padding: 8px 16px; border-radius: 8px; }\n"
                      "QMenu::item:selected { background: %4; }\n"
                      "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }\n")
           .arg(cssColor(c.surfaceContainer), cssColor(p.text), cssColor(p.divider),
                cssColor(p.inputFill));
  // Inverted on purpose of contrast: the text colour is the background and the background colour
  // the text, the same pair that appPalette gives the tool tip roles.
  s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 6px 8px; "
                      "border-radius: 6px; }\n")
           .arg(cssColor(p.text), cssColor(p.background));
  // Item views.
  s += QStringLiteral("QAbstractItemView { background: transparent; border: none; "
                      "selection-background-color: %1; selection-color: %2; outline: none; }\n")
           .arg(cssColor(t.selection()), cssColor(p.text));
  s += pickerRules(t);
  // Has to stay behind the button rules above, which its expand link overrides by position alone.
  s += messageRules(t);
  return s;
}

// Uses the same selectors as the application's sheet. Set on a dialog, they still win inside it,
// because Qt prefers a widget's own sheet to the application's whatever the specificity.
QString dialogStyleSheet(const Theme& dialogTheme) {
  return inputRules(dialogTheme, QString());
}

// Serves what is painted from palette roles and not from the sheet, such as placeholder text and
// links in rich text. The roles take the theme colours the sheet uses for the same parts, for
// example inputFill behind fields and buttons, so a colour changed in one place should be changed
// in the other.
QPalette appPalette(const Theme& t) {
  const ColorScheme& c = t.colors;
  const ThemePalette& p = t.palette;
  QPalette pal;
  pal.setColor(QPalette::Window, p.background);
  pal.setColor(QPalette::WindowText, p.text);
  pal.setColor(QPalette::Base, p.inputFill);
  pal.setColor(QPalette::AlternateBase, p.surface);
  pal.setColor(QPalette::Text, p.text);
  pal.setColor(QPalette::Button, p.inputFill);
  pal.setColor(QPalette::ButtonText, c.primary);
  pal.setColor(QPalette::BrightText, c.onPrimary);
  pal.setColor(QPalette::Highlight, t.selection());
  pal.setColor(QPalette::HighlightedText, p.text);
  pal.setColor(QPalette::PlaceholderText, p.secondaryText);
  pal.setColor(QPalette::ToolTipBase, p.text);
  pal.setColor(QPalette::ToolTipText, p.background);
  // Both link roles share the accent, so a visited link looks like a new one.
  pal.setColor(QPalette::Link, p.accent);
  pal.setColor(QPalette::LinkVisited, p.accent);
  // These five roles shade the frames and bevels a style draws, running from the lightest edge to
  // the shadow.
  pal.setColor(QPalette::Light, p.surface);
  pal.setColor(QPalette::Midlight, p.inputFill);
  pal.setColor(QPalette::Mid, p.divider);
  pal.setColor(QPalette::Dark, c.outline);
  pal.setColor(QPalette::Shadow, c.shadow);
  // setColor without a group writes the active, inactive and disabled groups alike, so this loop
  // has to come last; placed earlier, its values would be overwritten. Disabled button text is the
  // faded text colour, not a faded primary, as in the sheet.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    pal.setColor(QPalette::Disabled, role, withOpacity(p.text, 0.38));
  }
  return pal;
}

} // namespace yorb::theme
