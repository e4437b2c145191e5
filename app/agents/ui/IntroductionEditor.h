#pragma once

// The expanded introduction editor: a larger surface for the controller's introduction field, with
// its own insert-id button. From 700 logical pixels of window width it is a centred panel (at most
// 720 wide and 80 % of the window high) over a backdrop of black at 35 % that closes it when
// tapped; narrower windows show it over the whole window. It edits the shared field itself, so
// closing it (collapse button, backdrop, Escape) only closes it.

#include "core/async/Task.h"
#include "core/ui/DialogParts.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QTextEdit;

namespace yorb::core {
class ModalRoute;
}

namespace yorb::agents {

class AgentEditController;

inline constexpr int kIntroductionEditorWideFrom = 700;
inline constexpr int kIntroductionEditorMaxWidth = 720;
inline constexpr qreal kIntroductionEditorMaxHeightFraction = 0.8;
inline constexpr int kIntroductionEditorFadeMs = 160;

class IntroductionEditor : public QWidget, public core::WindowFitting {
  Q_OBJECT
public:
  IntroductionEditor(AgentEditController& controller, core::ModalRoute* route,
                     QWidget* parent = nullptr);

  QTextEdit* field() const { return field_; }
  bool isPanel() const { return panel_; }

  void fitWindow(QSize window) override;
  QSize sizeHint() const override { return fitted_; }
  bool hasHeightForWidth() const override { return false; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QPointer<AgentEditController> controller_;
  QTextEdit* field_ = nullptr;
  QSize fitted_{kIntroductionEditorMaxWidth, 480};
  bool panel_ = true;
};

// Opens the editor over `context`'s window; completes when it has closed.
core::Task<void> openIntroductionEditor(const QWidget* context, AgentEditController& controller);

// The "@" sign drawn as an icon, for the insert-id buttons.
QIcon mentionIcon(qreal size, const QColor& color);

// A text button in the primary colour, no frame, a light tint while hovered or pressed.
void styleTextAction(QPushButton* button);

} // namespace yorb::agents
