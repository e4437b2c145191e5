#pragma once

#include "richtext/TexRenderer.h"

#include <QWidget>

#include <memory>

namespace yorb::richtext {

// A laid-out formula as a widget of its own size. Inside a line of text it carries blank space
// above or below, so that the text flow, which centres an element on half the x-height of its
// line, puts the formula's baseline on the baseline of the text.
class TexFormulaView : public QWidget {
public:
  explicit TexFormulaView(std::shared_ptr<const TexFormula> formula, QWidget* parent = nullptr);
  // For a line of text whose font has `xHeight`.
  TexFormulaView(std::shared_ptr<const TexFormula> formula, qreal xHeight,
                 QWidget* parent = nullptr);

  const TexFormula& formula() const { return *formula_; }
  // Where the formula's baseline lies in the widget.
  qreal baseline() const { return top_ + formula_->ascent(); }
  QSize sizeHint() const override { return size_; }
  QSize minimumSizeHint() const override { return size_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  std::shared_ptr<const TexFormula> formula_;
  qreal top_ = 0;
  QSize size_;
};

// The inline formula of a line of text in `style`, or null when the renderer cannot lay it out
// (the line then shows the source).
QWidget* makeInlineFormula(const QString& tex, const ChatMarkdownTextStyle& style);

} // namespace yorb::richtext
