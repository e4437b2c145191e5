#pragma once

#include "diagrams/paint/ChatMermaidGanttView.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;
class QScrollBar;

namespace yorb::diagrams {

class ChatMermaidGanttCanvas;

// The gantt chart's own viewer: the chart at the full width offered, in a box at most 420 high
// (with the bar) that scrolls vertically, over an always visible 8-pixel scroll bar that moves
// it sideways. It
// zooms through the block's zoom controller; the scroll offset survives zoom steps. A click
// that does not drag is a tap.
class ChatMermaidGanttViewer : public QWidget {
  Q_OBJECT
public:
  static constexpr int barThickness = 8;
  static constexpr int barGap = 4;

  ChatMermaidGanttViewer(std::shared_ptr<const ChatMermaidGantt> diagram,
                         DiagramTextStyle textStyle, ChatMermaidZoomController* controller,
                         std::function<DiagramPaintContext()> context, QWidget* parent = nullptr);
  ~ChatMermaidGanttViewer() override;

  // The chart as shown now (scale and width): also what an export draws, whole.
  const std::shared_ptr<const ChatMermaidGanttView>& scene() const { return scene_; }
  ChatMermaidGanttZoom& zoom() { return *zoom_; }
  // A rebuild with another zoom controller.
  void setZoomController(ChatMermaidZoomController* controller);

  QScrollArea* verticalArea() const { return vArea_; }
  QScrollBar* horizontalBar() const { return hBar_; }
  QWidget* canvas() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  void tapped();
  void sceneChanged(const yorb::diagrams::DiagramScenePtr& scene);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void relayout(bool force);

  std::shared_ptr<const ChatMermaidGantt> diagram_;
  DiagramTextStyle textStyle_;
  std::shared_ptr<const ChatMermaidGanttView> scene_;
  std::unique_ptr<ChatMermaidGanttZoom> zoom_;
  QScrollArea* vArea_ = nullptr;
  QScrollBar* hBar_ = nullptr;
  ChatMermaidGanttCanvas* canvas_ = nullptr;
  int laidWidth_ = -1;
};

} // namespace yorb::diagrams
