#pragma once

#include "richtext/ChatMarkdownElement.h"
#include "richtext/ChatMarkdownRenderMode.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ChatMarkdownTextFlow.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"
#include "richtext/ui/ChatTextSelection.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <memory>

namespace yorb::richtext {

// The native renderer's view: the element tree of a document, laid out in one widget. Text is
// painted from its flows; code, diagrams, tables, formulas, media and cards are child widgets
// placed where their element or their object character stands. The tree and the flows are built
// once; a width only re-measures (and a width measured last costs nothing).
class ChatMarkdownAstView : public QWidget, public SelectableFlowSource {
  Q_OBJECT
public:
  // One laid-out element, for screens and tests: its kind, where it stands in the view, and the
  // text it shows (a flow's plain text, a marker or label).
  struct LaidElement {
    ChatMarkdownElement::Kind kind;
    QRectF rect;
    QString text;
    int depth = 0; // nesting in the element tree
  };

  ChatMarkdownAstView(const ChatMarkdownNode& document, const ChatMarkdownStyleSheet& sheet,
                      ChatMarkdownCardContext cardContext, QWidget* parent = nullptr);
  // An element tree built elsewhere (a single rich text, a table cell).
  ChatMarkdownAstView(ChatMarkdownElement root, const ChatMarkdownStyleSheet& sheet,
                      ChatMarkdownCardContext cardContext, QWidget* parent = nullptr);
  // One flow made elsewhere (the fallback reader's, a plain text).
  ChatMarkdownAstView(std::unique_ptr<ChatMarkdownTextFlow> flow, QWidget* parent = nullptr);
  ~ChatMarkdownAstView() override;

  const ChatMarkdownElement& element() const { return root_; }
  QList<LaidElement> laidElements() const;
  // The child widgets of code, diagram, table, formula, media and card elements, in tree order.
  QList<QWidget*> embeddedWidgets() const;
  // Holds a code, diagram, table or formula block: such a block takes all the width it is given.
  bool hasBlockEmbeds() const { return blockEmbeds_; }
  // The tappable link at a point of the view; empty when none.
  QString linkAt(QPointF point) const;
  // Opens a link as a tap would.
  static void openLink(const QString& link);
  // Its text flows in reading order (list markers left out), and those of its code, table and
  // formula blocks.
  void appendSelectableFlows(QList<SelectableFlow>& out) const override;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

  class Box;

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  std::unique_ptr<Box> realise(const ChatMarkdownElement& element);
  std::unique_ptr<Box> realiseFlow(const ChatMarkdownElement& element);
  void placeBoxes();

  ChatMarkdownElement root_;
  std::unique_ptr<ChatMarkdownStyleSheet> sheet_;
  ChatMarkdownCardContext cardContext_;
  std::unique_ptr<Box> box_;
  QList<QWidget*> embedded_;
  bool blockEmbeds_ = false;
  QString pressedLink_;
};

} // namespace yorb::richtext
