/*
 * Reads and sets the start-at-login state by calling the host program's method channel and turning
 * each answer into an Outcome. The answer is there when invokeMethod() returns, so the coroutines
 * finish without waiting for anything.
 */
#include "core/desktop/LoginItemLayer.h"

#include "core/HostInterface.h"
#include "core/channel/MethodChannel.h"

#include <QVariantMap>

namespace yorb::core {

namespace {

// Called for failed results only; code "denied" with message "no access" gives "denied: no
// access". Success has no text.
QString failureText(const MethodResult& result) {
  switch (result.kind) {
  case MethodResult::Kind::notImplemented:
    return QStringLiteral("login-item method not implemented");
  case MethodResult::Kind::error:
  case MethodResult::Kind::missingPlugin:
    return result.errorCode + QStringLiteral(": ") + result.errorMessage;
  case MethodResult::Kind::success:
    break;
  }
  return QString();
}

} // namespace

HostLoginItemLayer::HostLoginItemLayer(MethodChannel* channel)
    : channel_(channel ? channel
                       : MethodChannel::named(QString::fromLatin1(kLoginItemChannelName))) {}

void HostLoginItemLayer::setup(const QString& appName, const QString& appPath) {
  appName_ = appName;
  appPath_ = appPath;
}

Task<Outcome<bool>> HostLoginItemLayer::isEnabled() {
  const MethodResult result =
      channel_->invokeMethod(QString::fromLatin1(kLoginItemIsEnabledMethod));
  if (!result.ok()) co_return Outcome<bool>::failure(failureText(result));
  // toBool() would also convert other types, turning a number 1 into true and a missing value into
  // false, so anything but a real boolean is refused first.
  if (result.value.typeId() != QMetaType::Bool)
    co_return Outcome<bool>::failure(QStringLiteral("login-item state is not a boolean"));
  co_return Outcome<bool>::success(result.value.toBool());
}

Task<Outcome<void>> HostLoginItemLayer::setEnabled(bool enabled) {
  QVariantMap arguments;
  arguments.insert(QString::fromLatin1(kLoginItemEnabledKey), enabled);
  const MethodResult result =
      channel_->invokeMethod(QString::fromLatin1(kLoginItemSetEnabledMethod), arguments);
  if (!result.ok()) co_return Outcome<void>::failure(failureText(result));
  co_return Outcome<void>::success();
}

} // namespace yorb::core
