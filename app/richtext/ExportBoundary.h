#pragma once

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <memory>
#include <optional>

namespace yorb::richtext {

// A part of a block that can be exported as a picture on its own: tables, formulas, diagrams.
// It draws itself whole at its own size, whatever part of it the screen shows.
class ExportBoundary {
public:
  virtual ~ExportBoundary() = default;
  // Logical pixels.
  virtual QSizeF boundarySize() const = 0;
  // The boundary at `pixelRatio` image pixels per logical pixel; a null image when it cannot be
  // drawn (too large to hold, or out of memory).
  virtual QImage renderBoundary(double pixelRatio) const = 0;
};

// Names the export boundary of a block. The block owns the key; the view that draws the part to
// export attaches its boundary, and the key forgets it when the view lets it go.
class ExportKey {
public:
  void attach(const std::shared_ptr<const ExportBoundary>& boundary) { boundary_ = boundary; }
  std::shared_ptr<const ExportBoundary> boundary() const { return boundary_.lock(); }

private:
  std::weak_ptr<const ExportBoundary> boundary_;
};

// PNG bytes of an export; none when there was nothing to export.
using PendingPngBytes = core::Task<core::Outcome<std::optional<QByteArray>>>;

// The boundary rendered at `pixelRatio` and encoded as PNG. Fails when it cannot be drawn or the
// encoder yields nothing ("Exported image bytes are empty"); the image is released either way.
core::Outcome<QByteArray> encodeBoundaryPng(const ExportBoundary& boundary, double pixelRatio);

} // namespace yorb::richtext
