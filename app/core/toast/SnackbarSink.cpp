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
  if (title.trimmed().isEmpty() && message.trimmed().isEmpty()) return;
  if (sink().show) {
    sink().show(SnackbarRequest{title, message, atBottom});
    return;
  }
  qInfo().noquote() << QStringLiteral("Snackbar (no view): ") + title + QStringLiteral(" / ") +
                           message;
}

void closeCurrentSnackbar() {
  if (sink().closeCurrent) sink().closeCurrent();
}

} // namespace yorb::core
