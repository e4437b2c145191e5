#pragma once

#include "diagrams/paint/DiagramScene.h"

#include <QPoint>
#include <QScrollArea>
#include <QWidget>

#include <functional>

namespace yorb::diagrams {

// A scene shown at its own size (the kinds that do not zoom). A scene that follows the width is
// laid out again for the width its box gives it (see DiagramHScrollBox). A click that does not
// drag is a tap.
class DiagramSceneWidget : public QWidget {
  Q_OBJECT
public:
  DiagramSceneWidget(DiagramScenePtr scene, std::function<DiagramPaintContext()> context,
                     QWidget* parent = nullptr);

  const DiagramScenePtr& scene() const { return scene_; }
  // The scene as painted now: the one given, or its layout for the current width.
  const DiagramScenePtr& shownScene() const { return shown_; }
  bool followsWidth() const { return follows_; }
  // The scene laid out for a box `width` wide (the given one when it does not follow the width).
  DiagramScenePtr sceneAt(int width) const;
  // Shows the scene laid out for a box `width` wide, at its size.
  void fitWidth(int width);
  QSize sizeHint() const override;

Q_SIGNALS:
  void tapped();
  void shownSceneChanged(const yorb::diagrams::DiagramScenePtr& scene);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  DiagramScenePtr scene_;
  DiagramScenePtr shown_;
  bool follows_ = false;
  int shownWidth_ = -1;
  mutable DiagramScenePtr measured_; // the last layout asked for by sceneAt
  mutable int measuredWidth_ = -1;
  std::function<DiagramPaintContext()> context_;
  QPoint pressPos_;
  bool pressed_ = false;
};

// Scrolls its one widget sideways when it is wider than the box, clipping at the edges; the
// box is as high as the widget (and the scroll bar, while one is needed). A scene widget that
// follows the width is laid out for the box's width, so the box's height is one for its width.
class DiagramHScrollBox : public QScrollArea {
  Q_OBJECT
public:
  explicit DiagramHScrollBox(QWidget* content, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  DiagramSceneWidget* followingContent() const;
  int wantedHeight(int width) const;
  void fitHeight();
};

} // namespace yorb::diagrams
