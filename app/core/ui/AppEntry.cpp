/*
 * Fills the host's window with a centred label, which the window then owns, and shows it; a null
 * context or window returns 70 first.
 */
#include "core/HostInterface.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

extern "C" int yorb_app_main(yorb::HostContext* context) {
  if (context == nullptr || context->window == nullptr) return 70;
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  auto* label = new QLabel(QStringLiteral("Yorb"), root);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  context->window->setCentralWidget(root);
  context->window->show();
  return -1;
}
