#pragma once

// The account deletion dialog, opened by the settings: the user types the confirmation word and
// presses the destructive button; a click beside the dialog does not close it.

#include "core/async/Task.h"

class QWidget;

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::auth {

class AccountDeletion {
public:
  AccountDeletion() = delete;

  // Completes when the dialog has closed.
  static core::Task<void> confirmAndDelete(const QWidget* screen,
                                           core::ServiceRegistry* registry = nullptr);
};

} // namespace yorb::auth
