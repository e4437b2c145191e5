#pragma once

#include "diagrams/paint/ChatMermaidGitGraphLayout.h"
#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"

#include <QRectF>

#include <memory>

namespace yorb::diagrams {

// Paints a git graph: branch names over their lanes, lane segments, merge curves, then per event
// its dot and ring, its tag chip in the column right of the lanes and its label.
class ChatMermaidGitGraphPainter {
public:
  static constexpr double dotRadius = 8.0;
  static constexpr double ringWidth = 2.0;
  static constexpr double laneWidth = 2.4;
  static constexpr double mergeWidth = 2.0;
  static constexpr double tagGap = 8.0; // between a label and a chip it pushes right
  static constexpr double labelInset = 14.0;
  static constexpr double nameSlot = 32.0; // the widest branch name kept whole over its lane

  ChatMermaidGitGraphPainter(std::shared_ptr<const ChatMermaidGitGraph> diagram,
                             const ChatMermaidGitGraphLayout* layout, DiagramTextStyle textStyle,
                             quint32 textColor, bool isDark)
      : diagram_(std::move(diagram)), layout_(layout), textStyle_(std::move(textStyle)),
        textColor_(textColor), isDark_(isDark) {}

  // Only what meets `exposed` (everything for a null rectangle).
  void paint(QPainter* painter, const QRectF& exposed = {}) const;

  struct BranchName {
    DiagramTextLayout text;
    QPointF topLeft;
  };
  // A branch's name as drawn over its lane.
  BranchName branchName(int branch) const;

  // The tag chip of an event (a null rectangle without a tag).
  QRectF tagChip(qsizetype event) const;

  // Opaque white on a light background, translucent white on a dark one.
  static quint32 ringColor(bool isDark) { return isDark ? 0x4DFFFFFF : 0xFFFFFFFF; }

private:
  QRectF tagChip(qsizetype event, double labelWidth, QSizeF tagText) const;

  std::shared_ptr<const ChatMermaidGitGraph> diagram_;
  const ChatMermaidGitGraphLayout* layout_;
  DiagramTextStyle textStyle_;
  quint32 textColor_;
  bool isDark_;
};

// A git graph, one lane per branch and one row per event. Shown in the zoom canvas: the viewport
// is the content height kept to 400, the scale 0.6..2.5.
class ChatMermaidGitGraphView final : public DiagramScene {
public:
  static constexpr double minScale = 0.6;
  static constexpr double maxScale = 2.5;

  ChatMermaidGitGraphView(std::shared_ptr<const ChatMermaidGitGraph> diagram,
                          DiagramTextStyle textStyle);

  QSizeF size() const override { return layout_.contentSize; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  std::optional<DiagramZoomSpec> zoomSpec() const override;

  const ChatMermaidGitGraphLayout& layout() const { return layout_; }
  ChatMermaidGitGraphPainter painter(const DiagramPaintContext& context) const;

private:
  std::shared_ptr<const ChatMermaidGitGraph> diagram_;
  DiagramTextStyle textStyle_;
  ChatMermaidGitGraphLayout layout_;
};

} // namespace yorb::diagrams
