#pragma once

#include "core/async/Task.h"
#include "core/views/CachedFramePainting.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ExportBoundary.h"
#include "richtext/TexRenderer.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QToolButton;

namespace yorb::richtext {

class ChatMarkdownTextFlow;

// A display formula of a message: the label "Math" with a download button, then the formula
// typeset in display style in a sideways scrolling view, or its source between "$$" in the code
// style when the renderer cannot lay it out. The download exports the formula area as a PNG into
// the full-screen preview, from which it is saved as "math_formula_<ms>.png".
class ChatMathBlock : public QWidget {
  Q_OBJECT
public:
  ChatMathBlock(const QString& tex, const ChatMarkdownStyleSheet& sheet, QWidget* parent = nullptr);
  ~ChatMathBlock() override;

  const QString& normalizedTex() const { return tex_; }
  // Null when the formula shows its source.
  const std::shared_ptr<const TexFormula>& formula() const { return formula_; }
  const ExportKey& exportKey() const { return exportKey_; }
  bool exporting() const { return exporting_; }

  QLabel* titleLabel() const { return title_; }
  QToolButton* downloadButton() const { return download_; }
  QScrollArea* scrollView() const { return scroll_; }
  // The formula, or the source text.
  QWidget* content() const { return content_; }
  // The source text shown instead of the formula; empty when the formula is typeset.
  QString sourceText() const;

  // The download button's action.
  core::Task<void> exportFormula();
  // The file is "math_formula_" + milliseconds + ".png" in the output folder.
  static core::Task<bool> saveMathFormulaImage(QPointer<QWidget> block, QByteArray bytes);
  static QString formulaFileName(qint64 msecsSinceEpoch);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

Q_SIGNALS:
  void exportingChanged(bool exporting);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  class Boundary;
  class SourceView;
  friend class Boundary;

  void setExporting(bool exporting);
  void place();
  // The formula area's height for an inner width: the content, 8 above and below, and the
  // scroll bar when the content is wider.
  int areaHeight(int innerWidth) const;
  QSize contentSize() const;
  // Paints the content as the area shows it, the area's top-left at the origin.
  void paintArea(QPainter& painter) const;

  ChatMarkdownStyleSheet sheet_;
  QString tex_;
  std::shared_ptr<const TexFormula> formula_;
  std::unique_ptr<ChatMarkdownTextFlow> source_;
  ExportKey exportKey_;
  std::shared_ptr<Boundary> boundary_;
  bool exporting_ = false;
  QLabel* title_ = nullptr;
  QToolButton* download_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  core::CachedFramePainting frame_{"math_block"};
};

} // namespace yorb::richtext
