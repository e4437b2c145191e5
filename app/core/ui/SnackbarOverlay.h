#pragma once

// The snack bars of the root window: one bar at a time, 3 s each unless asked otherwise, queued; a
// title in bold over the message, at the bottom (or top) centre of the window, at most 560 wide.
// Transparent for the mouse.

#include "core/toast/SnackbarSink.h"

#include <QList>
#include <QWidget>

namespace yorb::core {

class SnackbarOverlay : public QWidget {
  Q_OBJECT
public:
  static constexpr int kLifetimeMs = 3000;

  // The overlay of the root window, created on first use; none without a root overlay.
  static SnackbarOverlay* root();

  void show(const SnackbarRequest& request);
  void closeCurrent();
  const QList<SnackbarRequest>& queue() const { return queue_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  explicit SnackbarOverlay(QWidget* parent = nullptr);
  void armCurrent();

  QList<SnackbarRequest> queue_;
  quint64 shown_ = 0; // counts the bars put up; a timer of an earlier one does nothing
};

} // namespace yorb::core
