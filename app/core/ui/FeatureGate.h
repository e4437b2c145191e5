#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace yorb::core {

class FeatureFlagService;
class ServiceRegistry;

// Shows its child while the feature flag `feature` is on and nothing (the gate hides itself, so
// it takes no room) while it is off, following every change of the flags. Without a registered
// FeatureFlagService it shows nothing.
class FeatureGate : public QWidget {
  Q_OBJECT
public:
  FeatureGate(QString feature, QWidget* child, QWidget* parent = nullptr,
              ServiceRegistry* registry = nullptr);

  QWidget* child() const { return child_; }
  bool isOpen() const { return open_; }

private:
  void follow();

  QString feature_;
  QWidget* child_;
  QPointer<FeatureFlagService> flags_;
  bool open_ = false;
};

} // namespace yorb::core
