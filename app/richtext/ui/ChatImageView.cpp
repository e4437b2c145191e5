/*
 * Shows one chat image full screen and saves its file. A resize asks the image slot for a decode
 * at the viewer's pixel size, unless an earlier request was large enough, and settled() then hands
 * the base class the picture or a failure face. Saving takes a separate path: it loads the file's
 * bytes through loadBytes() and writes those, so it does not depend on the decoded picture.
 * state() is read straight from the slot, while failedShown_ only keeps the failure face from
 * being built again.
 */
#include "richtext/ui/ChatImageView.h"

#include "core/i18n/Translations.h"
#include "core/images/NetworkImageLoader.h"
#include "core/images/RemoteImageBytes.h"
#include "core/log/Log.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/CustomToast.h"
#include "core/ui/IconView.h"
#include "core/ui/ToastOverlay.h"
#include "media/ui/ZoomableImageViewer.h"
#include "richtext/ChatImageFileName.h"
#include "richtext/OutputDirectory.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::richtext {

namespace {

// White at 179 / 255, about 70 %, shared by the spinner, the broken-image icon and the label.
const QColor kFaceColour(255, 255, 255, 179);

// The layout makes `inner` a child of the new face. The face itself has no parent yet, so the
// caller has to pass it on.
QWidget* centred(QWidget* inner) {
  auto* face = new QWidget;
  auto* grid = new QGridLayout(face);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->addWidget(inner, 0, 0, Qt::AlignCenter);
  return face;
}

} // namespace

// Nothing is loaded here: the decode size depends on the viewer's size, so the first request comes
// from resizeEvent().
ChatImageView::ChatImageView(QUrl url, QString alt, core::NetworkImageLoader* cache,
                             std::function<void()> close, QWidget* parent)
    : chat::ImageZoomPreview(Qt::black, i18n::tr(u"chat_image_preview_download"), std::move(close),
                             parent),
      url_(std::move(url)), alt_(std::move(alt)), cache_(cache) {
  auto* spinner = new core::CircularProgressIndicator(36, 2.4);
  spinner->setObjectName(QStringLiteral("chat_image_view_spinner"));
  spinner->setColor(kFaceColour);
  setFace(centred(spinner));
  setSaveAction([this] { return save(); });
}

ChatImageView::State ChatImageView::state() const {
  switch (slot_.state()) {
  case core::NetworkImageSlot::State::loaded:
    return State::loaded;
  case core::NetworkImageSlot::State::failed:
    return State::failed;
  default:
    return State::loading;
  }
}

// Builds a new widget on each call. A label that is empty or only blanks is left out, and the icon
// stands alone.
QWidget* ChatImageView::failureFace() const {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* icon = new core::IconView(theme::AppIcon::brokenImage, 38);
  icon->setColor(kFaceColour);
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  if (const QString label = alt_.trimmed(); !label.isEmpty()) {
    auto* text = new QLabel(label);
    text->setObjectName(QStringLiteral("chat_image_view_failure_label"));
    // QLabel would otherwise guess the format and could render a label that looks like markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, kFaceColour);
    text->setPalette(palette);
    layout->addWidget(text);
  }
  column->setObjectName(QStringLiteral("chat_image_view_failure"));
  return centred(column);
}

// The base class handles the event first, because request() reads the viewer's size.
void ChatImageView::resizeEvent(QResizeEvent* event) {
  chat::ImageZoomPreview::resizeEvent(event);
  request();
}

void ChatImageView::request() {
  // Decoded at the size the picture is shown at, on this screen's pixels; again only when the
  // window grows past what was decoded.
  const qreal ratio = devicePixelRatioF();
  const QSize wanted(int(std::ceil(std::max(1, viewer()->width()) * ratio)),
                     int(std::ceil(std::max(1, viewer()->height()) * ratio)));
  // A viewer without an area asks for nothing and leaves requested_ as it was, so the next resize
  // tries again.
  if (!cache_ || viewer()->width() <= 0 || viewer()->height() <= 0) return;
  // Both sides must fit: after a request for 1600 × 1200, a wanted 1200 × 900 is skipped, while
  // 1200 × 1300 asks again.
  if (requested_.isValid() && requested_.width() >= wanted.width() &&
      requested_.height() >= wanted.height())
    return;
  // Recorded before the outcome is known, so a failed load is not repeated until the window grows
  // past this size.
  requested_ = wanted;
  core::ImageDecodeSize size;
  size.width = wanted.width();
  size.height = wanted.height();
  slot_.request(cache_, url_, size, this, [this] { settled(); });
  // An outcome that is already there when the call returns is applied at once. Should the callback
  // report the same failure too, failedShown_ keeps its face from being built twice.
  if (slot_.settled()) settled();
}

void ChatImageView::settled() {
  if (slot_.state() == core::NetworkImageSlot::State::loaded) {
    // A larger decode can succeed after a failure; clearing the flag lets a later failure show its
    // face again.
    failedShown_ = false;
    setImage(slot_.image());
    return;
  }
  if (slot_.state() == core::NetworkImageSlot::State::failed && !failedShown_) {
    failedShown_ = true;
    // Clears the picture of an earlier, smaller decode, so that it does not stay beside the
    // failure face.
    setImage({});
    setFace(failureFace());
  }
}

// Static and with its arguments by value, so the coroutine reads nothing of the view while
// suspended. A failure of the cache is logged but not final: the result of the direct fetch, good
// or bad, is then what the caller gets.
core::Task<core::ImageBytesResult> ChatImageView::loadBytes(QUrl url,
                                                            core::NetworkImageLoader* cache) {
  if (cache) {
    core::Task<core::ImageBytesResult> cached = cache->loadBytes(url);
    core::ImageBytesResult bytes = co_await cached;
    if (bytes.ok()) co_return bytes;
    core::writeLog(QStringLiteral("ChatImageView.loadBytes: cache failed: ") + bytes.error);
  }
  core::Task<core::ImageBytesResult> fetched = core::fetchRemoteImageBytes(url);
  co_return co_await fetched;
}

core::Task<bool> ChatImageView::save() {
  // Both members are copied before the first suspension. Nothing after it reads the view, which
  // may be closed while the bytes load.
  const QUrl url = url_;
  // The cache is process-wide and outlives this view.
  core::NetworkImageLoader* cache = cache_;
  core::Task<core::ImageBytesResult> loading = loadBytes(url, cache);
  const core::ImageBytesResult bytes = co_await loading;
  if (!bytes.ok()) {
    core::writeLog(QStringLiteral("ChatImageView.save failed: ") + bytes.error);
    core::showToast(i18n::tr(u"chat_image_save_failed"), true);
    co_return false;
  }
  // Writes the bytes as loaded, not the picture decoded for the screen, so the file does not
  // depend on the window's size.
  const core::Outcome<SavedFileResult> saved = writeToOutputDirectory(
      bytes.bytes, chatImageFileName(url, QDateTime::currentMSecsSinceEpoch()));
  if (!saved.ok()) {
    core::writeLog(QStringLiteral("ChatImageView.save failed: ") + saved.error().message);
    core::showToast(i18n::tr(u"chat_image_save_failed"), true);
    co_return false;
  }
  core::showToast(i18n::tr(u"chat_image_saved", {{QStringLiteral("path"), saved.value().path}}),
                  false);
  co_return true;
}

} // namespace yorb::richtext
