#pragma once

// A shown window of `size` that stands in for the chat page under a dialog or a sheet: a label,
// room below it, and the overlay host the dialogs open on.

#include "core/ui/OverlayHost.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace yorb::test {

inline std::unique_ptr<QWidget> overlayHostWindow(QSize size) {
  auto w = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(w.get());
  layout->addWidget(new QLabel(QStringLiteral("Chat")));
  layout->addStretch(1);
  w->resize(size);
  w->show();
  core::OverlayHost::install(w.get());
  return w;
}

} // namespace yorb::test
