#pragma once

#include "diagrams/paint/DiagramScene.h"

#include <QPoint>
#include <QScrollArea>
#include <QWidget>

#include <functional>

namespace yorb::diagrams {

// A scene shown at its own size (the kinds that do not zoom). A click that does not drag is a
// tap.
class DiagramSceneWidget : public QWidget {
  Q_OBJECT
public:
  DiagramSceneWidget(DiagramScenePtr scene, std::function<DiagramPaintContext()> context,
                     QWidget* parent = nullptr);

  const DiagramScenePtr& scene() const { return scene_; }
  QSize sizeHint() const override;

Q_SIGNALS:
  void tapped();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  DiagramScenePtr scene_;
  std::function<DiagramPaintContext()> context_;
  QPoint pressPos_;
  bool pressed_ = false;
};

// Scrolls its one widget sideways when it is wider than the box, clipping at the edges; the
// box is as high as the widget (and the scroll bar, while one is needed).
class DiagramHScrollBox : public QScrollArea {
  Q_OBJECT
public:
  explicit DiagramHScrollBox(QWidget* content, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  int wantedHeight(int width) const;
  void fitHeight();
};

} // namespace yorb::diagrams
