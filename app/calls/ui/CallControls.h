#pragma once

// The building blocks of the call screens: the round control buttons, the status line (which ticks
// every second while shown), the status badge and the mode chips. None keeps call state: each is
// given what it shows, or reads the controller when it is rebuilt.

#include "calls/CallFrames.h"
#include "calls/CallPresentation.h"
#include "core/theme/AppIcons.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::calls {

class CallController;

// The call screens' own dark colours: they stay dark in both themes.
namespace callcolors {
inline const QColor kBackdrop = QColor(0x1B, 0x20, 0x2A);
inline const QColor kCard = QColor(0x25, 0x2B, 0x37);
inline const QColor kText = QColor(Qt::white);
inline const QColor kSecondaryText = QColor(255, 255, 255, 179);
inline const QColor kButtonOn = QColor(255, 255, 255, 77);  // brighter: muted mic, speaker on
inline const QColor kButtonOff = QColor(255, 255, 255, 31); // fainter
inline const QColor kHangUp = QColor(0xE5, 0x39, 0x35);
inline const QColor kAnswer = QColor(0x2E, 0xB8, 0x5C);
inline const QColor kAnswerWithAi = QColor(0x2F, 0x7D, 0xF6);
QColor badgeColor(CallBadgeTone tone);
} // namespace callcolors

// A round button with its icon and its label under it; `diameter` is the circle's.
class CallControlButton : public QAbstractButton {
  Q_OBJECT
public:
  CallControlButton(theme::AppIcon icon, const QString& label, const QColor& background,
                    QWidget* parent = nullptr, int diameter = 56);

  theme::AppIcon icon() const { return icon_; }
  QColor background() const { return background_; }
  // Without its label under it (the label stays the button's accessible name and tooltip).
  void setLabelShown(bool shown);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  theme::AppIcon icon_;
  QColor background_;
  int diameter_;
  bool labelShown_ = true;
  bool hovered_ = false;
};

// The incoming call card's answers are the same round button in their colours.
using IncomingCallButton = CallControlButton;

// The row of controls for a call: built from callControlsFor, each wired to the controller.
QWidget* buildCallControlRow(CallController& controller, const QList<CallControl>& controls,
                             const CallFrameSender& send, QWidget* parent, int diameter = 56);

// The status line; the compact form is the minimised bar's. It reads the controller's stopwatch
// at every tick (1 s while shown) and whenever it is given another call.
class CallStatusLabel : public QWidget {
  Q_OBJECT
public:
  CallStatusLabel(CallController& controller, bool compact, QWidget* parent = nullptr);

  void setCall(const CallSession& call);
  QString text() const;
  bool isTicking() const { return tick_.isActive(); }

protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

private:
  void refresh();

  QPointer<CallController> controller_;
  bool compact_;
  std::optional<CallSession> call_;
  core::CircularProgressIndicator* spinner_;
  QLabel* label_;
  QTimer tick_;
};

// The compact status line of the minimised bar.
class CallStatusLabelCompact : public CallStatusLabel {
  Q_OBJECT
public:
  explicit CallStatusLabelCompact(CallController& controller, QWidget* parent = nullptr)
      : CallStatusLabel(controller, true, parent) {}
};

// The pill under the status line, with its hint; hidden (taking no space) when there is none.
class CallStatusBadge : public QWidget {
  Q_OBJECT
public:
  explicit CallStatusBadge(QWidget* parent = nullptr);

  void setBadge(const std::optional<CallBadge>& badge);
  const std::optional<CallBadge>& badge() const { return badge_; }

private:
  std::optional<CallBadge> badge_;
  QWidget* pill_;
  QLabel* icon_;
  QLabel* text_;
  QLabel* hint_;
};

// The four mode chips; shown only for a call an agent handles for the user.
class CallModePanel : public QWidget {
  Q_OBJECT
public:
  CallModePanel(CallController& controller, CallFrameSender send, QWidget* parent = nullptr);

  void setCall(const CallSession& call, CallMode mode);
  // The chip of a mode, for tests and key navigation.
  QAbstractButton* chip(CallMode mode) const;

private:
  QPointer<CallController> controller_;
  CallFrameSender send_;
  QList<QAbstractButton*> chips_;
};

} // namespace yorb::calls
