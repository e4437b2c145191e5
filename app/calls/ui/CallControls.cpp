/*
 * Draws the pieces a call screen is assembled from: round buttons, a ticking status line, a tinted
 * badge and a row of mode chips. A screen creates them from the controller's present state and
 * replaces them when that state changes, so a button's icon and colour are fixed at creation.
 * Clicks travel the other way, through handlers that reach the controller by a guarded pointer
 * and, for leaving, hanging up and changing mode, hand it the frame sender. The status line alone
 * runs a timer, which reads the elapsed time afresh from the controller's stopwatch.
 */
#include "calls/ui/CallControls.h"

#include "calls/CallController.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/PlainLabel.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace yorb::calls {

QColor callcolors::badgeColor(CallBadgeTone tone) {
  switch (tone) {
  case CallBadgeTone::standby:
    return QColor(0x90, 0xA4, 0xAE); // blue-grey
  case CallBadgeTone::listening:
    return QColor(0x26, 0xC6, 0xB0); // teal
  case CallBadgeTone::joined:
    return QColor(0x4C, 0xC9, 0x6B); // green
  case CallBadgeTone::humanActive:
    return QColor(0xFF, 0x9F, 0x43); // orange
  case CallBadgeTone::aiAnswering:
    return QColor(0x5A, 0x9B, 0xFF); // blue
  }
  // Reached only by a value outside the enumerators. With no default case, compilers that check
  // enum switches can report a tone added without a colour.
  return callcolors::kText;
}

namespace {

constexpr int kLabelGap = 8;
constexpr int kLabelHeight = 18;

QFont labelFont(qreal px, int weight = 400) {
  theme::TextStyle style;
  style.size = px;
  style.weight = weight;
  return theme::fontFor(style);
}

// The colour goes in through the palette, so the label needs no style sheet. Centred alignment is
// just the starting value: the compact status line overrides it.
QLabel* makeLabel(const QString& text, qreal px, int weight, const QColor& color, QWidget* parent) {
  auto* label = core::plainLabel(text, parent);
  label->setFont(labelFont(px, weight));
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

theme::AppIcon modeIcon(CallMode mode) {
  switch (mode) {
  case CallMode::standby:
    return theme::AppIcon::pause;
  case CallMode::listening:
    return theme::AppIcon::hearing;
  case CallMode::joined:
    return theme::AppIcon::recordVoiceOver;
  case CallMode::takeover:
    return theme::AppIcon::panTool;
  }
  return theme::AppIcon::pause;
}

// Gives the translation key, not the text. ModeChip translates it once in its constructor, so a
// chip keeps that wording for as long as it lives.
QString modeLabelKey(CallMode mode) {
  switch (mode) {
  case CallMode::standby:
    return YORB_TR_KEY("call_mode_standby");
  case CallMode::listening:
    return YORB_TR_KEY("call_mode_listening");
  case CallMode::joined:
    return YORB_TR_KEY("call_mode_joined");
  case CallMode::takeover:
    return YORB_TR_KEY("call_mode_takeover");
  }
  return {};
}

theme::AppIcon badgeIcon(CallBadgeTone tone) {
  switch (tone) {
  case CallBadgeTone::standby:
    return theme::AppIcon::pause;
  case CallBadgeTone::listening:
    return theme::AppIcon::hearing;
  case CallBadgeTone::joined:
    return theme::AppIcon::recordVoiceOver;
  case CallBadgeTone::humanActive:
    return theme::AppIcon::person;
  case CallBadgeTone::aiAnswering:
    return theme::AppIcon::smartToy;
  }
  return theme::AppIcon::smartToy;
}

// One mode chip: an icon above its label, light when selected.
class ModeChip : public QAbstractButton {
public:
  ModeChip(CallMode mode, QWidget* parent) : QAbstractButton(parent), mode_(mode) {
    setText(i18n::tr(modeLabelKey(mode)));
    // A checkable button flips its own state before it emits clicked, which is why CallModePanel
    // sets the state again in its handler.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setObjectName(QStringLiteral("call_mode_") + core::enumName(mode));
  }
  QSize sizeHint() const override { return {72, 60}; }

protected:
  // Lays the chip out in fixed bands: at the hinted height of 60 the icon has y 8 to 32 and the
  // label y 34 to 56, which leaves 4 px below it. A taller chip gives the extra height to the
  // label's band.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QColor fill = selected ? QColor(255, 255, 255, 235) : QColor(255, 255, 255, 28);
    const QColor ink = selected ? callcolors::kBackdrop : callcolors::kText;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Inset by one pixel so that the smoothed edge is not cut off at the widget's border.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    core::paintIcon(p, QRectF(0, 8, width(), 24), modeIcon(mode_), 22, ink);
    p.setPen(ink);
    p.setFont(labelFont(12, selected ? 600 : 400));
    p.drawText(QRectF(2, 34, width() - 4, height() - 38), Qt::AlignHCenter | Qt::AlignTop,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4));
  }

private:
  CallMode mode_;
};

} // namespace

// ---- CallControlButton -------------------------------------------------------------------------

CallControlButton::CallControlButton(theme::AppIcon icon, const QString& label,
                                     const QColor& background, QWidget* parent, int diameter)
    : QAbstractButton(parent), icon_(icon), background_(background), diameter_(diameter) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // Set on the widget, not just on the painter, so that sizeHint, the eliding and the drawing all
  // measure with the same font.
  setFont(labelFont(12));
}

void CallControlButton::setLabelShown(bool shown) {
  labelShown_ = shown;
  // The tooltip stands in for the label only while the label is not drawn; otherwise it would show
  // the same words twice.
  setToolTip(shown ? QString() : text());
  // sizeHint depends on labelShown_, so the layout has to ask for it again.
  updateGeometry();
  update();
}

// Leaves 8 px of spare width round the wider of circle and label. With diameter 56 and a label 40
// px wide this gives max(64, 48) = 64 by 56 + 8 + 18 = 82; without the label it is 56 by 56.
QSize CallControlButton::sizeHint() const {
  if (!labelShown_) return {diameter_, diameter_};
  const int labelWidth = QFontMetrics(font()).horizontalAdvance(text());
  return {std::max(diameter_ + 8, labelWidth + 8), diameter_ + kLabelGap + kLabelHeight};
}

void CallControlButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The circle sits at the top, centred across: in a widget 64 wide, a diameter of 56 starts at x
  // = 4. The label box below is placed from the same diameter, so it has to agree with sizeHint.
  const QRectF circle((width() - diameter_) / 2.0, 0, diameter_, diameter_);
  QColor fill = background_;
  // Pressed is tested before hovered, because the pointer is normally over the button while it is
  // held down.
  if (isDown())
    fill = fill.darker(115);
  else if (hovered_)
    fill = fill.lighter(112);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(circle);
  if (hasFocus()) {
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(-3, -3, 3, 3));
  }
  core::paintIcon(p, circle, icon_, diameter_ * 0.45, callcolors::kText);
  if (!labelShown_) return;
  p.setPen(callcolors::kText);
  p.setFont(font());
  const QRectF labelBox(0, diameter_ + kLabelGap, width(), kLabelHeight);
  p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
             fontMetrics().elidedText(text(), Qt::ElideRight, width()));
}

void CallControlButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void CallControlButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// Adds the buttons in the order of the list, between two stretches that keep them centred. Muted
// and speaker state are read once here and the row does not watch them, so the caller must build a
// new row when they change.
QWidget* buildCallControlRow(CallController& controller, const QList<CallControl>& controls,
                             const CallFrameSender& send, QWidget* parent, int diameter) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("call_controls"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(20);
  layout->addStretch();
  // The handlers hold this guarded pointer, which turns null when the controller is destroyed; a
  // click after that does nothing.
  QPointer<CallController> c(&controller);
  for (CallControl control : controls) {
    // Each case must create a button, because the lines after the switch use it unchecked. A new
    // control therefore needs a case of its own.
    CallControlButton* button = nullptr;
    switch (control) {
    case CallControl::microphone: {
      const bool muted = controller.muted.value();
      // The microphone's label names what a click will do, so a muted call offers "call_unmute"
      // beside the crossed-out state's icon. The speaker keeps one label and shows its state by
      // icon and background.
      button = new CallControlButton(muted ? theme::AppIcon::micOff : theme::AppIcon::mic,
                                     i18n::tr(muted ? u"call_unmute" : u"call_mute"),
                                     muted ? callcolors::kButtonOn : callcolors::kButtonOff, row,
                                     diameter);
      QObject::connect(button, &QAbstractButton::clicked, row, [c] {
        if (c) toggleCallMicrophone(*c);
      });
      break;
    }
    case CallControl::speaker: {
      const bool on = controller.speakerOn.value();
      button = new CallControlButton(
          on ? theme::AppIcon::volumeUp : theme::AppIcon::volumeOff, i18n::tr(u"call_speaker"),
          on ? callcolors::kButtonOn : callcolors::kButtonOff, row, diameter);
      QObject::connect(button, &QAbstractButton::clicked, row, [c] {
        if (c) toggleCallSpeaker(*c);
      });
      break;
    }
    case CallControl::leave:
      button = new CallControlButton(theme::AppIcon::logout, i18n::tr(u"call_leave"),
                                     callcolors::kButtonOn, row, diameter);
      // The sender is captured by value: the parameter is a reference that may no longer be valid
      // when the click comes.
      QObject::connect(button, &QAbstractButton::clicked, row, [c, send] {
        if (c) c->leave(send);
      });
      break;
    case CallControl::hangUp:
      button = new CallControlButton(theme::AppIcon::callEnd, i18n::tr(u"call_hangup"),
                                     callcolors::kHangUp, row, diameter);
      QObject::connect(button, &QAbstractButton::clicked, row, [c, send] {
        if (c) c->hangUp(send);
      });
      break;
    }
    button->setObjectName(QStringLiteral("call_control_") + core::enumName(control));
    layout->addWidget(button);
  }
  layout->addStretch();
  return row;
}

// ---- CallStatusLabel ---------------------------------------------------------------------------

CallStatusLabel::CallStatusLabel(CallController& controller, bool compact, QWidget* parent)
    : QWidget(parent), controller_(&controller), compact_(compact) {
  setObjectName(compact ? QStringLiteral("call_status_compact") : QStringLiteral("call_status"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // Stretches on both sides keep spinner and text centred as one group. The compact form has none
  // and gives the label the spare width instead, so its text starts at the left.
  if (!compact) layout->addStretch();
  spinner_ = new core::CircularProgressIndicator(14, 2, this);
  spinner_->setColor(callcolors::kSecondaryText);
  spinner_->hide();
  label_ = makeLabel({}, compact ? 12 : 15, 400, callcolors::kSecondaryText, this);
  label_->setAlignment(compact ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
  layout->addWidget(spinner_);
  layout->addWidget(label_, compact ? 1 : 0);
  if (!compact) layout->addStretch();
  // The timer is only set up here. showEvent starts it and hideEvent stops it, so a hidden line
  // does no work.
  tick_.setInterval(1000);
  connect(&tick_, &QTimer::timeout, this, &CallStatusLabel::refresh);
}

// Keeps a copy of the call, so later changes to the controller's call do not reach this line until
// setCall is run again. Only the elapsed time is read live.
void CallStatusLabel::setCall(const CallSession& call) {
  call_ = call;
  refresh();
}

QString CallStatusLabel::text() const {
  return label_->text();
}

void CallStatusLabel::showEvent(QShowEvent*) {
  tick_.start();
  // The text may be out of date after a time hidden, and the first tick is a second away.
  refresh();
}

void CallStatusLabel::hideEvent(QHideEvent*) {
  tick_.stop();
}

// Does nothing before the first setCall or once the controller is gone; the last text then stays.
// The time is read from the stopwatch and not counted in ticks, so a late or skipped tick causes
// no drift.
void CallStatusLabel::refresh() {
  if (!call_ || !controller_) return;
  label_->setText(callStatusText(*call_, controller_->callTimer().elapsedMs(), compact_));
  spinner_->setVisible(callStatusShowsSpinner(*call_, compact_));
}

// ---- CallStatusBadge ---------------------------------------------------------------------------

CallStatusBadge::CallStatusBadge(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("call_status_badge"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  pill_ = new QWidget(this);
  // The style sheet in setBadge selects the pill by this name, so the two must be changed
  // together.
  pill_->setObjectName(QStringLiteral("call_status_badge_pill"));
  auto* row = new QHBoxLayout(pill_);
  row->setContentsMargins(12, 5, 12, 5);
  row->setSpacing(6);
  icon_ = new QLabel(pill_);
  icon_->setFont(theme::iconFont(15));
  text_ = core::plainLabel({}, pill_);
  text_->setFont(labelFont(13, 600));
  row->addWidget(icon_);
  row->addWidget(text_);
  // The stretches keep the pill as narrow as its content instead of letting the column pull it to
  // full width.
  auto* pillRow = new QHBoxLayout;
  pillRow->addStretch();
  pillRow->addWidget(pill_);
  pillRow->addStretch();
  column->addLayout(pillRow);
  hint_ = makeLabel({}, 12, 400, callcolors::kSecondaryText, this);
  hint_->setWordWrap(true);
  column->addWidget(hint_);
  setBadge(std::nullopt);
}

// Without a badge the whole widget is hidden and the old texts stay in it unseen, to be
// overwritten by the next badge. One tone decides the icon and the colour of icon, text, border
// and fill.
void CallStatusBadge::setBadge(const std::optional<CallBadge>& badge) {
  badge_ = badge;
  setVisible(badge.has_value());
  if (!badge) return;
  const QColor color = callcolors::badgeColor(badge->tone);
  const QString css = QStringLiteral("color: %1;").arg(color.name());
  icon_->setText(theme::iconGlyph(badgeIcon(badge->tone)));
  icon_->setStyleSheet(css);
  text_->setText(badge->text);
  text_->setStyleSheet(css);
  QColor faint = color;
  faint.setAlpha(38);
  // Selecting by name keeps the fill and border off the labels inside, which would otherwise
  // inherit them. For the joined tone the result is rgba(76,201,107,38), a fill of about 15 %,
  // with a solid #4cc96b border.
  pill_->setStyleSheet(
      QStringLiteral("#call_status_badge_pill { background: rgba(%1,%2,%3,%4); border: 1px solid "
                     "%5; border-radius: 14px; }")
          .arg(faint.red())
          .arg(faint.green())
          .arg(faint.blue())
          .arg(faint.alpha())
          .arg(color.name()));
  hint_->setText(badge->hint);
  // A hidden label takes no space in the column, so an empty hint leaves no gap under the pill.
  hint_->setVisible(!badge->hint.isEmpty());
}

// ---- CallModePanel -----------------------------------------------------------------------------

CallModePanel::CallModePanel(CallController& controller, CallFrameSender send, QWidget* parent)
    : QWidget(parent), controller_(&controller), send_(std::move(send)) {
  setObjectName(QStringLiteral("call_mode_panel"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // The chips are appended in this order and later looked up by int(mode), so the list must follow
  // the numeric order of CallMode, starting at 0.
  for (CallMode mode :
       {CallMode::standby, CallMode::listening, CallMode::joined, CallMode::takeover}) {
    auto* chip = new ModeChip(mode, this);
    connect(chip, &QAbstractButton::clicked, this, [this, mode] {
      // The chip's look follows the controller, not the click.
      if (!controller_) return;
      controller_->selectMode(mode, send_);
      // Reads the mode back after the request: if the controller did not take it, the chip that
      // the click had just checked is unchecked again. setChecked does not emit clicked, so this
      // cannot call the handler again. The other chips wait for setCall.
      chips_[int(mode)]->setChecked(controller_->currentMode() == mode);
    });
    chips_ << chip;
    row->addWidget(chip, 1);
  }
  // Stays hidden until setCall has decided whether this call has chips at all.
  hide();
}

// Checks one chip and clears the rest, which no button group does for it: with int(mode) 2, chips
// 0, 1 and 3 are unchecked. The state is set even while the panel is hidden.
void CallModePanel::setCall(const CallSession& call, CallMode mode) {
  const bool shown = callModePanelShowsChips(call);
  setVisible(shown);
  for (int i = 0; i < chips_.size(); ++i)
    chips_[i]->setChecked(i == int(mode));
}

QAbstractButton* CallModePanel::chip(CallMode mode) const {
  // value() gives a null pointer for an index outside the list, where operator[] would not be
  // allowed.
  return chips_.value(int(mode));
}

} // namespace yorb::calls
