/*
 * Cancels once: the flag and the reason are stored before the signal, so its slots can read both.
 */
#include "core/http/CancelToken.h"

namespace yorb::http {

void CancelTokenState::cancel(const QString& reason) {
  if (cancelled_) return;
  cancelled_ = true;
  reason_ = reason;
  Q_EMIT cancelled();
}

} // namespace yorb::http
