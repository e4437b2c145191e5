/*
 * Turns a block's export boundary into PNG bytes: the pixel ratio is worked out first, then the
 * task waits once and encodes. Only weak references cross the wait, so a block deleted meanwhile
 * yields a success without bytes, not an error.
 */
#include "richtext/ui/ExportBoundaryPng.h"

#include "core/async/Awaiters.h"
#include "richtext/ExportPixelRatio.h"

#include <QPointer>
#include <QWidget>

namespace yorb::richtext {

namespace {

using Result = core::Outcome<std::optional<QByteArray>>;

core::Task<Result> exportBoundary(QPointer<const QWidget> block,
                                  std::weak_ptr<const ExportBoundary> weak) {
  std::shared_ptr<const ExportBoundary> boundary = weak.lock();
  if (!boundary || !block) co_return Result::success(std::nullopt);
  const QSizeF size = boundary->boundarySize();
  const double ratio =
      computeExportPixelRatio(size.width(), size.height(), block->devicePixelRatioF());
  // Held across the wait, this reference would keep the boundary alive after its owner let go, and
  // the second lock() could not notice.
  boundary.reset();
  // After the frame being built, so the boundary shows its latest state.
  co_await core::delay(0);
  boundary = weak.lock();
  if (!block || !boundary) co_return Result::success(std::nullopt);
  core::Outcome<QByteArray> png = encodeBoundaryPng(*boundary, ratio);
  if (!png.ok()) co_return Result::fromError(png.error());
  co_return Result::success(std::move(png).value());
}

} // namespace

PendingPngBytes exportBoundaryToPng(const QWidget* block, const ExportKey& key) {
  std::shared_ptr<const ExportBoundary> boundary = key.boundary();
  return exportBoundary(QPointer<const QWidget>(block), boundary);
}

} // namespace yorb::richtext
