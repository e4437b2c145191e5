/*
 * Shows queued messages one after another, painting them directly instead of using child widgets.
 * The head of the queue is the bar on screen, so showing appends and closing removes the first.
 * Each change of the head goes through armCurrent, which repaints and starts the lifetime timer of
 * the new bar.
 */
#include "core/ui/SnackbarOverlay.h"

#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace yorb::core {

namespace {

constexpr int kMaxWidth = 560;
constexpr int kMargin = 20;
constexpr int kPadding = 14;

} // namespace

SnackbarOverlay::SnackbarOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("snackbarOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

SnackbarOverlay* SnackbarOverlay::root() {
  static QPointer<SnackbarOverlay> overlay;
  OverlayHost* host = OverlayHost::root();
  if (!host || !host->isMounted()) return nullptr;
  // The QPointer turns null when the overlay is deleted, and an overlay that the current host does
  // not contain is no use either; both cases build a new one.
  if (!overlay || !host->contains(overlay)) {
    overlay = new SnackbarOverlay;
    host->insert(overlay, OverlayHost::toastLayer);
  }
  return overlay;
}

void SnackbarOverlay::show(const SnackbarRequest& request) {
  queue_.append(request);
  // Only a request that finds the queue empty starts a timer; later ones wait until closeCurrent
  // brings them to the front.
  if (queue_.size() == 1) armCurrent();
}

void SnackbarOverlay::closeCurrent() {
  if (queue_.isEmpty()) return;
  queue_.removeFirst();
  armCurrent();
}

void SnackbarOverlay::armCurrent() {
  // The number ties a timer to its bar. If bar 1 is closed early, bar 2 gets number 2, and the
  // timer of bar 1 finds 2 instead of 1 and leaves it alone. Emptying the queue raises the number
  // too.
  const quint64 bar = ++shown_;
  update();
  if (queue_.isEmpty()) return;
  QTimer::singleShot(queue_.first().durationMs, this, [this, bar] {
    if (bar == shown_) closeCurrent();
  });
}

void SnackbarOverlay::paintEvent(QPaintEvent*) {
  if (queue_.isEmpty()) return;
  const SnackbarRequest& bar = queue_.first();
  const theme::Theme& t = themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A window 400 wide gives a bar of 360 and 332 for the text; from 600 on the bar stays at 560.
  const int width = qMin(kMaxWidth, this->width() - 2 * kMargin);
  const QFont titleFont = t.font(t.text.bodyMedium.withWeight(700));
  const QFont messageFont = t.font(t.text.bodyMedium);
  const int inner = width - 2 * kPadding;
  // Measured with the font and wrapping used for drawing below, so the box height fits the wrapped
  // lines.
  const QRect titleBox =
      QFontMetrics(titleFont).boundingRect(QRect(0, 0, inner, 1000), Qt::TextWordWrap, bar.title);
  const QRect messageBox =
      QFontMetrics(messageFont)
          .boundingRect(QRect(0, 0, inner, 1000), Qt::TextWordWrap, bar.message);
  const int gap = bar.title.isEmpty() || bar.message.isEmpty() ? 0 : 4;
  const int height = titleBox.height() + gap + messageBox.height() + 2 * kPadding;
  const int x = (this->width() - width) / 2;
  const int y = bar.atBottom ? this->height() - kMargin - height : kMargin;
  const QRectF box(x, y, width, height);
  p.setPen(Qt::NoPen);
  p.setBrush(t.isDark() ? QColor(0x3A, 0x3D, 0x44) : QColor(0x32, 0x35, 0x3B));
  p.drawRoundedRect(box, t.radii.toast, t.radii.toast);
  p.setPen(Qt::white);
  p.setFont(titleFont);
  p.drawText(QRect(x + kPadding, y + kPadding, inner, titleBox.height()), Qt::TextWordWrap,
             bar.title);
  p.setFont(messageFont);
  p.drawText(
      QRect(x + kPadding, y + kPadding + titleBox.height() + gap, inner, messageBox.height()),
      Qt::TextWordWrap, bar.message);
}

} // namespace yorb::core
