#pragma once

#include "richtext/ExportBoundary.h"

class QWidget;

namespace yorb::richtext {

// The export boundary that `key` names, as PNG bytes at computeExportPixelRatio of its size and
// the block's device pixel ratio, rendered once the current frame has been drawn. None when the
// key names no boundary or the block went away meanwhile; a failure when the image cannot be
// drawn or encoded.
PendingPngBytes exportBoundaryToPng(const QWidget* block, const ExportKey& key);

} // namespace yorb::richtext
