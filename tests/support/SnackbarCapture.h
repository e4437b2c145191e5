#pragma once

#include "core/toast/SnackbarSink.h"

#include <QList>

namespace yorb::test {

// The snack bars logic requested while it lives, and how often it closed the one on screen.
struct SnackbarCapture {
  QList<core::SnackbarRequest> shown;
  int closed = 0;
  SnackbarCapture() {
    core::setSnackbarSink(
        {[this](const core::SnackbarRequest& r) { shown.append(r); }, [this] { ++closed; }});
  }
  ~SnackbarCapture() { core::setSnackbarSink({}); }
  SnackbarCapture(const SnackbarCapture&) = delete;
  SnackbarCapture& operator=(const SnackbarCapture&) = delete;
  qsizetype size() const { return shown.size(); }
  const core::SnackbarRequest& last() const { return shown.last(); }
};

} // namespace yorb::test
