#include "richtext/ui/FullScreenPreviewDialog.h"

#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconView.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace yorb::richtext {

namespace {

constexpr int kSideMargin = 48;
constexpr int kTopMargin = 72;
constexpr int kBottomMargin = 88;
constexpr int kPanelPadding = 12;
constexpr int kCloseSize = 40;

// A round icon button drawn on the dark barrier.
class PreviewCloseButton : public QWidget {
public:
  PreviewCloseButton(std::function<void()> action, QWidget* parent)
      : QWidget(parent), action_(std::move(action)) {
    setFixedSize(kCloseSize, kCloseSize);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("previewClose"));
    setAttribute(Qt::WA_Hover);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, underMouse() ? 56 : 32));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    core::paintIcon(p, rect(), theme::AppIcon::close, 22, Qt::white);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint()) && action_) action_();
  }

private:
  std::function<void()> action_;
};

// A turning arc while the image is being made.
class PreviewSpinner : public QWidget {
public:
  explicit PreviewSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(36, 36);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 6) % 360;
      update();
    });
  }

protected:
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 3.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -angle_ * 16, 270 * 16);
  }

private:
  QTimer timer_;
  int angle_ = 0;
};

} // namespace

ExportImagePreview::ExportImagePreview(PendingPngBytes imageBytes, PreviewSaveAction onSave,
                                       QColor backgroundColor, QString failureText,
                                       std::function<void()> close, QWidget* parent)
    : QWidget(parent), onSave_(std::move(onSave)), background_(backgroundColor),
      failureText_(std::move(failureText)), closeAction_(std::move(close)) {
  setObjectName(QStringLiteral("exportImagePreview"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  save_ = new QPushButton(i18n::tr(u"chat_preview_save_image"), this);
  save_->setObjectName(QStringLiteral("previewSave"));
  save_->setProperty("variant", QStringLiteral("filled"));
  save_->setCursor(Qt::PointingHandCursor);
  save_->hide();
  connect(save_, &QPushButton::clicked, this, &ExportImagePreview::runSave);
  close_ = new PreviewCloseButton(
      [this] {
        if (closeAction_) closeAction_();
      },
      this);
  spinner_ = new PreviewSpinner(this);
  imageBytes.then(
      this, [this](const core::Outcome<std::optional<QByteArray>>& result) { arrived(result); });
  placeControls();
}

ExportImagePreview::State ExportImagePreview::state() const {
  if (bytes_) return State::loaded;
  return failed_ ? State::failed : State::loading;
}

void ExportImagePreview::arrived(const core::Outcome<std::optional<QByteArray>>& result) {
  if (result.ok() && result.value()) {
    QImage image = QImage::fromData(*result.value(), "PNG");
    if (!image.isNull()) {
      bytes_ = result.value();
      image_ = std::move(image);
    }
  }
  failed_ = !bytes_;
  spinner_->hide();
  save_->setVisible(bool(bytes_));
  placeControls();
  update();
}

void ExportImagePreview::runSave() {
  if (!bytes_ || saving_ || !onSave_) return;
  saving_ = true;
  save_->setEnabled(false);
  const core::Task<bool> saving = onSave_(*bytes_);
  saving.then(this, [this](bool) {
    saving_ = false;
    save_->setEnabled(true);
  });
}

void ExportImagePreview::fitWindow(QSize window) {
  window_ = window;
  updateGeometry();
}

QRectF ExportImagePreview::imageRect() const {
  if (image_.isNull()) return {};
  const QRectF area =
      QRectF(rect()).adjusted(kSideMargin + kPanelPadding, kTopMargin + kPanelPadding,
                              -kSideMargin - kPanelPadding, -kBottomMargin - kPanelPadding);
  if (area.width() <= 0 || area.height() <= 0) return {};
  // Never larger than the image's own pixels on this screen.
  const double dpr = std::max(1.0, devicePixelRatioF());
  const double w = image_.width() / dpr;
  const double h = image_.height() / dpr;
  const double s = std::min({area.width() / w, area.height() / h, 1.0});
  const QSizeF shown(w * s, h * s);
  return QRectF(area.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

void ExportImagePreview::placeControls() {
  close_->move(width() - kCloseSize - 16, 16);
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
  const QSize hint = save_->sizeHint();
  const int w = std::max(hint.width() + 32, 132);
  save_->setGeometry((width() - w) / 2,
                     height() - kBottomMargin + (kBottomMargin - hint.height()) / 2, w,
                     hint.height());
}

void ExportImagePreview::resizeEvent(QResizeEvent*) {
  placeControls();
}

void ExportImagePreview::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && closeAction_) {
    closeAction_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ExportImagePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!image_.isNull()) {
    const QRectF target = imageRect();
    if (target.isEmpty()) return;
    QPainterPath panel;
    panel.addRoundedRect(
        target.adjusted(-kPanelPadding, -kPanelPadding, kPanelPadding, kPanelPadding), 12, 12);
    p.fillPath(panel, background_);
    p.drawImage(target, image_);
    return;
  }
  if (failed_) {
    QFont font = core::themeOf(this).font(core::themeOf(this).text.bodyLarge);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRectF(rect()).adjusted(kSideMargin, 0, -kSideMargin, 0),
               Qt::AlignCenter | Qt::TextWordWrap, failureText_);
  }
}

core::Task<bool> showFullScreenPreviewDialog(const QWidget* context, QColor backgroundColor,
                                             PendingPngBytes imageBytes, QString failureText,
                                             PreviewSaveAction onSave) {
  core::RootDialogOptions options;
  options.barrierColor = QColor(0, 0, 0, qRound(0.92 * 255));
  options.barrierDismissible = false;
  const core::DialogBuilder builder = [&](core::DialogContext& dialog) -> QWidget* {
    core::ModalRoute* route = dialog.route();
    auto* preview = new ExportImagePreview(imageBytes, onSave, backgroundColor, failureText,
                                           [route] { route->dismiss(); });
    route->setInitialFocus(preview);
    return preview;
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, options, core::ModalRoute::Placement::center);
  if (!route) co_return false;
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  co_await closing;
  co_return true;
}

} // namespace yorb::richtext
