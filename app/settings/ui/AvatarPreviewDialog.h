#pragma once

// The avatar preview of the me page: the title, the avatar large, and a hint. Tapping the avatar
// (unless an upload runs) closes the preview and offers the sources of a new one.

#include "core/async/Task.h"

class QWidget;

namespace yorb::settings {

class MePageController;

// Completes when the preview has closed.
core::Task<void> showAvatarPreviewDialog(MePageController& controller, const QWidget* context);

} // namespace yorb::settings
