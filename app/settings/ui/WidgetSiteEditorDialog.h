#pragma once

// WidgetSiteEditorDialog: creates or edits a widget site's name, allowed origins and look. It
// sends nothing itself: it resolves to what the user saved, after checking that a name and at
// least one origin remain once blanks are dropped.

#include "core/async/Task.h"
#include "settings/WidgetSite.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QComboBox;

namespace yorb::core {
class SettingsSwitchTile;
}

namespace yorb::settings {

class MultiLocaleTextEditor;

struct WidgetSiteEditorResult {
  QString siteName;
  QStringList allowedOrigins;
  WidgetSiteDisplayConfig displayConfig;
};

// The launcher colours the editor offers, in order.
const QStringList& widgetSiteThemeColorPresets();
inline constexpr const char* kWidgetSiteDefaultColor = "#0f766e";

// "#" and six lower-case hexadecimal digits for "#abc", "abc", "#aabbcc" or "AABBCC" (trimmed);
// none for anything else.
std::optional<QString> normalizeHexColor(const QString& text);

// One colour choice: a 34 x 34 disc; the chosen one has a ring in the primary colour, a halo of
// its own colour and a check mark.
class WidgetSiteColorSwatch : public QAbstractButton {
  Q_OBJECT
public:
  WidgetSiteColorSwatch(const QString& color, bool selected, QWidget* parent = nullptr);
  QString color() const { return color_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  QSize sizeHint() const override { return {40, 40}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString color_;
  bool selected_;
};

// The dialog's form; public for the dialog's tests.
class WidgetSiteEditorForm : public QWidget {
  Q_OBJECT
public:
  explicit WidgetSiteEditorForm(const std::optional<WidgetSite>& site, QWidget* parent = nullptr);

  // The result, or none (with the validation toast shown) when the input is incomplete.
  std::optional<WidgetSiteEditorResult> save() const;

  QString themeColor() const { return themeColor_; }
  QStringList swatchColors() const;
  void chooseColor(const QString& color);
  QLineEdit* nameField() const { return name_; }
  QPlainTextEdit* originsField() const { return origins_; }
  QLineEdit* titleField() const { return title_; }
  QLineEdit* buttonLabelField() const { return buttonLabel_; }
  MultiLocaleTextEditor* welcomeEditor() const { return welcomeEditor_; }
  QComboBox* positionBox() const { return position_; }
  core::SettingsSwitchTile* autoExpandRow() const { return autoExpand_; }

private:
  void rebuildSwatches();

  QLineEdit* name_;
  QPlainTextEdit* origins_;
  QLineEdit* title_;
  QLineEdit* buttonLabel_;
  QWidget* swatches_;
  MultiLocaleTextEditor* welcomeEditor_;
  QComboBox* position_;
  core::SettingsSwitchTile* autoExpand_;
  QString themeColor_;
  QMap<QString, QString> welcome_;
};

// Opens the editor for `site` (none: a new site) with `saveLabel` on its save button.
core::Task<std::optional<WidgetSiteEditorResult>>
showWidgetSiteEditor(const QWidget* context, std::optional<WidgetSite> site, QString saveLabel);

} // namespace yorb::settings
