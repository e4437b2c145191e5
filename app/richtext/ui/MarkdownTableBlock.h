#pragma once

#include "core/async/Task.h"
#include "richtext/ChatMarkdownNode.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ExportBoundary.h"
#include "richtext/MarkdownTableRows.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QToolButton;

namespace yorb::richtext {

class MarkdownTableGrid;

// A Markdown table of a message: the label "Table" with a download button, then the grid in a
// rounded frame that scrolls sideways and, above 360 pixels, downwards (its scroll bar shown for
// good once the grid is taller). The download renders the whole grid, also what is scrolled out
// of view, into the full-screen preview, from which it is saved as "markdown_table_<ms>.png".
class MarkdownTableBlock : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMaxViewportHeight = 360;

  MarkdownTableBlock(const ChatMarkdownNode& node, const ChatMarkdownStyleSheet& sheet,
                     QWidget* parent = nullptr);
  ~MarkdownTableBlock() override;

  // New inputs: the grid is built again; a different table also checks the overflow again.
  void setInputs(const ChatMarkdownNode& node, const ChatMarkdownStyleSheet& sheet);

  const MarkdownTableRows& rows() const { return rows_; }
  const ExportKey& exportKey() const { return exportKey_; }
  bool exporting() const { return exporting_; }
  bool hasVerticalOverflow() const { return hasVerticalOverflow_; }

  QLabel* titleLabel() const { return title_; }
  QToolButton* downloadButton() const { return download_; }
  // "markdown_table_viewport"; null for a table without rows or columns.
  QScrollArea* viewport() const { return scroll_; }
  // "markdown_table_export_boundary": the grid itself, laid out at its whole size.
  QWidget* grid() const;
  // The cell's place in the grid and its content (null: an empty cell).
  QRect cellRect(int row, int column) const;
  QWidget* cellContent(int row, int column) const;

  // One overflow check once the current frame has been drawn.
  void scheduleOverflowCheck();
  // The download button's action.
  core::Task<void> exportTable();
  // The preview's save action: "markdown_table_" + milliseconds + ".png" in the output folder.
  static core::Task<bool> saveMarkdownTableImage(QPointer<QWidget> block, QByteArray bytes);
  static QString tableFileName(qint64 msecsSinceEpoch);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

Q_SIGNALS:
  void exportingChanged(bool exporting);
  void verticalOverflowChanged(bool overflow);

protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* event) override;

private:
  class Boundary;
  class Frame;
  friend class Boundary;

  void build();
  void place();
  void setExporting(bool exporting);
  void applyOverflow();
  // The scroll area's height for the block's width.
  int areaHeight(int width) const;

  ChatMarkdownNode node_;
  ChatMarkdownStyleSheet sheet_;
  MarkdownTableRows rows_;
  ExportKey exportKey_;
  std::shared_ptr<Boundary> boundary_;
  bool exporting_ = false;
  bool hasVerticalOverflow_ = false;
  bool checkScheduled_ = false;
  QLabel* title_ = nullptr;
  QToolButton* download_ = nullptr;
  Frame* frame_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  MarkdownTableGrid* grid_ = nullptr;
};

} // namespace yorb::richtext
