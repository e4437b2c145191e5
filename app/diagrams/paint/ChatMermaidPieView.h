#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidPie.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

namespace yorb::diagrams {

// The wedges of a pie from 12 o'clock, clockwise, each outlined in translucent white.
class ChatMermaidPiePainter {
public:
  // `slices` is the model's own list: a repaint compares it by identity.
  ChatMermaidPiePainter(const QList<ChatMermaidPieSlice>* slices, double total)
      : slices_(slices), total_(total) {}

  void paint(QPainter* painter, QSizeF size) const;
  bool shouldRepaint(const ChatMermaidPiePainter& old) const;

private:
  const QList<ChatMermaidPieSlice>* slices_;
  double total_;
};

// A pie chart on its panel (inset 16, radius 16): the bold title, the 200 by 200 pie and a
// centred legend of every slice with its share, laid out for the width the block offers.
class ChatMermaidPieView final : public DiagramScene {
public:
  static constexpr double inset = 16.0;
  static constexpr double pieSide = 200.0;

  struct LegendEntry {
    QRectF box; // scene coordinates
    quint32 color = 0;
    DiagramTextLayout text;
  };

  ChatMermaidPieView(std::shared_ptr<const ChatMermaidPieChart> diagram, DiagramTextStyle textStyle,
                     std::optional<double> width = std::nullopt);

  static double totalValue(const ChatMermaidPieChart& chart);
  // "label (p%)" with p the share to one decimal, halves away from zero.
  static QString legendText(const ChatMermaidPieSlice& slice, double total);

  QSizeF size() const override { return size_; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;

  bool empty() const { return !(total_ > 0); }
  double total() const { return total_; }
  QRectF panel() const { return panel_; }
  QRectF pieBox() const { return pie_; }
  QRectF titleBox() const { return titleBox_; }
  const QList<LegendEntry>& legend() const { return legend_; }

private:
  std::shared_ptr<const ChatMermaidPieChart> diagram_;
  DiagramTextStyle textStyle_;
  double total_ = 0;
  QSizeF size_{0, 0};
  QRectF panel_;
  std::optional<DiagramTextLayout> title_;
  QRectF titleBox_;
  QRectF pie_;
  QList<LegendEntry> legend_;
};

} // namespace yorb::diagrams
