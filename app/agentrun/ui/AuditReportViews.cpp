/*
 * Provides the widgets the audit report is put together from: a wrapping layout, tinted boxes,
 * chips, tap areas and buttons, and on top of them the header, the statistics grid, the capture
 * notice and the quality section. Data flows one way: the report sections take their values in the
 * constructor and build their children once, so new data means a new section. The hand-painted
 * widgets read the theme in each paint, while the icon colours handed over in constructors are
 * picked once, when the section is built. A hand-painted widget with a text computes its size hint
 * from the same paddings and font that its paint uses, so a change to one of the two has to be
 * made in the other.
 */
#include "agentrun/ui/AuditReportViews.h"

#include "core/i18n/Translations.h"
#include "core/toast/SnackbarSink.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LabelTextColour.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/ThemeScope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::agentrun {

namespace {

constexpr int kSnackMs = 4000;

QLabel* styledLabel(const QString& text, const theme::TextStyle& style, QWidget* parent) {
  auto* label = core::plainLabel(text, parent);
  core::applyTextStyle(label, style);
  return label;
}

// The width a one-line text of `font` takes.
int textWidth(const QFont& font, const QString& text) {
  return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

// A code point the theme has no icon for gives the info icon, so callers need no branch for a
// missing one.
theme::AppIcon auditIcon(char32_t codePoint) {
  return theme::iconForCodePoint(codePoint).value_or(theme::AppIcon::info);
}

// Error and primary return from the switch; tertiary leaves it and takes the fixed colour below,
// which is chosen by the brightness of the theme.
QColor auditToneColor(const QWidget* widget, AuditStatusTone tone) {
  const theme::Theme& t = core::themeOf(widget);
  switch (tone) {
  case AuditStatusTone::error:
    return t.colors.error;
  case AuditStatusTone::primary:
    return t.colors.primary;
  case AuditStatusTone::tertiary:
    break;
  }
  // The theme has no tertiary role: an amber that reads on both backgrounds.
  return t.isDark() ? QColor(0xE8, 0xA3, 0x3D) : QColor(0xB2, 0x6A, 0x00);
}

// ---- AuditWrapLayout

AuditWrapLayout::AuditWrapLayout(int spacing, int runSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), runSpacing_(runSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass, so they are deleted here. The widgets inside belong to
// their parent widget and are not deleted with the items.
AuditWrapLayout::~AuditWrapLayout() {
  while (QLayoutItem* item = takeAt(0))
    delete item;
}

void AuditWrapLayout::addItem(QLayoutItem* item) {
  items_ << item;
}

// Hands the item over to the caller. The null for an index out of range is also what ends the loop
// in the destructor.
QLayoutItem* AuditWrapLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// The preferred size puts all items on one line: widths 40 and 60 with a spacing of 8 ask for 108.
// The run spacing plays no part, as there is just one line.
QSize AuditWrapLayout::sizeHint() const {
  int width = 0, height = 0;
  for (QLayoutItem* item : items_) {
    // The item of a hidden widget counts as empty: it gets neither width nor a gap. The same skip
    // stands in minimumSize and place, and the three have to agree.
    if (item->isEmpty()) continue;
    width += (width > 0 ? spacing_ : 0) + item->sizeHint().width();
    height = qMax(height, item->sizeHint().height());
  }
  return {width, height};
}

// The largest single item decides, since in the narrowest case each item stands on a line of its
// own.
QSize AuditWrapLayout::minimumSize() const {
  QSize out;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) out = out.expandedTo(item->minimumSize());
  return out;
}

// A dry run of place, so the height promised to the parent comes from the same line breaking as
// the final geometry.
int AuditWrapLayout::heightForWidth(int width) const {
  return place(QRect(0, 0, width, 0), false);
}

void AuditWrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

// Breaks the items into lines, then positions them if `apply` is set, and returns the height used
// in both cases. With a width of 100, spacing 8 and run spacing 6, three items 40, 50 and 30 wide
// and 20 high give a first line of 40 + 8 + 50 = 98; the third would need 136 and starts a second
// line, so the height is 20 + 6 + 20 = 46.
int AuditWrapLayout::place(const QRect& rect, bool apply) const {
  // Lines of items first, so a right-aligned line can be moved as a whole.
  struct Line {
    QList<QLayoutItem*> items;
    int width = 0;
    int height = 0;
  };
  QList<Line> lines(1);
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // An item wider than the rectangle is cut to its width and so ends up alone on a line. The
    // lower bound of 1 keeps the width positive when the rectangle has none yet.
    const int w = qMin(hint.width(), qMax(rect.width(), 1));
    Line& line = lines.last();
    // The first item of a line is taken without a check, so an item as wide as the rectangle
    // leaves no empty line before it.
    if (!line.items.isEmpty() && line.width + spacing_ + w > rect.width()) lines << Line{};
    // Fetched again because the append above may have moved the list's storage, after which `line`
    // must not be used.
    Line& target = lines.last();
    target.width += (target.items.isEmpty() ? 0 : spacing_) + w;
    target.height = qMax(target.height, hint.height());
    target.items << item;
  }
  int y = rect.y();
  for (const Line& line : lines) {
    // The list starts with one empty line, which stays empty when no item is shown.
    if (line.items.isEmpty()) continue;
    int x = rightAligned_ ? rect.right() + 1 - line.width : rect.x();
    for (QLayoutItem* item : line.items) {
      const QSize hint = item->sizeHint();
      // The same limit as in the first pass: with another width here the items would no longer add
      // up to line.width, and a right-aligned line would miss the edge.
      const int w = qMin(hint.width(), qMax(rect.width(), 1));
      if (apply)
        item->setGeometry(QRect(x, y + (line.height - hint.height()) / 2, w, hint.height()));
      x += w + spacing_;
    }
    y += line.height + runSpacing_;
  }
  // Each line added a run spacing, the last one too, so one is taken off again. Without lines this
  // would be negative, and 0 is returned.
  return qMax(0, y - rect.y() - runSpacing_);
}

// ---- AuditTintBox

AuditTintBox::AuditTintBox(Tint tint, qreal fill, qreal border, qreal radius, QWidget* parent)
    : QWidget(parent), tint_(tint), fill_(fill), border_(border), radius_(radius) {}

// What the two opacities mean depends on the tint. `fill_` counts for the primary tint only;
// `border_` is the border's opacity for primary and inverse, but for neutral it merely switches on
// a border in the full outline colour. At 0 no tint has a border.
void AuditTintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  QColor base = t.colors.primary;
  QColor fill;
  if (tint_ == Tint::neutral) {
    base = t.colors.outlineVariant;
    fill = t.colors.surface;
  } else if (tint_ == Tint::inverse) {
    // Light in the dark theme and dark in the light one, so the box stands out from the page in
    // both.
    fill = t.isDark() ? QColor(0xE6, 0xE6, 0xEA) : QColor(0x2B, 0x2D, 0x33);
  } else {
    fill = theme::withOpacity(base, fill_);
  }
  // Half a pixel inwards, so that a pen 1 wide, which is centred on the path, covers whole pixels
  // and is not clipped at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setBrush(fill);
  p.setPen(border_ > 0 ? QPen(tint_ == Tint::neutral ? base : theme::withOpacity(base, border_), 1)
                       : QPen(Qt::NoPen));
  p.drawRoundedRect(box, radius_, radius_);
}

// ---- Chips

AuditChip::AuditChip(const QString& text, std::optional<char32_t> icon, QWidget* parent)
    : QWidget(parent), text_(text) {
  if (icon) icon_ = auditIcon(*icon);
  setToolTip(text);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// With an icon, a text 50 wide asks for 8 + 18 + 50 + 2 + 8 = 86. The paint then has 86 - 26 - 8 =
// 52 for the text; the 2 to spare keep a chip at its preferred width from being cut with an
// ellipsis.
QSize AuditChip::sizeHint() const {
  const QFont font = theme::fontFor(core::themeOf(this).text.labelMedium);
  const int icon = icon_ ? 14 + 4 : 0;
  return {8 + icon + textWidth(font, text_) + 2 + 8, QFontMetrics(font).height() + 8};
}

// Lets a layout squeeze the chip far below its text. The paint then shortens the text, and the
// tooltip still holds all of it.
QSize AuditChip::minimumSizeHint() const {
  return {40, sizeHint().height()};
}

void AuditChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const QColor c = t.colors.primary;
  p.setBrush(theme::withOpacity(c, 0.08));
  p.setPen(QPen(theme::withOpacity(c, 0.18), 1));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  int x = 8;
  if (icon_) {
    core::paintIcon(p, QRectF(x, (height() - 14) / 2.0, 14, 14), *icon_, 14, c);
    // The icon's 14 and the gap of 4 that sizeHint adds for it.
    x += 18;
  }
  const QFont font = theme::fontFor(t.text.labelMedium);
  p.setFont(font);
  p.setPen(c);
  const QRect room(x, 0, width() - x - 8, height());
  p.drawText(room, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(text_, Qt::ElideRight, room.width()));
}

AuditStatusChip::AuditStatusChip(const json::Json& status, bool compact, QWidget* parent)
    : QWidget(parent), look_(auditStatusLook(status)), text_(i18n::tr(look_.labelKey)),
      compact_(compact) {
  // `text_` is made from `look_.labelKey`, so `look_` has to stay declared before it in the class:
  // members are initialised in the order of their declaration.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setToolTip(text_);
}

// A text 50 wide asks for 2 * 7 + 50 + 2 = 66 when compact and for 70 otherwise. The weight of 600
// has to match the one painted, or the text is measured too narrow.
QSize AuditStatusChip::sizeHint() const {
  const QFont font = theme::fontFor(core::themeOf(this).text.labelMedium.withWeight(600));
  const int px = compact_ ? 7 : 9, py = compact_ ? 3 : 5;
  return {2 * px + textWidth(font, text_) + 2, QFontMetrics(font).height() + 2 * py};
}

QSize AuditStatusChip::minimumSizeHint() const {
  return {24, sizeHint().height()};
}

void AuditStatusChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c = auditToneColor(this, look_.tone);
  p.setBrush(theme::withOpacity(c, 0.10));
  p.setPen(QPen(theme::withOpacity(c, 0.22), 1));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
  const QFont font = theme::fontFor(core::themeOf(this).text.labelMedium.withWeight(600));
  p.setFont(font);
  p.setPen(c);
  const int px = compact_ ? 7 : 9;
  const QRect room = rect().adjusted(px, 0, -px, 0);
  p.drawText(room, Qt::AlignCenter,
             QFontMetrics(font).elidedText(text_, Qt::ElideRight, room.width()));
}

AuditLegendDot::AuditLegendDot(const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
  setFixedSize(10, 10);
}

void AuditLegendDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawEllipse(QRectF(0, 0, 10, 10));
}

// ---- AuditTapArea

AuditTapArea::AuditTapArea(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void AuditTapArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Remembers that the press began here; a release without it is passed on and is no click.
  down_ = true;
  update();
}

void AuditTapArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !down_) return QWidget::mouseReleaseEvent(event);
  down_ = false;
  update();
  // Dragging out before letting go cancels the click. The signal comes last, when the pressed
  // state is already reset, so a slot sees the area released.
  if (rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void AuditTapArea::keyPressEvent(QKeyEvent* event) {
  // Both Enter keys and the space bar act like a tap, which the strong focus policy makes
  // reachable without a mouse.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Space) {
    Q_EMIT clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AuditTapArea::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void AuditTapArea::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// ---- AuditTextButton

AuditTextButton::AuditTextButton(std::optional<char32_t> icon, const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
  if (icon) icon_ = auditIcon(*icon);
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Swaps icon and text together, as for a toggle between expand and collapse. The new text can have
// another width, so the layout is told as well.
void AuditTextButton::setGlyph(char32_t icon, const QString& text) {
  icon_ = auditIcon(icon);
  setText(text);
  updateGeometry();
  update();
}

// Shows a ring in place of the icon and disables the button, so that it can't be clicked again
// meanwhile. Ending the busy state always enables it, whatever it was before.
void AuditTextButton::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  setEnabled(!busy);
  if (busy && !spinner_) {
    auto* ring = new core::CircularProgressIndicator(16, 2, this);
    // Just a first position: every paint moves the ring to where the icon would be.
    ring->move(10, (sizeHint().height() - 16) / 2);
    spinner_ = ring;
  }
  // The ring is made at the first busy state and kept after it, hidden. It also has to be shown
  // explicitly, since a child added to a visible parent stays hidden.
  if (spinner_) spinner_->setVisible(busy);
  update();
}

// The 18 for the icon and the gap of 6 are counted even without an icon, as the paint skips that
// room too. A text 60 wide asks for 10 + 18 + 6 + 60 + 12 = 106.
QSize AuditTextButton::sizeHint() const {
  const QFont font = theme::fontFor(core::themeOf(this).text.labelLarge.withWeight(600));
  return {10 + 18 + 6 + textWidth(font, text()) + 12, qMax(36, QFontMetrics(font).height() + 16)};
}

void AuditTextButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void AuditTextButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void AuditTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const bool on = isEnabled();
  QColor fg = on ? t.colors.primary : theme::withOpacity(t.colors.onSurface, 0.38);
  if (filled_) {
    p.setPen(Qt::NoPen);
    p.setBrush(on ? t.colors.primary : theme::withOpacity(t.colors.onSurface, 0.12));
    p.drawRoundedRect(QRectF(rect()), t.radii.button, t.radii.button);
    fg = on ? t.colors.onPrimary : theme::withOpacity(t.colors.onSurface, 0.38);
    if (on && (hovered_ || isDown())) {
      p.setBrush(theme::withOpacity(t.colors.onPrimary, isDown() ? 0.16 : 0.08));
      p.drawRoundedRect(QRectF(rect()), t.radii.button, t.radii.button);
    }
  } else if (on && (hovered_ || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.primary, isDown() ? 0.12 : 0.06));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  const QFont font = theme::fontFor(t.text.labelLarge.withWeight(600));
  const int textW = textWidth(font, text());
  const int contentW = 18 + 6 + textW;
  // A filled button centres its content, as it may be stretched; a plain one starts at the left
  // padding. Filled, 200 wide with a text of 60, the content is 84 wide and starts at 58, the text
  // at 82.
  int x = filled_ ? (width() - contentW) / 2 : 10;
  if (icon_ && !busy_) core::paintIcon(p, QRectF(x, (height() - 18) / 2.0, 18, 18), *icon_, 18, fg);
  // The ring is 16 wide in the icon's room of 18, so 1 more centres it.
  if (spinner_) spinner_->move(x + 1, (height() - 16) / 2);
  x += 24;
  p.setFont(font);
  p.setPen(fg);
  p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - x));
}

// ---- Texts and the error view

QLabel* auditSectionTitle(const QString& text, QWidget* parent) {
  return styledLabel(text, core::themeOf(parent).text.titleMedium.withWeight(700), parent);
}

QLabel* auditMutedLabel(const QString& text, QWidget* parent) {
  const theme::Theme& t = core::themeOf(parent);
  QLabel* label = styledLabel(text, t.text.bodySmall, parent);
  core::setLabelTextColour(label, t.palette.secondaryText);
  label->setWordWrap(true);
  return label;
}

AuditErrorView::AuditErrorView(const QString& message, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("audit-error-view"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->addStretch(1);
  QLabel* text = styledLabel(message, core::themeOf(this).text.bodyMedium, this);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  column->addSpacing(12);
  auto* button = new QPushButton(i18n::tr(u"common_retry"), this);
  button->setObjectName(QStringLiteral("audit-error-retry"));
  // The callback moves into the connection and lives as long as this view's button does. An empty
  // one makes the button do nothing.
  connect(button, &QPushButton::clicked, this, [retry = std::move(retry)] {
    if (retry) retry();
  });
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch(1);
  retry_ = button;
}

// ---- AuditReportHeader

AuditReportHeader::AuditReportHeader(const AuditReportHeaderData& data, QWidget* parent)
    : AuditTintBox(Tint::primary, 0.06, 0.18, 14, parent) {
  setObjectName(QStringLiteral("audit-report-header"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(6);

  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  auto* icon = new core::IconView(auditIcon(0xE556), 20, this);
  icon->setColor(t.colors.primary);
  first->addWidget(icon, 0, Qt::AlignTop);
  auto* label = new core::ElidedLabel(
      i18n::tr(u"chat_audit_detail_total_duration"),
      [](const theme::Theme& th) { return th.text.bodyMedium.withColor(th.palette.secondaryText); },
      this);
  first->addWidget(label, 1, Qt::AlignTop);
  auto* chipBox = new QWidget(this);
  auto* chips = new AuditWrapLayout(8, 6, chipBox);
  chips->setRightAligned(true);
  // The dash stands for a missing value, and such a value gets no chip, here and for the model
  // below.
  if (data.providerLabel != u"—") chips->addWidget(new AuditChip(data.providerLabel, {}, chipBox));
  const QString model = formatAuditValue(data.modelId);
  if (model != u"—") chips->addWidget(new AuditChip(model, 0xF497, chipBox));
  chipBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // With neither chip the box is hidden, which gives its share of the row, two parts of three,
  // back to the label.
  chipBox->setVisible(chips->count() > 0);
  first->addWidget(chipBox, 2);
  column->addLayout(first);

  QLabel* duration = styledLabel(formatAuditDuration(data.turnDurationMs),
                                 t.text.headlineMedium.withWeight(700), this);
  duration->setObjectName(QStringLiteral("audit-report-duration"));
  column->addWidget(duration);

  auto* third = new QHBoxLayout;
  third->setSpacing(4);
  footer_ = styledLabel(formatAuditClock(data.startedAt) + QStringLiteral("  ·  ") +
                            shortenAuditId(data.auditId),
                        t.text.bodySmall.withColor(t.palette.secondaryText), this);
  footer_->setObjectName(QStringLiteral("audit-report-footer"));
  third->addWidget(footer_);
  // The footer above shows only the shortened id. The full one is kept for copying, and without an
  // id there is no copy button and `auditId_` stays empty.
  if (const std::optional<QString> id = nonEmptyAuditText(data.auditId)) {
    auditId_ = *id;
    auto* copy =
        new core::IconButton(auditIcon(0xF66C), i18n::tr(u"chat_audit_id_copy_tooltip"), this);
    copy->setObjectName(QStringLiteral("audit-id-copy"));
    copy->setFixedSize(28, 28);
    copy->setIconColor(t.palette.secondaryText);
    connect(copy, &QAbstractButton::clicked, this, &AuditReportHeader::copyAuditId);
    copy_ = copy;
    third->addWidget(copy);
  }
  third->addStretch(1);
  column->addLayout(third);
}

QString AuditReportHeader::footerText() const {
  return footer_->text();
}

// Looked up among the children rather than kept in a list, so it is empty when neither the
// provider nor the model is known.
QList<AuditChip*> AuditReportHeader::chips() const {
  return findChildren<AuditChip*>();
}

void AuditReportHeader::copyAuditId() {
  if (auditId_.isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(auditId_);
  // The id is copied either way; only the confirmation depends on the header being shown.
  if (isVisible())
    core::requestSnackbar({QString(), i18n::tr(u"chat_audit_id_copied"), true, kSnackMs});
}

// ---- AuditStatisticsGrid

namespace {

class AuditStatCard : public AuditTintBox {
public:
  AuditStatCard(const AuditStatItem& item, QWidget* parent)
      : AuditTintBox(Tint::neutral, 0, 1, 12, parent) {
    // The label key makes the name, so a single card can be found as long as no two items share a
    // key.
    setObjectName(QStringLiteral("audit-stat-") + item.labelKey);
    const theme::Theme& t = core::themeOf(this);
    // The grid uses the same 104 as the least height of a row; the two have to change together.
    setMinimumHeight(104);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* icon = new core::IconView(auditIcon(auditStatIcon(item.labelKey)), 20, this);
    icon->setColor(t.colors.primary);
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = styledLabel(i18n::tr(item.labelKey),
                                t.text.bodySmall.withColor(t.palette.secondaryText), this);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    column->addLayout(row);
    // Takes up the spare height and pushes the value to the bottom, so the values of two cards in
    // a row line up even when just one label wraps.
    column->addStretch(1);
    value_ = styledLabel(formatAuditValue(item.value), t.text.titleLarge.withWeight(700), this);
    value_->setObjectName(QStringLiteral("audit-stat-value"));
    column->addWidget(value_);
  }

private:
  QLabel* value_;
};

} // namespace

AuditStatisticsGrid::AuditStatisticsGrid(const QList<AuditStatItem>& items, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("audit-statistics-grid"));
  for (const AuditStatItem& item : items)
    tiles_ << new AuditStatCard(item, this);
  // The cards are placed by hand, without a layout that could report a height. The policy makes
  // the surrounding layout ask heightForWidth instead.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Two columns with a gap of 10, each row as high as its higher card and at least 104. At a width
// of 400 a card is 195 wide, and five cards of the least height take three rows: 3 * 104 + 2 * 10
// = 332.
int AuditStatisticsGrid::heightForWidth(int width) const {
  const int tileW = qMax(1, (width - 10) / 2);
  int height = 0;
  for (int i = 0; i < tiles_.size(); i += 2) {
    int row = tiles_[i]->heightForWidth(tileW);
    // A negative answer means that the card's height does not depend on its width, so its
    // preferred height counts.
    if (row < 0) row = tiles_[i]->sizeHint().height();
    if (i + 1 < tiles_.size()) {
      int other = tiles_[i + 1]->heightForWidth(tileW);
      row = qMax(row, other < 0 ? tiles_[i + 1]->sizeHint().height() : other);
    }
    height += qMax(row, 104) + (i > 0 ? 10 : 0);
  }
  return height;
}

QSize AuditStatisticsGrid::sizeHint() const {
  // A nominal width; the real height follows from the width the parent gives.
  return {400, heightForWidth(400)};
}

void AuditStatisticsGrid::resizeEvent(QResizeEvent*) {
  place(width());
}

// Gives both cards of a row the same height. At a width of 400 the right one starts at 195 + 10 =
// 205; a last card without a partner keeps its half of the width.
void AuditStatisticsGrid::place(int width) {
  const int tileW = qMax(1, (width - 10) / 2);
  int y = 0;
  for (int i = 0; i < tiles_.size(); i += 2) {
    int row = qMax(104, tiles_[i]->heightForWidth(tileW));
    if (i + 1 < tiles_.size()) row = qMax(row, tiles_[i + 1]->heightForWidth(tileW));
    tiles_[i]->setGeometry(0, y, tileW, row);
    if (i + 1 < tiles_.size()) tiles_[i + 1]->setGeometry(tileW + 10, y, tileW, row);
    y += row + 10;
  }
}

// ---- Capture notice and quality

QWidget* auditCaptureNotice(QWidget* parent) {
  auto* box = new AuditTintBox(AuditTintBox::Tint::primary, 0.05, 0.15, 12, parent);
  box->setObjectName(QStringLiteral("audit-capture-notice"));
  const theme::Theme& t = core::themeOf(box);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  auto* icon = new core::IconView(auditIcon(0xE33D), 20, box);
  icon->setColor(t.colors.primary);
  row->addWidget(icon, 0, Qt::AlignTop);
  QLabel* text = styledLabel(i18n::tr(u"chat_audit_detail_capture_notice"), t.text.bodySmall, box);
  text->setWordWrap(true);
  row->addWidget(text, 1);
  return box;
}

AuditQualitySection::AuditQualitySection(const json::Json& quality, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("audit-quality-section"));
  const theme::Theme& t = core::themeOf(this);
  const json::Json map = auditMap(quality);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->addWidget(auditSectionTitle(i18n::tr(u"chat_audit_detail_quality_section"), this), 1);
  // The outcome of all rows is turned into a turn status, so the chip takes its text and colour
  // from the same rules as any other status chip.
  chip_ = new AuditStatusChip(json::Json(auditQualityAllComplete(map) ? "completed" : "partial"),
                              false, this);
  header->addWidget(chip_);
  column->addLayout(header);

  auto* box = new AuditTintBox(AuditTintBox::Tint::neutral, 0, 1, 12, this);
  auto* rows = new QVBoxLayout(box);
  rows->setContentsMargins(14, 4, 14, 4);
  rows->setSpacing(0);
  const auto& specs = auditQualityRows();
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const bool complete = isAuditQualityComplete(json::field(map, specs[i].qualityKey));
    auto* row = new QWidget(box);
    row->setObjectName(QStringLiteral("audit-quality-") + QLatin1String(specs[i].qualityKey));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(10);
    // One colour for the icon and the state text of a row, so the two always agree.
    const QColor tone = complete ? t.colors.primary : t.palette.secondaryText;
    auto* icon = new core::IconView(auditIcon(complete ? 0xE159 : 0xE33D), 18, row);
    icon->setColor(tone);
    line->addWidget(icon);
    QLabel* label =
        styledLabel(i18n::tr(QString::fromLatin1(specs[i].labelKey)), t.text.bodyMedium, row);
    label->setWordWrap(true);
    line->addWidget(label, 1);
    QLabel* state = styledLabel(i18n::tr(complete ? u"chat_audit_detail_quality_collected"
                                                  : u"chat_audit_detail_quality_disabled"),
                                t.text.bodySmall.withColor(tone), row);
    state->setObjectName(QStringLiteral("audit-quality-state"));
    line->addWidget(state);
    rows->addWidget(row);
    // A rule stands between rows but not after the last one: three rows get two.
    if (i + 1 < specs.size()) {
      auto* rule = new QFrame(box);
      rule->setFixedHeight(1);
      // A plain frame does not paint its palette's window colour by itself; without this the rule
      // would be an invisible gap 1 pixel high.
      rule->setAutoFillBackground(true);
      QPalette palette = rule->palette();
      palette.setColor(QPalette::Window, t.colors.outlineVariant);
      rule->setPalette(palette);
      rows->addWidget(rule);
    }
  }
  column->addWidget(box);
}

} // namespace yorb::agentrun
