#pragma once

// The state of the real application's root: it hands application lifecycle changes to the chat
// service, and after the first frame it runs the chat service's resume recovery and starts the
// deferred services (once per process, however often the root is built).

#include <QMetaObject>
#include <QObject>

namespace yorb::startup {

class StartupContext;

class MainAppState : public QObject {
  Q_OBJECT
public:
  explicit MainAppState(StartupContext& context, QObject* parent = nullptr);
  ~MainAppState() override;

  // Registers the lifecycle observer.
  void initState();
  // Called once the root's first frame has been drawn: runs the resume recovery, starts the
  // deferred services and opens a document handed over at launch, without waiting for any of
  // them. Only the first call of a state does anything.
  void afterFirstFrame();
  // Removes the lifecycle observer.
  void dispose();

private:
  void onLifecycleChanged(Qt::ApplicationState state);

  StartupContext& context_;
  QMetaObject::Connection lifecycle_;
  bool firstFrameSeen_ = false;
};

} // namespace yorb::startup
