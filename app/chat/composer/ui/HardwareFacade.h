#pragma once

// HardwareFacade: the pickers of the device. An image comes from a file dialog (the gallery) or,
// when the device has a camera, as one still taken by the default camera. The desktop asks for
// no permission first; a refused camera shows as an error, which yields nothing.

#include "core/async/Task.h"

#include <QString>

#include <optional>

class QWidget;

namespace yorb::chat {

class HardwareFacade {
public:
  HardwareFacade() = delete;

  // True when the system lists a video input.
  static bool hasCamera();
  // The picked (or taken) image file; none when cancelled or failed (logged as
  // "HardwareFacade error: " and the error).
  static core::Task<std::optional<QString>> pickImage(bool camera = false,
                                                      QWidget* parent = nullptr);
  // The chat's attachment sources on this desktop: file dialogs for files, videos and images,
  // the camera for a still (offered only when a camera is listed), the image editor for a staged
  // image. Recording a video with the camera is not offered here: asked for anyway, that pick is
  // logged as "HardwareFacade video error: " and yields nothing. No permission is asked for.
  static void installAttachmentSources();
};

} // namespace yorb::chat
