/*
 * Shows one long text in a dialog as a column of pieces, built from the top down as they are
 * needed. showLongMessageViewer opens the dialog, and the viewer inside it makes the scroll area
 * and the piece list and asks for the first two view heights. After that, changes of the scroll
 * bar ask for more. The pieces are ranges of one kept string, so the copy button takes the whole
 * text however few pieces exist.
 */
#include "chat/ui/LongMessageViewer.h"

#include "chat/LongMessageChunks.h"
#include "core/i18n/Translations.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "richtext/ChatMarkdownTextFlow.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

QIcon glyphIcon(theme::AppIcon icon, const QColor& color) {
  QPixmap pixmap(QSize(36, 36));
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  core::paintIcon(p, QRectF(0, 0, 18, 18), icon, 18, color);
  return QIcon(pixmap);
}

} // namespace

// chunks_ is cut from text_, not from the moved-out parameter, so text_ has to stay declared
// before chunks_. `scroll` must not be null, since its scroll bar is connected here.
LongMessageChunkList::LongMessageChunkList(QString text, QScrollArea* scroll, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), chunks_(longMessageChunks(text_)), scroll_(scroll),
      layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 8, 0);
  layout_->setSpacing(0);
  layout_->addStretch(1);
  selection_ = new richtext::ChatTextSelectionArea(this, true);
  // With a view 600 high scrolled to 900 this asks for 2100, one view height past the visible
  // bottom at 1500.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int value) { buildUntil(value + 2 * scroll_->viewport()->height()); });
}

void LongMessageChunkList::buildUntil(int height) {
  while (built_ < chunks_.size()) {
    layout_->activate();
    // At least one piece is built, whatever the height. The height is measured again after each
    // piece, so the loop ends with the first one that reaches the goal.
    if (layout_->sizeHint().height() >= height && built_ > 0) break;
    buildNext();
  }
}

void LongMessageChunkList::buildNext() {
  const auto [start, end] = chunks_[built_];
  const theme::Theme& t = core::currentDialogTheme();
  richtext::ChatMarkdownTextStyle style;
  style.size = QFontInfo(t.font(t.text.bodyMedium)).pixelSize();
  style.color = t.text.bodyMedium.color.isValid() ? t.text.bodyMedium.color : t.colors.onSurface;
  style.lineHeight = 1.42;
  const richtext::ChatMarkdownSpans spans{
      richtext::ChatMarkdownSpan{text_.mid(start, end - start), style, {}, {}}};
  auto* entry = new richtext::ChatMarkdownAstView(
      std::make_unique<richtext::ChatMarkdownTextFlow>(spans, style));
  entry->setObjectName(QStringLiteral("chat_long_message_chunk_") + QString::number(built_));
  // built_ is both the next range to cut and the layout position, so the pieces stay in text order
  // and ahead of the closing stretch.
  layout_->insertWidget(built_, entry);
  pieces_.append(entry);
  ++built_;
}

void LongMessageChunkList::appendSelectableFlows(QList<richtext::SelectableFlow>& out) const {
  for (const richtext::ChatMarkdownAstView* piece : pieces_) {
    const qsizetype first = out.size();
    piece->appendSelectableFlows(out);
    // Only the first flow a piece adds can continue the text before it. With one flow from each of
    // two pieces, out[1] is marked and out[0] is not; a piece that added none has nothing to mark.
    if (first > 0 && first < out.size()) out[first].continuesPrevious = true;
  }
}

LongMessageViewer::LongMessageViewer(QString fullText, int screenHeight,
                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent), fullText_(std::move(fullText)) {
  const theme::Theme& t = core::currentDialogTheme();
  auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
  panel->setObjectName(QStringLiteral("chat_long_message_viewer"));
  panel->setTitle(i18n::tr(u"common_expand"));
  content_ = new QWidget;
  content_->setFixedSize(720, longMessageContentHeight(screenHeight));
  auto* scroll = new QScrollArea(content_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setGeometry(0, 0, 720, content_->height());
  list_ = new LongMessageChunkList(fullText_, scroll);
  scroll->setWidget(list_);
  // No scroll change has come yet, so the first pieces are asked for here, to the depth a scroll
  // value of 0 would give.
  list_->buildUntil(2 * content_->height());
  panel->setContent(content_, false);

  copyButton_ = core::makeDialogButton(i18n::tr(u"common_copy"), false);
  copyButton_->setObjectName(QStringLiteral("chat_long_message_copy"));
  copyButton_->setIcon(glyphIcon(theme::AppIcon::copy, t.colors.primary));
  connect(copyButton_, &QPushButton::clicked, this, &LongMessageViewer::copy);
  panel->addAction(copyButton_);
  QPushButton* closeButton = core::makeDialogButton(i18n::tr(u"common_close"), false);
  closeButton->setObjectName(QStringLiteral("chat_long_message_close"));
  connect(closeButton, &QPushButton::clicked, this, [close] {
    if (close) close();
  });
  panel->addAction(closeButton);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(core::dialogKeyboardShortcuts(panel, close));
}

void LongMessageViewer::copy() {
  QApplication::clipboard()->setText(fullText_);
  copied_ = true;
  copyButton_->setIcon(glyphIcon(theme::AppIcon::check, core::currentDialogTheme().colors.primary));
}

core::Task<void> showLongMessageViewer(const QWidget* context, QString fullText) {
  const int screenHeight = core::windowSizeOf(context).height();
  // The builder holds its own copy of the text and the height, so it doesn't need `context` when
  // it runs.
  core::DialogBuilder builder = [fullText, screenHeight](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    return new LongMessageViewer(fullText, screenHeight, [route] { route->dismiss(); });
  };
  core::Task<std::optional<bool>> shown = core::showRootDialog<bool>(context, std::move(builder));
  co_await shown;
}

} // namespace yorb::chat
