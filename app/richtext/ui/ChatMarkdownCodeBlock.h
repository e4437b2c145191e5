#pragma once

#include "core/views/CachedFramePainting.h"
#include "richtext/ChatMarkdownInlineBuilder.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ChatMarkdownTextFlow.h"
#include "richtext/ui/ChatTextSelection.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <memory>

class QScrollBar;

namespace yorb::richtext {

// The copy button of a code block: an 18-px copy glyph in a 28 x 28 button.
class ChatMarkdownCopyButton : public QAbstractButton {
  Q_OBJECT
public:
  ChatMarkdownCopyButton(QColor color, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {28, 28}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

private:
  QColor color_;
};

// One fenced code block: a header with the language and a copy button, then the code highlighted
// line by line, never wrapped, scrolling sideways when it is wider than the block.
class ChatMarkdownCodeBlock : public QWidget, public SelectableFlowSource {
  Q_OBJECT
public:
  static constexpr QMargins kPadding{12, 8, 12, 6};
  static constexpr int kButtonSize = 28;
  // The application's horizontal scroll bar: 10 px with 2 px around it.
  static constexpr int kScrollBarHeight = 14;

  ChatMarkdownCodeBlock(QString code, QString language, const ChatMarkdownStyleSheet& sheet,
                        QWidget* parent = nullptr);
  ~ChatMarkdownCodeBlock() override;

  static ChatMarkdownSpans highlightLines(const QString& code, const QString& language,
                                          const ChatMarkdownStyleSheet& sheet);
  static ChatMarkdownSpans highlightLine(const QString& line, const QString& language,
                                         const ChatMarkdownStyleSheet& sheet);

  // Puts the code on the clipboard and shows the copied toast; nothing for empty code.
  void copy();

  const QString& code() const { return code_; }
  const QString& language() const { return language_; }
  bool hasHeader() const { return !language_.isEmpty() || !code_.isEmpty(); }
  ChatMarkdownCopyButton* copyButton() const { return copy_; }
  // The sideways scroll bar; none until the code is wider than the block.
  QScrollBar* scrollBar() const { return bar_; }
  ChatMarkdownTextFlow& codeFlow() const { return *flow_; }
  // The rectangle of the code area, in the block's coordinates.
  QRect codeArea() const;
  // The code's flow where it shows, scrolled sideways as painted.
  void appendSelectableFlows(QList<SelectableFlow>& out) const override;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  int headerHeight() const;
  int scrollBarHeight() const;
  int codeWidth() const;
  bool scrolls(int width) const;
  void place();

  QString code_;
  QString language_;
  ChatMarkdownTextStyle labelStyle_;
  ChatMarkdownDecoration decoration_;
  core::CachedFramePainting frame_{"markdown_code_block"};
  std::unique_ptr<ChatMarkdownTextFlow> flow_;
  qreal codeHeight_ = 0;
  qreal labelHeight_ = 0;
  ChatMarkdownCopyButton* copy_ = nullptr;
  QScrollBar* bar_ = nullptr;
};

} // namespace yorb::richtext
