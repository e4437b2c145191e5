/*
 * Passes snack bar requests to the one sink of the process. A request made before a sink is
 * installed is logged and not kept for later.
 */
#include "core/toast/SnackbarSink.h"

#include <QDebug>

namespace yorb::core {

namespace {

SnackbarSink& sink() {
  static SnackbarSink installed;
  return installed;
}

} // namespace

void setSnackbarSink(SnackbarSink installed) {
  sink() = std::move(installed);
}

void requestSnackbar(const QString& title, const QString& message, bool atBottom) {
  requestSnackbar(SnackbarRequest{title, message, atBottom});
}

void requestSnackbar(const SnackbarRequest& request) {
  // One text that is not blank is enough; both then go on untrimmed.
  if (request.title.trimmed().isEmpty() && request.message.trimmed().isEmpty()) return;
  if (sink().show) {
    sink().show(request);
    return;
  }
  qInfo().noquote() << QStringLiteral("Snackbar (no view): ") + request.title +
                           QStringLiteral(" / ") + request.message;
}

void closeCurrentSnackbar() {
  // Without an installed sink there is no bar to close.
  if (sink().closeCurrent) sink().closeCurrent();
}

} // namespace yorb::core
