/*
 * Builds the rows and cards of a settings page. A card stacks row widgets in a layout and paints
 * one rounded surface behind them, with dividers placed from the rows' current geometry. A tile
 * turns mouse and key input into tapped while it is tappable, and the switch tile turns both
 * tapped and a click on its switch into a single toggled signal. Colours are read from the theme
 * at paint time, so the card and the switch only need a repaint when it changes.
 */
#include "core/ui/SettingsSection.h"

#include "core/theme/ThemePalette.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace yorb::core {

namespace {

constexpr int kRowPaddingH = 16;
constexpr int kRowPaddingV = 10;
constexpr int kRowMinHeight = 56;
constexpr int kIconSize = 24;
constexpr int kIconGap = 16;

// Space left at each side of a card; the layout margins and the painted shape both use it, so rows
// and surface stay aligned.
constexpr int kCardInset = 12;

} // namespace

QWidget* settingsSectionTitle(const QString& text, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(16, 8, 16, 8);
  // Created without a parent; addWidget below hands it to the box.
  auto* label = new ThemedLabel(text, [](const theme::Theme& t) {
    theme::TextStyle style = t.text.labelMedium;
    style.size = 12;
    style.weight = 600;
    style.letterSpacing = 0.5;
    style.color = t.palette.secondaryText;
    return style;
  });
  label->setObjectName(QStringLiteral("settingsSectionTitle"));
  layout->addWidget(label);
  return box;
}

SettingsCard::SettingsCard(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  rows_->setContentsMargins(kCardInset, 0, kCardInset, 0);
  rows_->setSpacing(0);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

void SettingsCard::addRow(QWidget* row) {
  rows_->addWidget(row);
}

void SettingsCard::paintEvent(QPaintEvent*) {
  const theme::Theme& t = themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(kCardInset, 0, -kCardInset, 0);
  QPainterPath shape;
  shape.addRoundedRect(card, t.radii.card, t.radii.card);
  p.fillPath(shape, t.palette.surface);
  QPen line(t.palette.divider);
  line.setWidthF(t.metrics.dividerThickness);
  p.setPen(line);
  // Stops before the last row, so three visible rows get two dividers. Hidden rows are skipped
  // because their geometry may be stale.
  for (int i = 0; i + 1 < rows_->count(); ++i) {
    const QWidget* row = rows_->itemAt(i)->widget();
    if (!row || !row->isVisible()) continue;
    // QRect::bottom() is top + height - 1, so a row at 0 that is 56 high reports 55, and the added
    // 1 puts the line on its real edge at 56.
    const qreal y = row->geometry().bottom() + 1;
    p.drawLine(QPointF(card.left() + kRowPaddingH, y), QPointF(card.right(), y));
  }
}

SettingsCard* settingsCard(const QList<QWidget*>& rows, QWidget* parent) {
  auto* card = new SettingsCard(parent);
  for (QWidget* row : rows)
    card->addRow(row);
  return card;
}

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // During construction a virtual call does not reach a subclass, so an override of sizeHint
  // further down would not affect this size.
  setFixedSize(sizeHint());
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
  const theme::Theme& t = themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const qreal radius = track.height() / 2;
  QColor fill = isChecked() ? t.colors.primary : t.colors.outline;
  if (!isEnabled()) fill = theme::withOpacity(fill, 0.45);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(track, radius, radius);
  // Leaves a gap of 2 above and below the knob. A widget 28 high has a track of 26 and a knob of
  // 22, drawn from 3 to 25 inside a track from 1 to 27.
  const qreal knob = track.height() - 4;
  // On at the trailing end.
  const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
  p.setBrush(isChecked() ? t.colors.onPrimary : QColor(Qt::white));
  p.drawEllipse(Mirror(this).rect(QRectF(x, track.top() + 2, knob, knob)));
  if (hasFocus()) {
    QPen ring(t.colors.primary);
    ring.setWidthF(1.5);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    // The inset is half the pen's width of 1.5, so the ring's outer edge meets the widget's edge
    // and is not clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius + 1, radius + 1);
  }
}

SettingsTile::SettingsTile(const QString& title, const QString& subtitle,
                           std::optional<theme::AppIcon> leading,
                           std::optional<theme::AppIcon> trailing, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  setMinimumHeight(kRowMinHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kRowPaddingH, kRowPaddingV, kRowPaddingH, kRowPaddingV);
  row->setSpacing(kIconGap);
  if (leading) {
    auto* icon = new IconView(*leading, kIconSize, this);
    icon->setObjectName(QStringLiteral("leadingIcon"));
    row->addWidget(icon, 0, Qt::AlignVCenter);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new ThemedLabel(
      title, [](const theme::Theme& t) { return t.text.bodyLarge; }, this);
  title_->setObjectName(QStringLiteral("tileTitle"));
  subtitle_ = new ThemedLabel(
      subtitle, [](const theme::Theme& t) { return t.text.bodySmall; }, this);
  subtitle_->setObjectName(QStringLiteral("tileSubtitle"));
  subtitle_->setWordWrap(true);
  // A hidden label takes neither height nor spacing in the layout, so a tile without a subtitle
  // keeps its title centred.
  subtitle_->setVisible(!subtitle.isEmpty());
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  trailingSlot_ = new QWidget(this);
  auto* slot = new QHBoxLayout(trailingSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  if (trailing) {
    auto* icon = new IconView(*trailing, 20, trailingSlot_);
    icon->setObjectName(QStringLiteral("trailingIcon"));
    slot->addWidget(icon);
  }
  // Hidden while empty, so the row does not keep the icon gap for it; setTrailingWidget shows it
  // again.
  trailingSlot_->setVisible(trailing.has_value());
  row->addWidget(trailingSlot_, 0, Qt::AlignVCenter);
}

QString SettingsTile::title() const {
  return title_->text();
}

QString SettingsTile::subtitle() const {
  return subtitle_->text();
}

void SettingsTile::setSubtitle(const QString& subtitle) {
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}

void SettingsTile::setTrailingWidget(QWidget* widget) {
  // Adds after whatever the slot already holds, such as the trailing icon, and makes the slot the
  // widget's parent.
  trailingSlot_->layout()->addWidget(widget);
  trailingSlot_->setVisible(true);
}

// Without the focus policy a tile that does nothing would still be a stop for the Tab key.
void SettingsTile::setTappable(bool tappable) {
  tappable_ = tappable;
  setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
  update();
}

void SettingsTile::paintEvent(QPaintEvent*) {
  // The tint marks only tiles that react. Hover decides the strength when the tile is also
  // focused, giving 0.05 rather than 0.08.
  if (!tappable_ || (!hovered_ && !hasFocus())) return;
  const theme::Theme& t = themeOf(this);
  QPainter p(this);
  p.fillRect(rect(), theme::withOpacity(t.palette.text, hovered_ ? 0.05 : 0.08));
}

void SettingsTile::enterEvent(QEnterEvent* event) {
  // Recorded for tiles that are not tappable too, so the tint is right at once if setTappable
  // turns on under the pointer.
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void SettingsTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void SettingsTile::mouseReleaseEvent(QMouseEvent* event) {
  // The tap counts on release and only inside the tile, so dragging off before letting go cancels
  // it.
  if (tappable_ && event->button() == Qt::LeftButton &&
      rect().contains(event->position().toPoint()))
    Q_EMIT tapped();
  QWidget::mouseReleaseEvent(event);
}

void SettingsTile::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (tappable_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    Q_EMIT tapped();
    // Returning here keeps the key accepted; other keys go to QWidget, which ignores them so that
    // a parent can handle them.
    return;
  }
  QWidget::keyPressEvent(event);
}

SettingsSwitchTile::SettingsSwitchTile(const QString& title, const QString& subtitle,
                                       QWidget* parent, std::optional<theme::AppIcon> leading)
    : SettingsTile(title, subtitle, leading, std::nullopt, parent), switch_(new SettingsSwitch) {
  // Gives the switch its parent, as it was created without one.
  setTrailingWidget(switch_);
  setTappable(true);
  // Uses clicked, which setChecked does not emit, so setOn changes the state without reporting it
  // as the user's choice.
  connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { Q_EMIT toggled(on); });
  connect(this, &SettingsTile::tapped, this, [this] {
    if (!switch_->isEnabled()) return;
    // Since setChecked emits no clicked, toggled is sent by hand, once. Tapping a tile that is off
    // checks the switch and then reports true. A click on the switch itself is accepted there and
    // does not reach the tile as a second tap.
    switch_->setChecked(!switch_->isChecked());
    Q_EMIT toggled(switch_->isChecked());
  });
}

bool SettingsSwitchTile::isOn() const {
  return switch_->isChecked();
}

void SettingsSwitchTile::setOn(bool on) {
  switch_->setChecked(on);
}

} // namespace yorb::core
