#include "im/ImService.h"

namespace yorb::im {

void ImService::setEndpoint(const QString& wsUrl) {
  if (!wsUrl.isEmpty()) endpoint_ = wsUrl;
}

void ImService::resetRuntimeState() {
  Q_EMIT runtimeStateReset();
}

core::Task<void> ImService::resetForLogout() {
  resetRuntimeState();
  co_return;
}

core::Task<core::Outcome<void>> ImService::reloadUserState() {
  resetRuntimeState();
  co_return core::Outcome<void>::success();
}

} // namespace yorb::im
