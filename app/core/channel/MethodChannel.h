#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace yorb {

struct MethodCall {
  QString method;
  QVariant arguments; // null when the call carries none
};

// The answer of a channel call: a value, a platform error, "not implemented" by the handler, or
// "missing plugin" when nothing on the other side answers the channel at all.
struct MethodResult {
  enum class Kind { success, error, notImplemented, missingPlugin };
  Kind kind = Kind::success;
  QVariant value;
  QString errorCode;
  QString errorMessage;

  static MethodResult success(QVariant v = {}) { return {Kind::success, std::move(v), {}, {}}; }
  static MethodResult error(QString code, QString message) {
    return {Kind::error, {}, std::move(code), std::move(message)};
  }
  static MethodResult notImplemented() { return {Kind::notImplemented, {}, {}, {}}; }
  static MethodResult missingPlugin(const QString& channel, const QString& method) {
    return {
        Kind::missingPlugin,
        {},
        QStringLiteral("missing_plugin"),
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel)};
  }
  bool ok() const { return kind == Kind::success; }
};

// A named channel between the library and a native side. Calls are answered synchronously on the
// UI thread; a channel without a handler answers every call with missing-plugin. Calls the native
// side makes reach the library's own handler the same way.
class MethodChannel : public QObject {
  Q_OBJECT
public:
  using Handler = std::function<MethodResult(const MethodCall&)>;

  explicit MethodChannel(QString name, QObject* parent = nullptr);

  const QString& name() const { return name_; }
  void setMethodCallHandler(Handler handler) { handler_ = std::move(handler); }
  bool hasHandler() const { return static_cast<bool>(handler_); }
  MethodResult invokeMethod(const QString& method, const QVariant& arguments = {}) const;

  // The library's side: what answers the calls the native side makes.
  void setLibraryCallHandler(Handler handler) { libraryHandler_ = std::move(handler); }
  // A call from the native side; missing-plugin while the library installed no handler.
  MethodResult callFromNative(const QString& method, const QVariant& arguments = {}) const;

  // The process-wide channel of a name. Channels whose native side exists get a handler from the
  // host; every other one stays without and answers missing-plugin.
  static MethodChannel* named(const QString& name);

private:
  QString name_;
  Handler handler_;
  Handler libraryHandler_;
};

} // namespace yorb
