#pragma once

// The incoming call card (the content of the incoming-call dialog) and the AI agent picker it
// opens. Both read the call controller and call its operations; the agents come from the owner of
// the user's agent lists, handed in by the start-up wiring.

#include "calls/CallFrames.h"
#include "calls/ui/IncomingCallDialogRoute.h"
#include "core/state/Observable.h"
#include "core/ui/DialogParts.h"
#include "records/Agent.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace yorb::calls {

class CallController;

// The user's own agents, and the object that holds them (the picker closes when it goes).
struct CallAgentSource {
  QPointer<QObject> owner;
  core::ObservableList<agents::Agent>* agents = nullptr;
};

// What the call dialogs reach beyond the controller.
struct CallDialogEnvironment {
  CallFrameSender send;
  CallAgentSource agents;
  // Opens a named route with its arguments (the voice agent creation page).
  std::function<void(QString route, QVariant arguments)> openRoute;
};

// A full-window dark screen with the caller and the three answers.
class IncomingCallCard : public QWidget, public core::WindowFitting {
  Q_OBJECT
public:
  IncomingCallCard(core::DialogContext& dialog, CallController& controller,
                   CallDialogEnvironment environment, QWidget* parent = nullptr);

  void fitWindow(QSize window) override;
  // The whole window, whatever its labels would wrap to.
  QSize sizeHint() const override { return window_; }
  bool hasHeightForWidth() const override { return false; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void rebuildName();

  core::ModalRoute* route_;
  QPointer<CallController> controller_;
  CallDialogEnvironment env_;
  QSize window_{420, 640};
  class QLabel* name_ = nullptr;
  QPropertyNotifier callNotifier_;
};

// The content builder to hand to incomingCallDialogOpener.
IncomingCallContentBuilder incomingCallCardBuilder(CallDialogEnvironment environment);

// The picker's candidates area and its cancel button; a tap outside dismisses it.
class AiAnswerAgentPicker : public QWidget {
  Q_OBJECT
public:
  AiAnswerAgentPicker(core::DialogContext& dialog, CallController& controller,
                      CallDialogEnvironment environment, QWidget* parent = nullptr);

  // The agents offered now, in order.
  QStringList offeredAgentIds() const { return offered_; }

private:
  void rebuildAgents();
  void choose(const agents::Agent& agent);
  void createVoiceAgent();

  core::ModalRoute* route_;
  QPointer<CallController> controller_;
  CallDialogEnvironment env_;
  QWidget* area_ = nullptr;
  QStringList offered_;
  QPropertyNotifier agentsNotifier_;
};

// Opens the picker over the application; when it closes without a choice while the call still
// rings, the incoming call card opens again.
void openAiAnswerAgentPicker(CallController& controller, CallDialogEnvironment environment);

} // namespace yorb::calls
