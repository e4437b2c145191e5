/*
 * Passes calls in either direction to that direction's handler, and keeps one channel per name in
 * a registry.
 */
#include "core/channel/MethodChannel.h"

#include <QCoreApplication>
#include <QHash>

namespace yorb {

MethodChannel::MethodChannel(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

MethodResult MethodChannel::invokeMethod(const QString& method, const QVariant& arguments) const {
  if (!handler_) return MethodResult::missingPlugin(name_, method);
  return handler_(MethodCall{method, arguments});
}

MethodResult MethodChannel::callFromNative(const QString& method, const QVariant& arguments) const {
  if (!libraryHandler_) return MethodResult::missingPlugin(name_, method);
  return libraryHandler_(MethodCall{method, arguments});
}

MethodChannel* MethodChannel::named(const QString& name) {
  static QHash<QString, MethodChannel*> channels;
  auto it = channels.find(name);
  if (it != channels.end()) return it.value();
  // Owned by the application object, so callers must not delete it.
  auto* channel = new MethodChannel(name, QCoreApplication::instance());
  // Without this, a lookup after the channel's destruction would return a dangling pointer; now it
  // creates a new channel, which starts without handlers.
  QObject::connect(channel, &QObject::destroyed, [name] { channels.remove(name); });
  channels.insert(name, channel);
  return channel;
}

} // namespace yorb
