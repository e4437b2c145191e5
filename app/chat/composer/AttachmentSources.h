#pragma once

// Where the chat's attachment flows get files from: the file, video and image pickers, the image
// editor and the permission check. The interface installs the desktop's own (dialogs, the
// camera); tests install fakes. Each is optional: a missing one picks nothing.

#include "core/async/Task.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::chat {

// A file the user picked: on disk (`path`) or, from sources without one, as bytes.
struct PickedFile {
  QString name;
  QString path;
  QByteArray bytes;
};

// A dropped item of the chat page, in drop order.
struct DroppedItem {
  QString path;
  QString mimeType;
  bool isDirectory = false;
};

struct EditedImageResult {
  QByteArray bytes;
  QString fileName;
  QString contentType;
};

enum class DevicePermission { camera, microphone };

struct AttachmentSources {
  // Several files of the given extensions; empty when cancelled.
  std::function<core::Task<QList<PickedFile>>(QStringList extensions)> pickFiles;
  // One video from the camera or the gallery; none when cancelled.
  std::function<core::Task<std::optional<PickedFile>>(bool camera)> pickVideo;
  // One still from the camera, or several images from the gallery; empty when cancelled.
  std::function<core::Task<QList<PickedFile>>(bool camera)> pickImages;
  // The image editor on a staged image; none when the user left it.
  std::function<core::Task<std::optional<EditedImageResult>>(EditedImageResult)> editImage;
  // Whether the camera can take a still (`video` false) or record a video here; none: it
  // cannot, and no camera entry is offered.
  std::function<bool(bool video)> canCapture;
  // True when every permission is granted; the desktop asks nobody and grants at once.
  std::function<core::Task<bool>(QList<DevicePermission>)> ensurePermissions;

  // The process-wide sources.
  static AttachmentSources& current();
};

} // namespace yorb::chat
