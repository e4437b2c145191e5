/*
 * Draws and drives the audio row over one AudioMessagePlayerState, which holds what is playing.
 * Input goes one way: a click toggles playback and the slider's seekRequested becomes seekTo. The
 * state answers with its changed signal, and refresh then copies its values into the button, ring,
 * slider and label. The widgets keep no playback state of their own, apart from the slider's value
 * while it is held.
 */
#include "chat/composer/ui/AudioMessagePlayer.h"

#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/LabelTextColour.h"
#include "core/ui/ThemeScope.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace yorb::chat {

namespace {

constexpr int kButton = 36;
constexpr qreal kRadius = 12;
// A message's bubble is white in either look, as are the attachment tiles beside the row.
const QColor kRowBorder(0xE2, 0xE5, 0xE9);
const QColor kRowFill(0xF5, 0xF6, 0xF8);
const QColor kRowText(0x5A, 0x64, 0x72);

// The round play / pause / error button.
class AudioPlayButton : public QAbstractButton {
public:
  // The button reads the state when it paints and does not listen to it, so refresh has to call
  // update() on it.
  AudioPlayButton(AudioMessagePlayerState& state, QWidget* parent)
      : QAbstractButton(parent), state_(state) {
    setObjectName(QStringLiteral("chat_audio_play"));
    setFixedSize(kButton, kButton);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const theme::Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(state_.failed() ? t.colors.error : t.colors.primary);
    p.drawEllipse(QRectF(rect()));
    // A failure takes precedence over playing, in the icon as in the colours.
    const theme::AppIcon icon = state_.failed()    ? theme::AppIcon::error
                                : state_.playing() ? theme::AppIcon::pause
                                                   : theme::AppIcon::playArrow;
    core::paintIcon(p, QRectF(rect()), icon, 22,
                    state_.failed() ? t.colors.onError : t.colors.onPrimary);
  }

private:
  AudioMessagePlayerState& state_;
};

} // namespace

AudioSeekSlider::AudioSeekSlider(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chat_audio_slider"));
  setFixedHeight(24);
  setEnabled(false);
}

void AudioSeekSlider::setRange(qint64 maximum, qint64 value, bool enabled) {
  // At least 1, because paintEvent divides by it; an unknown length of 0 would otherwise break the
  // fraction.
  maximum_ = std::max<qint64>(1, maximum);
  // While the thumb is held, the playback position is ignored, or it would pull the thumb away
  // from the pointer.
  if (!pressed_) value_ = std::clamp<qint64>(value, 0, maximum_);
  setEnabled(enabled);
  update();
}

// Maps a widget x to a value, clamped at both ends. At width 200 the span is 188, so x = 100 gives
// (100 - 6) / 188 = 0.5, and with a maximum of 60000 the value is 30000.
qint64 AudioSeekSlider::valueAt(double x) const {
  // The thumb's centre runs from one overlay radius to the other.
  const double left = 6;
  const double span = std::max(1.0, width() - 2 * left);
  const double f = std::clamp((x - left) / span, 0.0, 1.0);
  return qint64(std::llround(f * double(maximum_)));
}

void AudioSeekSlider::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The same inset and span as in valueAt; the two must agree for the thumb to sit under the
  // pointer.
  const double left = 6;
  const double span = std::max(0.0, width() - 2 * left);
  const double cy = height() / 2.0;
  const double f = double(value_) / double(maximum_);
  QColor active = isEnabled() ? t.colors.primary : kRowText;
  QColor inactive = active;
  inactive.setAlphaF(0.24);
  p.setPen(Qt::NoPen);
  p.setBrush(inactive);
  p.drawRoundedRect(QRectF(left, cy - 1.5, span, 3), 1.5, 1.5);
  p.setBrush(active);
  p.drawRoundedRect(QRectF(left, cy - 1.5, span * f, 3), 1.5, 1.5);
  // A disabled slider shows its track without a thumb.
  if (isEnabled()) p.drawEllipse(QPointF(left + span * f, cy), 6, 6);
}

// Only moves the thumb. The seek follows with the first move or with the release, so a plain click
// seeks once.
void AudioSeekSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  value_ = valueAt(event->position().x());
  update();
}

void AudioSeekSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  value_ = valueAt(event->position().x());
  Q_EMIT seekRequested(value_);
  update();
}

void AudioSeekSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return;
  // Cleared before the emit, so that a setRange called in response can set the value again.
  pressed_ = false;
  value_ = valueAt(event->position().x());
  Q_EMIT seekRequested(value_);
  update();
}

AudioMessagePlayer::AudioMessagePlayer(QUrl url, QString title, bool isInline, QWidget* parent)
    : QWidget(parent), inline_(isInline) {
  setObjectName(QStringLiteral("chat_audio_player"));
  // Made before the button, which takes a reference to it, and owned by this widget.
  state_ = new AudioMessagePlayerState(std::move(url), std::move(title), nullptr, this);
  setFixedWidth(kWidth);

  auto* row = new QHBoxLayout(this);
  // The inline row has 2 more above and below, the same margin that paintEvent leaves outside the
  // box.
  row->setContentsMargins(8, 6 + (inline_ ? 2 : 0), 12, 6 + (inline_ ? 2 : 0));
  row->setSpacing(8);
  // Button and ring share this fixed holder, so swapping them does not shift the row. The ring of
  // 20 sits at (36 - 20) / 2 = 8 from each edge.
  auto* holder = new QWidget(this);
  holder->setFixedSize(kButton, kButton);
  button_ = new AudioPlayButton(*state_, holder);
  ring_ = new core::CircularProgressIndicator(20, 2, holder);
  ring_->move((kButton - 20) / 2, (kButton - 20) / 2);
  ring_->hide();
  // button_ is declared as a plain QWidget, hence the cast to reach clicked.
  connect(static_cast<QAbstractButton*>(button_), &QAbstractButton::clicked, this,
          [this] { state_->togglePlayback(); });
  row->addWidget(holder, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  slider_ = new AudioSeekSlider(this);
  connect(slider_, &AudioSeekSlider::seekRequested, this,
          [this](qint64 ms) { state_->seekTo(ms); });
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("chat_audio_text"));
  text_->setTextFormat(Qt::PlainText);
  text_->setContentsMargins(4, 0, 0, 0);
  // The label's own width hint is ignored, so a long text cannot push the column wider; refresh
  // shortens it to fit.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont f = core::themeOf(this).font(core::themeOf(this).text.labelSmall);
  text_->setFont(f);
  column->addWidget(slider_);
  column->addWidget(text_);
  row->addLayout(column, 1);

  connect(state_, &AudioMessagePlayerState::changed, this, &AudioMessagePlayer::refresh);
  // Shows the initial state, as changed has not been emitted to this widget yet.
  refresh();
}

QSize AudioMessagePlayer::sizeHint() const {
  return {kWidth, QWidget::sizeHint().height()};
}

// Runs on each change of the state and on each resize, since the elided text depends on the
// label's width. It starts from the state's full text, so a wider label gets the cut part back.
void AudioMessagePlayer::refresh() {
  const theme::Theme& t = core::themeOf(this);
  const bool loading = state_->loading();
  button_->setVisible(!loading);
  ring_->setVisible(loading);
  slider_->setRange(state_->sliderMaximum(), state_->sliderValue(), state_->sliderEnabled());
  // The label elides within the column it has.
  const int room = std::max(0, text_->width() - 4);
  text_->setText(QFontMetrics(text_->font()).elidedText(state_->text(), Qt::ElideRight, room));
  core::setLabelTextColour(text_, state_->failed() ? t.colors.error : kRowText);
  button_->update();
}

void AudioMessagePlayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int margin = inline_ ? 2 : 0;
  // The half-pixel inset centres the 1-wide border on whole pixels and keeps it inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, margin + 0.5, -0.5, -margin - 0.5);
  p.setPen(QPen(kRowBorder, 1));
  p.setBrush(kRowFill);
  p.drawRoundedRect(box, kRadius, kRadius);
}

// Whatever the source, the result is a new widget without a parent, so the caller has to take
// ownership. An empty source still gives a widget, of size 0 by 0, not null.
QWidget* makeAudioMessagePlayer(const QString& source, const QString& title, bool isInline) {
  if (source.isEmpty()) {
    auto* none = new QWidget;
    none->setFixedSize(0, 0);
    return none;
  }
  const std::optional<QUrl> url = parseHttpUrl(source);
  if (!url) {
    auto* label = new QLabel(source);
    label->setTextFormat(Qt::PlainText);
    return label;
  }
  return new AudioMessagePlayer(*url, title, isInline);
}

} // namespace yorb::chat
