/*
 * Shows a preview whose picture arrives later. The constructor puts a spinner into the viewer and
 * waits for the bytes; arrived() then moves once to either the picture with its save action or the
 * failure text. The state is not stored but derived from `bytes_` and `failed_`. A press on save
 * runs through the base class's saveImage() and saveLoaded() to the caller's action.
 */
#include "media/ui/LoadingImagePreview.h"

#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "media/ui/ZoomableImageViewer.h"

#include <QGridLayout>
#include <QLabel>

namespace yorb::chat {

namespace {

// A face centred in the viewer.
QWidget* centred(QWidget* inner) {
  // The layout makes `inner` a child of `face`, so deleting the face deletes both.
  auto* face = new QWidget;
  auto* grid = new QGridLayout(face);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->addWidget(inner, 0, 0, Qt::AlignCenter);
  return face;
}

} // namespace

LoadingImagePreview::LoadingImagePreview(PendingImageBytes imageBytes, LoadedImageSaveAction onSave,
                                         QColor backgroundColor, QString errorText,
                                         std::function<void()> close, QWidget* parent)
    : ImageZoomPreview(backgroundColor, i18n::tr(u"chat_preview_save_image"), std::move(close),
                       parent),
      onSaveBytes_(std::move(onSave)), errorText_(std::move(errorText)) {
  auto* spinner = new core::CircularProgressIndicator(36, 2.4);
  spinner->setObjectName(QStringLiteral("chat_image_preview_spinner"));
  spinner->setColor(foregroundColor());
  // Set before the wait begins, so that whatever arrived() shows replaces the spinner and not the
  // other way round.
  setFace(centred(spinner));
  imageBytes.then(
      this, [this](const core::Outcome<std::optional<QByteArray>>& result) { arrived(result); });
}

QColor LoadingImagePreview::foregroundColor() const {
  // The toolkit's brightness estimate of the background.
  const QColor bg = backgroundColor();
  // The weights add up to 1, so a grey gives its own level: 127 comes to 0.498 and gets white, 128
  // comes to 0.502 and gets black. Pure red, at 0.21, counts as dark.
  const double luminance = 0.2126 * bg.redF() + 0.7152 * bg.greenF() + 0.0722 * bg.blueF();
  return luminance <= 0.5 ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 0x8A);
}

LoadingImagePreview::State LoadingImagePreview::state() const {
  if (bytes_) return State::loaded;
  return failed_ ? State::failed : State::loading;
}

void LoadingImagePreview::arrived(const core::Outcome<std::optional<QByteArray>>& result) {
  QImage image;
  // A failed load, a load without bytes and bytes that do not decode all leave the image null and
  // end in the same failure text.
  if (result.ok() && result.value()) image = QImage::fromData(*result.value());
  // Read only here, so a ratio set after the bytes have arrived has no effect. An 800 x 600
  // picture at ratio 2 counts as 400 x 300 logical pixels.
  if (!image.isNull() && pixelRatio_ > 0) image.setDevicePixelRatio(pixelRatio_);
  if (!image.isNull()) {
    // Keeps the bytes as received, so saving passes on the original data instead of encoding the
    // picture again.
    bytes_ = result.value();
    setImage(image);
    setSaveAction([this] { return saveLoaded(); });
    return;
  }
  failed_ = true;
  auto* text = new QLabel(errorText_);
  text->setObjectName(QStringLiteral("chat_image_preview_failure"));
  // Plain text keeps a message that contains markup from being rendered as such.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, foregroundColor());
  text->setPalette(palette);
  QFont font = text->font();
  font.setPixelSize(15);
  text->setFont(font);
  setFace(centred(text));
}

core::Task<bool> LoadingImagePreview::saveLoaded() {
  if (!bytes_ || !onSaveBytes_) co_return false;
  // The action receives its own QByteArray, which shares the data, and no member is read after
  // this call.
  const core::Task<bool> saving = onSaveBytes_(*bytes_);
  co_return co_await saving;
}

QRectF LoadingImagePreview::imageRect() const {
  const QRectF inViewer = viewer()->fittedImageRect();
  if (inViewer.isEmpty()) return {};
  // The viewer reports in its own coordinates; adding its position, (12, 60) in the base class's
  // layout, turns a corner at (100, 50) into (112, 110).
  return inViewer.translated(viewer()->pos());
}

} // namespace yorb::chat
