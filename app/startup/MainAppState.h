#pragma once

// The state of the real application's root: it hands the main window's lifecycle changes (shown,
// hidden, minimised; never a focus change) to the chat service, and after the first frame it runs
// the chat service's resume recovery and starts the deferred services (once per process, however
// often the root is built).

#include <QObject>
#include <QPointer>

#include <memory>

class QWindow;

namespace yorb::im {
class ImLifecycleObserver;
class ImWindowLifecycleWatcher;
} // namespace yorb::im

namespace yorb::startup {

class StartupContext;

class MainAppState : public QObject {
  Q_OBJECT
public:
  explicit MainAppState(StartupContext& context, QObject* parent = nullptr);
  ~MainAppState() override;

  // Watches the main window's visibility for the chat service's lifecycle handling.
  void initState(QWindow* window);
  // Called once the root's first frame has been drawn: runs the resume recovery, starts the
  // deferred services and opens a document handed over at launch, without waiting for any of
  // them. Only the first call of a state does anything.
  void afterFirstFrame();
  // Removes the lifecycle observer.
  void dispose();

private:
  StartupContext& context_;
  std::unique_ptr<im::ImLifecycleObserver> observer_;
  QPointer<im::ImWindowLifecycleWatcher> watcher_;
  bool firstFrameSeen_ = false;
};

} // namespace yorb::startup
