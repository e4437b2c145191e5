#pragma once

// The call screens of the root overlay: the call overlay (which shows the agent call card instead
// for a call the user started towards an agent while that agent handles it) and the minimised call
// bar. Both are rebuilt from the call controller whenever its state changes.

#include "calls/CallFrames.h"

#include "calls/CallSession.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace yorb::calls {

class CallController;
class CallStatusLabel;

// Rebuilds its content once per event-loop turn after any of the controller's states changed.
class CallScreenBase : public QWidget {
  Q_OBJECT
public:
  CallScreenBase(CallController& controller, CallFrameSender send, QWidget* parent);
  // How many times the content was built; tests read it.
  int builds() const { return builds_; }

protected:
  virtual void rebuild() = 0;
  void scheduleRebuild();
  // Removes the current content's widgets and gives the content area back.
  QWidget* freshContent();

  QPointer<CallController> controller_;
  CallFrameSender send_;

private:
  QWidget* content_ = nullptr;
  bool pending_ = false;
  int builds_ = 0;
  std::vector<QPropertyNotifier> notifiers_;
};

// The compact dark card of an agent call: person, name, status, badge and the controls; no modes.
class AgentCallCard : public QWidget {
  Q_OBJECT
public:
  AgentCallCard(CallController& controller, const CallFrameSender& send, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
};

class CallOverlay : public CallScreenBase {
  Q_OBJECT
public:
  CallOverlay(CallController& controller, CallFrameSender send, QWidget* parent = nullptr);

protected:
  void rebuild() override;
  void paintEvent(QPaintEvent*) override;

private:
  void buildFullOverlay(QWidget* content);
  bool dimmed_ = false;
};

class MinimizedCallBar : public CallScreenBase {
  Q_OBJECT
  Q_PROPERTY(qreal pulse READ pulse WRITE setPulse)
public:
  MinimizedCallBar(CallController& controller, CallFrameSender send, QWidget* parent = nullptr);

  qreal pulse() const { return pulse_; }
  void setPulse(qreal scale);

protected:
  void rebuild() override;
  void paintEvent(QPaintEvent*) override;

private:
  qreal pulse_ = 1.0;
  QWidget* dot_ = nullptr;
};

} // namespace yorb::calls
