/*
 * Draws tinted icons, shows the version text, passes on a child's size and keeps a field to
 * digits. An icon is rendered anew at every paint, so a changed ambient colour shows at the next
 * repaint. The size box watches its child through an event filter; a size first passes the latch,
 * then a zero-delay timer hands it to the callback. The digit filter remembers the last accepted
 * text in a string shared with its connection.
 */
#include "core/ui/SharedViews.h"

#include "core/ui/ThemeScope.h"
#include "core/views/DigitsOnlyInputFormatter.h"
#include "core/views/VersionText.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::core {

SvgAssetIcon::SvgAssetIcon(const QString& assetPath, std::optional<QColor> color, int size,
                           QWidget* parent)
    : QWidget(parent), path_(assetPath), color_(color), size_(size) {
  setFixedSize(size, size);
}

QColor SvgAssetIcon::effectiveColor() const {
  if (color_ && color_->isValid()) return *color_;
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    // An ancestor whose property is unset or holds an invalid colour is passed over, and the
    // search goes on upwards.
    const QVariant ambient = w->property("iconColor");
    if (ambient.canConvert<QColor>() && ambient.value<QColor>().isValid())
      return ambient.value<QColor>();
  }
  return QColor(0xE6, 0x39, 0x46);
}

QImage SvgAssetIcon::render() const {
  const qreal dpr = devicePixelRatioF();
  // The buffer is in device pixels: size 24 at a ratio of 2 gives 48 by 48, while the painter
  // below still counts in 0 to 24.
  QImage image(QSize(size_, size_) * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QSvgRenderer svg(path_);
  if (!svg.isValid()) return image;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Contain: the whole drawing, centred, in its own aspect.
  QSizeF drawn = svg.defaultSize().isEmpty()
                     ? QSizeF(size_, size_)
                     : QSizeF(svg.defaultSize()).scaled(QSizeF(size_, size_), Qt::KeepAspectRatio);
  // A drawing of 48 by 24 in a 24 icon shrinks to 24 by 12 and starts 6 down.
  svg.render(&p, QRectF(QPointF((size_ - drawn.width()) / 2, (size_ - drawn.height()) / 2), drawn));
  // SourceIn keeps the alpha already drawn and replaces the colour, so a drawing with many colours
  // becomes one flat tint.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(QRectF(0, 0, size_, size_), effectiveColor());
  return image;
}

void SvgAssetIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(QPointF(0, 0), render());
}

AppVersionText::AppVersionText(const theme::TextStyle& style, QWidget* parent)
    : QLabel(QStringLiteral("--"), parent) {
  applyTextStyle(this, style);
  loadAppVersionText().then(
      this, [this](const QString& text) { setText(text.isEmpty() ? QStringLiteral("--") : text); });
}

SizeReportingBox::SizeReportingBox(QWidget* child, Callback onSize, QWidget* parent)
    : QWidget(parent), child_(child), callback_(std::move(onSize)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) {
    layout->addWidget(child_);
    child_->installEventFilter(this);
  }
}

bool SizeReportingBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    childLaidOut();
  return QWidget::eventFilter(watched, event);
}

void SizeReportingBox::childLaidOut() {
  // A resize while hidden is not reported; the Show event brings it here again.
  if (!child_ || !child_->isVisible()) return;
  const QSizeF size = child_->size();
  if (!latch_.report(size)) return;
  // The callback is read when the timer fires, so one set in the meantime gets this size. A box
  // destroyed first cancels the call.
  QTimer::singleShot(0, this, [this, size] {
    if (callback_) callback_(size);
  });
}

void attachDigitsOnlyInputFormatter(QLineEdit* field) {
  auto previous = std::make_shared<QString>(field->text());
  QObject::connect(field, &QLineEdit::textEdited, field, [field, previous](const QString& text) {
    TextEditingValue before{*previous, 0, 0};
    TextEditingValue after{text, field->cursorPosition(), field->cursorPosition()};
    const TextEditingValue out = DigitsOnlyInputFormatter().formatEditUpdate(before, after);
    // setText does not emit textEdited, so this correction does not call the handler again.
    if (out.text != text) field->setText(out.text);
    field->setCursorPosition(out.selectionExtent);
    *previous = out.text;
  });
}

} // namespace yorb::core
