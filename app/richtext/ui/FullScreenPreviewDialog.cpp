/*
 * Opens an image preview over a darkened window and waits for it to close. The result is true once
 * the preview was shown and closed, whether or not anything was saved, and false when no route
 * could be opened.
 */
#include "richtext/ui/FullScreenPreviewDialog.h"

#include "core/ui/DialogParts.h"
#include "core/ui/RootDialog.h"
#include "media/ui/ZoomableImageViewer.h"

#include <cmath>

namespace yorb::richtext {

core::Task<bool> showFullScreenPreviewDialog(const QWidget* context, QColor backgroundColor,
                                             PendingPngBytes imageBytes, QString failureText,
                                             PreviewSaveAction onSave, double imagePixelRatio) {
  core::RootDialogOptions options;
  // The alpha is 0.92 * 255 = 234.6, rounded to 235.
  options.barrierColor = QColor(0, 0, 0, int(std::lround(0.92 * 255)));
  options.barrierDismissible = false;
  // The builder captures the parameters by reference; they live in this coroutine's frame, which
  // lasts through the wait below.
  const core::DialogBuilder builder = [&](core::DialogContext& dialog) -> QWidget* {
    core::ModalRoute* route = dialog.route();
    auto* preview = new ExportImagePreview(imageBytes, onSave, backgroundColor, failureText,
                                           [route] { route->dismiss(); });
    preview->setImagePixelRatio(imagePixelRatio);
    preview->viewer()->setOpensReadable(true);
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
