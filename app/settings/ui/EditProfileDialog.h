#pragma once

// The dialog of the own profile: nickname, introduction and (once per account) username, with
// Cancel and Save; a click beside it does not close it. Save runs the me page controller's save.

#include "core/async/Task.h"
#include "records/AuthUser.h"

class QWidget;

namespace yorb::settings {

class MePageController;

// Completes when the dialog has closed.
core::Task<void> showEditProfileDialog(MePageController& controller, auth::AuthUser user,
                                       const QWidget* context);
// Closes the open edit dialog, if any.
void closeEditProfileDialog();

} // namespace yorb::settings
