/*
 * Hands toasts to the one installed sink, or logs them while there is none.
 */
#include "core/toast/ToastSink.h"

#include <QDebug>

namespace yorb::core {

namespace {

ToastSink& sink() {
  static ToastSink installed;
  return installed;
}

} // namespace

void setToastSink(ToastSink installed) {
  sink() = std::move(installed);
}

void requestToast(const QString& text, bool isError) {
  // Trimmed once here, so that the sink and the log get the same text.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return;
  if (sink()) {
    sink()(trimmed, isError);
    return;
  }
  qInfo().noquote() << QStringLiteral("Toast (no view): ") + trimmed;
}

} // namespace yorb::core
