#pragma once

// Snack bars: a title and a message in a floating bar for 3 s, at the top of the window unless
// the bottom is asked for, queued one after another. Logic asks for them here without knowing
// the widget; the root user interface installs the sink (until then a request is only logged).

#include <QString>

#include <functional>

namespace yorb::core {

struct SnackbarRequest {
  QString title;
  QString message;
  bool atBottom = false;
  int durationMs = 3000;
};

struct SnackbarSink {
  std::function<void(const SnackbarRequest&)> show;
  // Closes the bar on screen, if any; the queued ones follow.
  std::function<void()> closeCurrent;
};

void setSnackbarSink(SnackbarSink sink);
// Texts are shown as given (callers translate); a request with both texts blank shows nothing.
void requestSnackbar(const QString& title, const QString& message, bool atBottom = true);
void requestSnackbar(const SnackbarRequest& request);
void closeCurrentSnackbar();

} // namespace yorb::core
