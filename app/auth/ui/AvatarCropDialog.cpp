/*
 * Lets the user frame a picked image in a square by dragging and zooming, and hands back the
 * result as bytes. The first show queues load, which decodes the bytes, builds the geometry and
 * lends the image to the viewport. Drags and slider moves both change that one geometry, which the
 * viewport paints from and save crops by. Changes of state go through refresh, which sets the
 * widgets from the loading, error and saving fields. The outcome leaves through the close
 * callback, which showAvatarCropDialog ties to its modal route.
 */
#include "auth/ui/AvatarCropDialog.h"

#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace yorb::auth {

namespace {

constexpr int kViewportSide = int(kAvatarViewport);
constexpr int kZoomBandHeight = 68;
// The slider works in whole steps, so one step is a thousandth of the way from the smallest scale
// to the largest.
constexpr int kSliderSteps = 1000;
constexpr int kContentWidth = 460 - 48; // the dialog's 460 less its side padding
const char* const kLoadFailed = "Failed to load image";

QLabel* text(const QString& value, const theme::TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(value, parent);
  // Plain text keeps Qt from reading a caption that looks like markup as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  core::applyTextStyle(label, style);
  return label;
}

} // namespace

// The square the image is framed in; paints what the dialog's state says and pans on drags.
class AvatarCropViewport : public QWidget {
public:
  explicit AvatarCropViewport(AvatarCropDialog* dialog)
      : QWidget(dialog), dialog_(dialog),
        ring_(new core::CircularProgressIndicator(28, 2.5, this)) {
    setFixedSize(kViewportSide, kViewportSide);
    setObjectName(QStringLiteral("avatarCropViewport"));
    setCursor(Qt::OpenHandCursor);
    ring_->move((kViewportSide - 28) / 2, (kViewportSide - 28) / 2);
  }
  // The pointer is borrowed from the dialog's image_ member, so that image must outlive the
  // painting done here.
  void setImage(const QImage* image) { image_ = image; }
  void refresh() {
    ring_->setVisible(dialog_->isLoading());
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const theme::Theme& t = core::themeOf(this);
    const QRectF box(0, 0, kViewportSide, kViewportSide);
    // The error comes first because a failed load leaves image_ null, and the check below would
    // return with nothing drawn.
    if (!dialog_->error().isEmpty()) {
      p.setPen(t.colors.error);
      p.setFont(t.font(t.text.bodyMedium));
      p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, dialog_->error());
      return;
    }
    if (dialog_->isLoading() || !image_) return;
    p.fillRect(box, QColor(0, 0, 0, int(255 * 0.85)));
    p.setClipRect(box);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const AvatarCropGeometry& g = dialog_->geometry();
    const QSizeF drawn(image_->width() * g.scale(), image_->height() * g.scale());
    // The image is centred, then shifted by the pan offset. In a viewport of 320, a 1000 x 500
    // image at scale 0.64 is drawn 640 x 320, so with no offset it starts at x = -160, y = 0.
    const QPointF origin((kAvatarViewport - drawn.width()) / 2 + g.offset().x(),
                         (kAvatarViewport - drawn.height()) / 2 + g.offset().y());
    p.drawImage(QRectF(origin, drawn), *image_);
    p.setClipping(false);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the rectangle's edge, so the inset of 1 keeps the whole
    // stroke inside the widget.
    p.drawRect(box.adjusted(1, 1, -1, -1));
  }
  void mousePressEvent(QMouseEvent* event) override {
    last_ = event->position();
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) return;
    const QPointF now = event->position();
    // Passes on just the step since the previous event: from (100, 100) to (110, 95) it is (10,
    // -5). last_ must then advance, or earlier steps would be added again.
    dialog_->panBy(now - last_);
    last_ = now;
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
  }

private:
  AvatarCropDialog* dialog_;
  core::CircularProgressIndicator* ring_;
  const QImage* image_ = nullptr;
  QPointF last_;
  bool dragging_ = false;
};

AvatarCropDialog::AvatarCropDialog(QByteArray picked, AvatarCropTexts texts, QWidget* parent)
    : QWidget(parent), picked_(std::move(picked)), texts_(std::move(texts)) {
  setObjectName(QStringLiteral("avatarCropDialog"));
  setFixedWidth(kContentWidth);
  const theme::Theme& t = core::themeOf(this);
  const theme::TextStyle secondary = t.text.bodySmall.withColor(t.colors.onSurfaceVariant);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(t.spacing.m);

  QLabel* title = text(texts_.title, t.dialog.title, this);
  title->setObjectName(QStringLiteral("avatarCropTitle"));
  column->addWidget(title);
  viewport_ = new AvatarCropViewport(this);
  column->addWidget(viewport_, 0, Qt::AlignHCenter);
  QLabel* hint = text(texts_.hint, secondary, this);
  hint->setAlignment(Qt::AlignHCenter);
  column->addWidget(hint);

  zoomBand_ = new QWidget(this);
  // The band keeps this height while refresh hides its children, so the dialog does not change
  // size when the image arrives.
  zoomBand_->setFixedHeight(kZoomBandHeight);
  auto* band = new QVBoxLayout(zoomBand_);
  band->setContentsMargins(0, 0, 0, 0);
  band->setSpacing(0);
  auto* zoomLine = new QHBoxLayout;
  zoomLine->addWidget(text(texts_.zoom, t.text.labelMedium.withColor(t.colors.onSurface), this));
  zoomLine->addStretch(1);
  zoomValue_ = text(QString(), t.text.labelMedium.withColor(t.colors.onSurface), this);
  zoomValue_->setObjectName(QStringLiteral("avatarCropZoomValue"));
  zoomLine->addWidget(zoomValue_);
  // Adding the line to the band's layout makes zoomBand_ the parent of its labels, which is how
  // refresh finds them.
  band->addLayout(zoomLine);
  auto* sliderLine = new QHBoxLayout;
  sliderLine->setSpacing(t.spacing.s);
  QLabel* minus =
      text(QStringLiteral("−"), t.text.titleMedium.withColor(t.colors.onSurfaceVariant), this);
  QLabel* plus =
      text(QStringLiteral("+"), t.text.titleMedium.withColor(t.colors.onSurfaceVariant), this);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("avatarCropSlider"));
  slider_->setRange(0, kSliderSteps);
  sliderLine->addWidget(minus);
  sliderLine->addWidget(slider_, 1);
  sliderLine->addWidget(plus);
  band->addLayout(sliderLine);
  auto* labelsLine = new QHBoxLayout;
  labelsLine->addWidget(text(texts_.zoomOut, secondary, this));
  labelsLine->addStretch(1);
  labelsLine->addWidget(text(texts_.zoomIn, secondary, this));
  band->addLayout(labelsLine);
  column->addWidget(zoomBand_);

  buttons_ = new QWidget(this);
  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(t.dialog.actionsSpacing);
  row->addStretch(1);
  QPushButton* cancelButton = core::makeDialogButton(texts_.cancel, false);
  cancelButton->setObjectName(QStringLiteral("cancelButton"));
  save_ = core::makeDialogButton(texts_.save, false);
  save_->setObjectName(QStringLiteral("saveButton"));
  row->addWidget(cancelButton);
  row->addWidget(save_);
  savingRing_ = new core::CircularProgressIndicator(20, 2, this);
  // The buttons and the saving ring share this row; refresh shows one or the other by saving_.
  auto* actions = new QHBoxLayout;
  actions->addWidget(buttons_, 1);
  actions->addWidget(savingRing_, 0, Qt::AlignRight | Qt::AlignVCenter);
  column->addLayout(actions);

  connect(cancelButton, &QPushButton::clicked, this, &AvatarCropDialog::cancel);
  connect(save_, &QPushButton::clicked, this, &AvatarCropDialog::save);
  connect(slider_, &QSlider::valueChanged, this, &AvatarCropDialog::setScaleFromSlider);
  // Needs the widgets created above, and puts them in the loading state the fields start with.
  refresh();
}

void AvatarCropDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown more than once; later shows must not queue another load.
  if (started_) return;
  started_ = true;
  // Decoding waits for the event loop, so the show event returns first. With this as the context,
  // the call is dropped if the dialog is destroyed before then.
  QTimer::singleShot(0, this, &AvatarCropDialog::load);
}

void AvatarCropDialog::load() {
  started_ = true;
  // loading_ turns false on the first pass, whether decoding worked or not, so a second call does
  // nothing.
  if (!loading_) return;
  QImage decoded = QImage::fromData(picked_);
  loading_ = false;
  if (decoded.isNull()) {
    error_ = QString::fromLatin1(kLoadFailed);
    refresh();
    return;
  }
  image_ = std::move(decoded);
  geometry_ = AvatarCropGeometry(image_.size());
  viewport_->setImage(&image_);
  // Blocking the signal keeps the slider's reset from reaching setScaleFromSlider, so the scale
  // stays as the new geometry set it.
  const QSignalBlocker quiet(slider_);
  slider_->setValue(0);
  refresh();
}

QString AvatarCropDialog::zoomText() const {
  return geometry_.zoomText();
}

void AvatarCropDialog::panBy(QPointF delta) {
  // The crop must not move during a save, and without an image there is nothing to pan.
  if (saving_ || image_.isNull()) return;
  geometry_.panBy(delta);
  viewport_->update();
}

void AvatarCropDialog::setScaleFromSlider(int value) {
  if (image_.isNull() || saving_) return;
  const double fraction = double(value) / kSliderSteps;
  // Maps the slider linearly onto the scale range: with limits of 0.5 and 2, value 500 gives 0.5 +
  // 0.5 * 1.5 = 1.25.
  geometry_.setScale(geometry_.minScale() +
                     fraction * (geometry_.maxScale() - geometry_.minScale()));
  refresh();
}

void AvatarCropDialog::save() {
  // The dialog's keyboard shortcut calls save directly, past the disabled button, so the state is
  // checked here too.
  if (image_.isNull() || saving_) return;
  saving_ = true;
  refresh();
  QByteArray png = renderAvatarPng(image_, geometry_.cropRect());
  // The picked bytes are a usable fallback, since load decoded image_ from them.
  if (png.isEmpty()) png = picked_;
  saving_ = false;
  // Stays last: the callback closes the route showing this dialog, so no member is touched after
  // it.
  if (close_) close_(png);
}

void AvatarCropDialog::cancel() {
  if (close_) close_(std::nullopt);
}

void AvatarCropDialog::refresh() {
  const bool ready = !loading_ && error_.isEmpty() && !image_.isNull();
  zoomBand_->setVisible(true);
  // Hides the children rather than the band, whose fixed height then still holds the space.
  for (QWidget* child : zoomBand_->findChildren<QWidget*>())
    child->setVisible(ready);
  const QString percent = geometry_.zoomText();
  zoomValue_->setText(ready ? percent : QString());
  slider_->setEnabled(ready && !saving_);
  slider_->setAccessibleDescription(percent);
  save_->setEnabled(ready);
  buttons_->setVisible(!saving_);
  savingRing_->setVisible(saving_);
  viewport_->refresh();
}

core::Task<std::optional<QByteArray>> showAvatarCropDialog(QByteArray picked, AvatarCropTexts texts,
                                                           QObject* context) {
  const QWidget* window = qobject_cast<QWidget*>(context);
  // The builder holds its own copies of the bytes and texts, so it does not depend on this
  // function's parameters.
  core::DialogBuilder builder = [picked, texts](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    auto* dialog = new AvatarCropDialog(picked, texts);
    // Narrow windows leave the window width less 32 for the dialog, never less than the viewport.
    const int room = ctx.windowSize().width() - 32 - 48;
    // A window 450 wide gives 450 - 32 - 48 = 370; one 360 wide gives 280, which is raised to the
    // viewport's 320.
    dialog->setFixedWidth(std::clamp(room, kViewportSide, kContentWidth));
    // An empty optional means Cancel and dismisses the route, so the awaiting caller gets no
    // value; bytes become the route's result.
    dialog->setOnClose([route](std::optional<QByteArray> bytes) {
      if (bytes)
        route->pop(*bytes);
      else
        route->dismiss();
    });
    panel->setContent(dialog, false);
    return core::dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, [dialog] { dialog->save(); }, true);
  };
  core::Task<std::optional<QByteArray>> shown =
      core::showRootDialog<QByteArray>(window, std::move(builder));
  co_return co_await shown;
}

} // namespace yorb::auth
