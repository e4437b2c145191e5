#include "core/ui/FeatureGate.h"

#include "core/flags/FeatureFlagService.h"
#include "core/registry/ServiceRegistry.h"

#include <QVBoxLayout>

namespace yorb::core {

FeatureGate::FeatureGate(QString feature, QWidget* child, QWidget* parent,
                         ServiceRegistry* registry)
    : QWidget(parent), feature_(std::move(feature)), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  ServiceRegistry& services = registry ? *registry : ServiceRegistry::instance();
  flags_ = services.find<FeatureFlagService>();
  if (flags_) connect(flags_, &FeatureFlagService::featuresChanged, this, &FeatureGate::follow);
  follow();
}

void FeatureGate::follow() {
  open_ = flags_ && flags_->isEnabled(feature_);
  // A gate of its own (no parent yet) would open a window when shown: hide the child instead.
  if (parentWidget())
    setVisible(open_);
  else
    child_->setVisible(open_);
}

} // namespace yorb::core
