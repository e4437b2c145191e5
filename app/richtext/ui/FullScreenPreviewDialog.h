#pragma once

#include "core/async/Task.h"
#include "media/ui/LoadingImagePreview.h"
#include "richtext/ExportBoundary.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace yorb::richtext {

// The save action of a preview: given the PNG bytes, whether the file was written.
using PreviewSaveAction = chat::LoadedImageSaveAction;

// The content of the full-screen preview of an export: the picture preview that waits for the
// image (a spinner, then the zoomable image with its save button, or the failure text when no
// image came), on the block's background colour. The close button and Escape close it.
using ExportImagePreview = chat::LoadingImagePreview;

// Opens the preview over the whole window on a black barrier at 92 % that a click does not
// dismiss, and completes when it has been closed: true then, false when it could not be opened
// (no window to show it in).
core::Task<bool> showFullScreenPreviewDialog(const QWidget* context, QColor backgroundColor,
                                             PendingPngBytes imageBytes, QString failureText,
                                             PreviewSaveAction onSave, double imagePixelRatio = 1);

} // namespace yorb::richtext
