/*
 * Builds the modal form in which a widget site is created or edited and hands back the input as a
 * plain value. showWidgetSiteEditor passes two builders to the dialog, one for the scrolling form
 * and one for the buttons, and both share a guarded pointer to the form. The save button asks the
 * form for a result and closes the dialog only when there is one. Text, position and the switch
 * stay in their widgets until then, while the chosen colour and the welcome texts live in members
 * that clicks and a callback update. Colours are compared as text, so they must keep the
 * normalized "#rrggbb" form throughout.
 */
#include "settings/ui/WidgetSiteEditorDialog.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/CustomToast.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconView.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/ui/ToastOverlay.h"
#include "settings/ui/MultiLocaleTextEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <memory>

namespace yorb::settings {

namespace {

// Diameter of the disc, which sits inside a 40 x 40 swatch. The halo of a selected swatch reaches
// 34 / 2 + 2 = 19 from the centre, just within the 20 there is; a larger disc needs a larger
// sizeHint or the halo is cut off.
constexpr int kSwatchDisc = 34;
constexpr int kSwatchGap = 10;

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new core::ThemedLabel(
      text,
      [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
      parent);
  label->setContentsMargins(0, 4, 0, 0);
  return label;
}

// Children laid out left to right in rows that wrap, kSwatchGap apart both ways.
class WrapRow : public QWidget {
public:
  using QWidget::QWidget;
  // Makes the parent layout ask heightForWidth, so the row gets taller when a narrow dialog forces
  // it to wrap.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  // The height hinted is the one for a width of 34 * 9 = 306, not for the hinted width of 136. Six
  // swatches fit there (6 * 40 + 5 * 10 = 290), so eight take two rows: 40 + 10 + 40 = 90.
  QSize sizeHint() const override { return {kSwatchDisc * 4, heightForWidth(kSwatchDisc * 9)}; }
  QSize minimumSizeHint() const override { return {40, 40}; }

protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
  // Walks the children in creation order and returns the height they need, 0 when none is shown.
  // With `move` false it only measures; sharing one walk keeps heightForWidth and resizeEvent in
  // agreement.
  int place(int width, bool move) const {
    int x = 0, y = 0, rowHeight = 0;
    for (QObject* object : children()) {
      auto* child = qobject_cast<QWidget*>(object);
      // isHidden rather than isVisible: heights are asked for before the dialog is on screen, when
      // no child is visible yet.
      if (!child || child->isHidden()) continue;
      const QSize size = child->sizeHint();
      // x already includes the gap after the previous child. At width 100 the second swatch starts
      // at 50 and ends at 90, the third would end at 140 and so starts a new row at y = 50. The x
      // > 0 test keeps a child wider than the row from leaving an empty row above itself.
      if (x > 0 && x + size.width() > width) {
        x = 0;
        y += rowHeight + kSwatchGap;
        rowHeight = 0;
      }
      if (move) child->setGeometry(QRect(QPoint(x, y), size));
      x += size.width() + kSwatchGap;
      rowHeight = qMax(rowHeight, size.height());
    }
    return y + rowHeight;
  }
};

} // namespace

// Entries must be lower-case "#rrggbb", because swatchColors looks up the current colour by exact
// text; otherwise a stored preset would show up twice. The static list keeps the returned
// reference valid.
const QStringList& widgetSiteThemeColorPresets() {
  static const QStringList presets{QStringLiteral("#0f766e"), QStringLiteral("#2563eb"),
                                   QStringLiteral("#4f46e5"), QStringLiteral("#7c3aed"),
                                   QStringLiteral("#e11d48"), QStringLiteral("#ea580c"),
                                   QStringLiteral("#16a34a"), QStringLiteral("#475569")};
  return presets;
}

std::optional<QString> normalizeHexColor(const QString& text) {
  QString digits = text::trimmed(text);
  // Removes one "#" at most, so "##abc" is left with four characters and is refused by the length
  // test, as is empty text.
  if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
  if (digits.size() != 3 && digits.size() != 6) return std::nullopt;
  for (const QChar c : digits) {
    const char16_t u = c.unicode();
    // Plain ASCII ranges, since QChar::isDigit would also let through the digits of other scripts.
    const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    if (!hex) return std::nullopt;
  }
  digits = digits.toLower();
  if (digits.size() == 3) {
    QString six;
    // The short form doubles each digit: "#1aF" has become "1af" here and ends as "#11aaff".
    for (const QChar c : digits)
      six.append(c).append(c);
    digits = six;
  }
  return QStringLiteral("#") + digits;
}

WidgetSiteColorSwatch::WidgetSiteColorSwatch(const QString& color, bool selected, QWidget* parent)
    : QAbstractButton(parent), color_(color), selected_(selected) {
  setObjectName(QStringLiteral("theme_color_") + color);
  setCursor(Qt::PointingHandCursor);
  setToolTip(color);
  // WrapRow places children by sizeHint, so the fixed size has to be the same one.
  setFixedSize(sizeHint());
}

// The early return means that a change of colour repaints just the swatch losing the mark and the
// one gaining it.
void WidgetSiteColorSwatch::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

// Paints from back to front: halo, disc, ring, check mark. An unselected swatch stops after the
// disc.
void WidgetSiteColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill(QStringLiteral("#") + color_.mid(1, 6));
  // Goes through QRectF because QRect::center() works in whole pixels and would give 19 instead of
  // 20 for a width of 40.
  const QPointF centre = QRectF(rect()).center();
  const qreal radius = kSwatchDisc / 2.0;
  p.setPen(Qt::NoPen);
  if (selected_) {
    QColor halo = fill;
    halo.setAlphaF(0.9);
    p.setBrush(halo);
    p.drawEllipse(centre, radius + 2, radius + 2);
  }
  p.setBrush(fill);
  p.drawEllipse(centre, radius, radius);
  if (!selected_) return;
  QPen ring(core::themeOf(this).colors.primary, 2.5);
  p.setPen(ring);
  p.setBrush(Qt::NoBrush);
  // A pen is centred on the outline it draws, so half its width of 2.5 is taken off: the ring runs
  // from 14.5 to 17 and ends flush with the disc's edge.
  p.drawEllipse(centre, radius - 1.25, radius - 1.25);
  const QIcon check = core::glyphIcon(theme::AppIcon::check, 18, Qt::white);
  check.paint(&p, QRect(int(centre.x()) - 9, int(centre.y()) - 9, 18, 18));
}

// Fills the fields from `site`, or from a default display config for a new one. themeColor_ and
// welcome_ are set first because the swatches and the welcome editor further down are built from
// them.
WidgetSiteEditorForm::WidgetSiteEditorForm(const std::optional<WidgetSite>& site, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("widgetSiteEditorForm"));
  const WidgetSiteDisplayConfig config = site ? site->displayConfig : WidgetSiteDisplayConfig();
  // A stored colour that cannot be read gives way to the default, which is then also what save
  // returns.
  themeColor_ =
      normalizeHexColor(config.themeColor).value_or(QString::fromLatin1(kWidgetSiteDefaultColor));
  welcome_ = config.welcome;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  column->addWidget(fieldLabel(i18n::tr(u"settings_widget_sites_name_label"), this));
  name_ = new QLineEdit(site ? site->siteName : QString(), this);
  name_->setObjectName(QStringLiteral("widgetSiteName"));
  column->addWidget(name_);

  column->addWidget(fieldLabel(i18n::tr(u"settings_widget_sites_origins_label"), this));
  origins_ = new QPlainTextEdit(this);
  origins_->setObjectName(QStringLiteral("widgetSiteOrigins"));
  origins_->setPlaceholderText(QStringLiteral("https://www.example.com"));
  // One origin per line; save splits on the same character.
  origins_->setPlainText(site ? site->allowedOrigins.join(QLatin1Char('\n')) : QString());
  const int line = origins_->fontMetrics().lineSpacing();
  // Room for two to four lines of text: with a line spacing of 16 the field is between 52 and 84
  // pixels high.
  origins_->setMinimumHeight(2 * line + 20);
  origins_->setMaximumHeight(4 * line + 20);
  // Without this, Tab would type a tab character and keep keyboard users in the field.
  origins_->setTabChangesFocus(true);
  column->addWidget(origins_);

  auto* appearance = new core::ThemedLabel(
      i18n::tr(u"settings_widget_sites_appearance"),
      [](const theme::Theme& t) { return t.text.titleSmall.withWeight(600); }, this);
  appearance->setContentsMargins(0, 12, 0, 0);
  column->addWidget(appearance);

  column->addWidget(fieldLabel(i18n::tr(u"settings_widget_sites_title_label"), this));
  title_ = new QLineEdit(config.title, this);
  title_->setObjectName(QStringLiteral("widgetSiteTitle"));
  // A hint only: text() does not return it, so a title left blank is saved as an empty string.
  title_->setPlaceholderText(QStringLiteral("Online Service"));
  column->addWidget(title_);

  column->addWidget(fieldLabel(i18n::tr(u"settings_widget_sites_theme_color_label"), this));
  swatches_ = new WrapRow(this);
  swatches_->setObjectName(QStringLiteral("widgetSiteSwatches"));
  column->addWidget(swatches_);
  rebuildSwatches();

  column->addWidget(fieldLabel(i18n::tr(u"settings_widget_sites_button_label"), this));
  buttonLabel_ = new QLineEdit(config.buttonLabel, this);
  buttonLabel_->setObjectName(QStringLiteral("widgetSiteButtonLabel"));
  buttonLabel_->setPlaceholderText(QStringLiteral("Chat"));
  column->addWidget(buttonLabel_);

  column->addWidget(fieldLabel(i18n::tr(u"settings_widget_sites_welcome_label"), this));
  LocaleTexts texts;
  // QMap yields its entries sorted by tag, so that is the order in which the editor receives them.
  for (auto it = welcome_.begin(); it != welcome_.end(); ++it)
    texts.append({it.key(), it.value()});
  welcomeEditor_ = new MultiLocaleTextEditor(
      texts,
      [this](LocaleTexts changed) {
        // The callback's list replaces the whole map; clearing first is what lets a removed locale
        // disappear. If a tag occurs twice, the later text wins.
        welcome_.clear();
        for (const auto& [tag, text] : changed)
          welcome_.insert(tag, text);
      },
      1, 3, this);
  welcomeEditor_->setObjectName(QStringLiteral("widgetSiteWelcome"));
  column->addWidget(welcomeEditor_);

  auto* positionRow = new QHBoxLayout;
  positionRow->addWidget(fieldLabel(i18n::tr(u"settings_widget_sites_position_label"), this), 1);
  position_ = new QComboBox(this);
  position_->setObjectName(QStringLiteral("widgetSitePosition"));
  position_->addItem(i18n::tr(u"settings_widget_sites_position_right"), QStringLiteral("right"));
  position_->addItem(i18n::tr(u"settings_widget_sites_position_left"), QStringLiteral("left"));
  // A stored position other than the two is kept as it is until the user picks one.
  const QString stored = config.position.isEmpty() ? QStringLiteral("right") : config.position;
  int index = position_->findData(stored);
  if (index < 0) {
    position_->addItem(stored, stored);
    index = position_->count() - 1;
  }
  position_->setCurrentIndex(index);
  positionRow->addWidget(position_);
  column->addLayout(positionRow);

  autoExpand_ =
      new core::SettingsSwitchTile(i18n::tr(u"settings_widget_sites_auto_expand_label"), {}, this);
  autoExpand_->setObjectName(QStringLiteral("widgetSiteAutoExpand"));
  autoExpand_->setOn(config.autoExpand);
  autoExpand_->setContentsMargins(-12, 0, -12, 0);
  column->addWidget(autoExpand_);
  column->addStretch(1);
}

// The presets, led by the current colour when it is not one of them: "#123456" gives nine entries,
// "#2563eb" the usual eight.
QStringList WidgetSiteEditorForm::swatchColors() const {
  QStringList colors = widgetSiteThemeColorPresets();
  if (!colors.contains(themeColor_)) colors.prepend(themeColor_);
  return colors;
}

// Expects a normalized colour; one that matches no swatch is still stored but leaves none marked.
// The row itself is not rebuilt, so a custom colour stays on offer after a preset is picked.
void WidgetSiteEditorForm::chooseColor(const QString& color) {
  themeColor_ = color;
  for (auto* swatch : swatches_->findChildren<WidgetSiteColorSwatch*>())
    swatch->setSelected(swatch->color() == themeColor_);
}

// Adds swatches without removing earlier ones, so it is called once, on the empty row. They need
// no layout: being children of swatches_ is enough for WrapRow to place them.
void WidgetSiteEditorForm::rebuildSwatches() {
  for (const QString& color : swatchColors()) {
    auto* swatch = new WidgetSiteColorSwatch(color, color == themeColor_, swatches_);
    connect(swatch, &QAbstractButton::clicked, this, [this, color] { chooseColor(color); });
  }
}

std::optional<WidgetSiteEditorResult> WidgetSiteEditorForm::save() const {
  WidgetSiteEditorResult result;
  result.siteName = text::trimmed(name_->text());
  // Blank lines are dropped and the rest trimmed, with order and duplicates kept: "a", "", " b "
  // becomes "a", "b".
  for (const QString& piece : origins_->toPlainText().split(QLatin1Char('\n'))) {
    const QString origin = text::trimmed(piece);
    if (!origin.isEmpty()) result.allowedOrigins.append(origin);
  }
  if (result.siteName.isEmpty() || result.allowedOrigins.isEmpty()) {
    core::showToast(i18n::tr(u"settings_widget_sites_validate"));
    return std::nullopt;
  }
  // Starts from a default config, not from the site being edited, so a field added to
  // WidgetSiteDisplayConfig has to be filled in here too or an edit would reset it.
  WidgetSiteDisplayConfig& config = result.displayConfig;
  config.themeColor = themeColor_;
  config.buttonLabel = text::trimmed(buttonLabel_->text());
  config.welcome = welcome_;
  // Reads the item's data, as its visible text is translated.
  const QString position = position_->currentData().toString();
  config.position = position.isEmpty() ? QStringLiteral("right") : position;
  config.autoExpand = autoExpand_->isOn();
  config.title = text::trimmed(title_->text());
  return result;
}

core::Task<std::optional<WidgetSiteEditorResult>>
showWidgetSiteEditor(const QWidget* context, std::optional<WidgetSite> site, QString saveLabel) {
  // A cell shared by both builders, filled when the form is created. The QPointer inside turns
  // null once the form is destroyed.
  auto form = std::make_shared<QPointer<WidgetSiteEditorForm>>();
  core::DialogContentBuilder content = [site, form](core::DialogContext& ctx) -> QWidget* {
    auto* scroll = core::makeVerticalScrollArea();
    scroll->setObjectName(QStringLiteral("widgetSiteEditorScroll"));
    auto* body = new WidgetSiteEditorForm(site);
    scroll->setWidget(body);
    // Three quarters of the window's height but at least 200: a window 800 high gives 600, one 240
    // high gives 200 instead of 180.
    scroll->setFixedHeight(qMax(200, ctx.windowSize().height() * 3 / 4));
    *form = body;
    return scroll;
  };
  core::DialogActionsBuilder actions = [form, saveLabel](core::DialogContext& ctx) {
    const bool compact = ctx.isCompact();
    QPushButton* cancel =
        core::makeDialogButton(i18n::tr(u"settings_widget_sites_cancel"), compact);
    cancel->setObjectName(QStringLiteral("widgetSiteEditorCancel"));
    core::ModalRoute* route = ctx.route();
    QObject::connect(cancel, &QPushButton::clicked, cancel, [route] { route->dismiss(); });
    QPushButton* save = core::makeDialogButton(saveLabel, compact);
    save->setObjectName(QStringLiteral("widgetSiteEditorSave"));
    // The cell is read at the click, not while the button is built, so it does not matter which
    // builder runs first.
    QObject::connect(save, &QPushButton::clicked, save, [route, form] {
      if (!*form) return;
      // Without a result the dialog stays open with the input intact. The value popped has the
      // type showAppDialog is instantiated with below; the two must change together.
      if (std::optional<WidgetSiteEditorResult> result = (*form)->save())
        route->pop(std::any(*result));
    });
    return QList<QPushButton*>{cancel, save};
  };
  const QString title = site ? i18n::tr(u"settings_widget_sites_edit_title")
                             : i18n::tr(u"settings_widget_sites_create_title");
  core::Task<std::optional<WidgetSiteEditorResult>> shown =
      core::showAppDialog<WidgetSiteEditorResult>(std::move(actions), std::move(content), context,
                                                  title, core::AppDialogSize::standard);
  co_return co_await shown;
}

} // namespace yorb::settings
