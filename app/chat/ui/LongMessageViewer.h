#pragma once

// The dialog that shows the full text of a message too long for its bubble: plain selectable
// text in pieces of 8192 units, each laid out only when scrolled near, and a copy of the whole.

#include "core/async/Task.h"
#include "richtext/ui/ChatMarkdownAstView.h"
#include "richtext/ui/ChatTextSelection.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QScrollArea;
class QVBoxLayout;
class QPushButton;

namespace yorb::chat {

// The scrolling list of pieces; a piece is built when the list scrolls near it.
class LongMessageChunkList : public QWidget, public richtext::SelectableFlowSource {
  Q_OBJECT
public:
  LongMessageChunkList(QString text, QScrollArea* scroll, QWidget* parent = nullptr);

  int chunkCount() const { return int(chunks_.size()); }
  int builtCount() const { return built_; }
  // Builds pieces until the list reaches `height` below the visible top (or the text ends).
  void buildUntil(int height);
  // One selection runs across the pieces; a copy joins them as the one text they are.
  void appendSelectableFlows(QList<richtext::SelectableFlow>& out) const override;
  richtext::ChatTextSelectionArea* selection() const { return selection_; }

private:
  void buildNext();

  QString text_;
  QList<std::pair<qsizetype, qsizetype>> chunks_;
  QScrollArea* scroll_;
  QVBoxLayout* layout_;
  QList<richtext::ChatMarkdownAstView*> pieces_;
  richtext::ChatTextSelectionArea* selection_ = nullptr;
  int built_ = 0;
};

class LongMessageViewer : public QWidget {
  Q_OBJECT
public:
  LongMessageViewer(QString fullText, int screenHeight, std::function<void()> close,
                    QWidget* parent = nullptr);

  const QString& fullText() const { return fullText_; }
  bool copied() const { return copied_; }
  LongMessageChunkList* chunkList() const { return list_; }
  QWidget* contentArea() const { return content_; }
  void copy();

private:
  QString fullText_;
  bool copied_ = false;
  QWidget* content_;
  LongMessageChunkList* list_;
  QPushButton* copyButton_;
};

// Opens the viewer on the root dialog layer; resolves when it closes.
core::Task<void> showLongMessageViewer(const QWidget* context, QString fullText);

} // namespace yorb::chat
