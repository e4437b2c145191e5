#pragma once

#include "core/toast/ToastSink.h"

#include <QList>
#include <QVariantList>

namespace yorb::test {

// The toasts logic requested while it lives, each as {text, isError}.
struct ToastCapture {
  QList<QVariantList> toasts;
  ToastCapture() {
    core::setToastSink([this](const QString& text, bool isError) {
      toasts.append({text, isError});
    });
  }
  ~ToastCapture() { core::setToastSink({}); }
  ToastCapture(const ToastCapture&) = delete;
  ToastCapture& operator=(const ToastCapture&) = delete;
  qsizetype size() const { return toasts.size(); }
  const QVariantList& operator[](qsizetype i) const { return toasts[i]; }
};

} // namespace yorb::test
