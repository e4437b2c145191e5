#pragma once

#include "diagrams/paint/DiagramScene.h"

namespace yorb::diagrams {

// Stands in for a kind whose view is not built yet: a fixed-size panel naming the view, so the
// block, its zoom canvas and its export work end to end.
class DiagramPlaceholderScene final : public DiagramScene {
public:
  static constexpr double width = 360.0;
  static constexpr double height = 160.0;

  DiagramPlaceholderScene(ChatMermaidDiagramKind kind, DiagramTextStyle textStyle,
                          Qt::LayoutDirection direction);

  QSizeF size() const override { return {width, height}; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  std::optional<DiagramZoomSpec> zoomSpec() const override;

  ChatMermaidDiagramKind kind() const { return kind_; }
  QString title() const;

private:
  ChatMermaidDiagramKind kind_;
  DiagramTextStyle textStyle_;
  Qt::LayoutDirection direction_;
};

} // namespace yorb::diagrams
