/*
 * Fills the table of builder hooks that Markdown views use to create their embedded elements. The
 * defaults hand code, tables, formulas, images, videos and fallback text to dedicated widgets,
 * while two small local boxes stand in for diagrams, audio and cards. One box measures its source
 * text once and paints it over a decorated frame; the other paints a glyph with an optional
 * caption at a fixed size. The shared instance starts as a copy of the defaults and stays mutable,
 * so a replaced hook affects elements built afterwards, not widgets that already exist.
 */
#include "richtext/ui/ChatMarkdownEmbedFactory.h"

#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/theme/TextStyles.h"
#include "core/views/CachedFramePainting.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ChatMarkdownTextFlow.h"
#include "richtext/ui/ChatMarkdownAstView.h"
#include "richtext/ui/ChatMarkdownCodeBlock.h"
#include "richtext/ui/ChatMarkdownFallbackView.h"
#include "richtext/ui/ChatMarkdownImage.h"
#include "richtext/ui/ChatMarkdownVideo.h"
#include "richtext/ui/ChatMathBlock.h"
#include "richtext/ui/ChatTextSelection.h"
#include "richtext/ui/MarkdownTableBlock.h"
#include "richtext/ui/TexFormulaView.h"

#include <QPainter>

#include <cmath>

namespace yorb::richtext {

namespace {

using T = ChatMarkdownNodeType;

// A decorated box holding one unwrapped flow in the code style: the least a diagram needs before
// its own element exists. Wider text is clipped at the box's edge.
class SourceBox : public QWidget, public SelectableFlowSource {
public:
  // The flow is laid out once, at its ideal width with wrapping off, so its height stays valid at
  // whatever width the box later gets.
  SourceBox(const QString& text, const ChatMarkdownStyleSheet& sheet, QWidget* parent = nullptr)
      : QWidget(parent), decoration_(sheet.codeDecoration) {
    ChatMarkdownTextStyle style = sheet.codeText;
    flow_ = std::make_unique<ChatMarkdownTextFlow>(
        ChatMarkdownSpans{ChatMarkdownSpan{text, style, {}, {}}}, style, false);
    height_ = flow_->layout(flow_->idealWidth());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // The width is ignored because lines don't wrap. The text height is rounded up before both
  // paddings are added: 40.2 gives 41 + 24 = 65.
  int heightForWidth(int) const override { return int(std::ceil(height_)) + 2 * kPadding; }
  QSize sizeHint() const override {
    return {int(std::ceil(flow_->idealWidth())) + 2 * kPadding, heightForWidth(0)};
  }
  void appendSelectableFlows(QList<SelectableFlow>& out) const override {
    const QRectF area = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // The entry borrows the flow, which this box owns, so it must not be used after the box is
    // gone. Origin and area match those in paintEvent; if they differed, selection would sit
    // beside the painted text.
    out.append({flow_.get(), const_cast<SourceBox*>(this), area.topLeft(), area});
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the frame goes through this helper, with the size and the decoration's hash passed
    // along. The text is not part of that hash, so it is painted separately below.
    frame_.draw(p, size(), qHash(decoration_), [this](QPainter& into) {
      into.setPen(QPen(decoration_.borderColor, decoration_.borderWidth));
      into.setBrush(decoration_.fill);
      // A pen is centred on its path, so the half-pixel inset keeps a border of width 1 inside the
      // widget instead of losing its outer half.
      into.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), decoration_.radius,
                           decoration_.radius);
    });
    const QRectF area = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Unwrapped lines can be wider than the box. In a box 300 wide, the text is cut at x = 12 and
    // x = 288, which keeps the padding free.
    p.setClipRect(area);
    flow_->paint(p, area.topLeft(), area);
  }

private:
  static constexpr int kPadding = 12;
  ChatMarkdownDecoration decoration_;
  core::CachedFramePainting frame_{"markdown_source_box"};
  std::unique_ptr<ChatMarkdownTextFlow> flow_;
  qreal height_ = 0;
};

// A rounded box of a fixed size with a centred glyph and an optional caption.
class PlaceholderBox : public QWidget {
public:
  PlaceholderBox(QSize size, QColor fill, QColor ink, theme::AppIcon icon, QString caption,
                 QWidget* parent = nullptr)
      : QWidget(parent), size_(size), fill_(fill), ink_(ink), icon_(icon),
        caption_(std::move(caption)) {
    setFixedSize(size);
  }
  QSize sizeHint() const override { return size_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(ink_);
    if (caption_.isEmpty()) {
      // Without a caption the glyph follows the box height up to a cap: a height of 30 gives 22, a
      // height of 44 gives 34.
      p.setFont(theme::iconFont(qMin(size_.height() - 8, 34)));
      p.drawText(QRectF(rect()), Qt::AlignCenter, theme::iconGlyph(icon_));
      return;
    }
    p.setFont(theme::iconFont(20));
    // The glyph takes x = 8 to 32, leaving the rest of the row to the caption.
    const QRectF glyph(8, 0, 24, size_.height());
    p.drawText(glyph, Qt::AlignCenter, theme::iconGlyph(icon_));
    theme::TextStyle text;
    text.size = 13;
    p.setFont(theme::fontFor(text));
    // The label starts 6 after the glyph column and ends 8 before the right edge. For a width of
    // 260 it starts at 38 and is 214 wide, ending at 252; longer captions are elided.
    const QRectF label(glyph.right() + 6, 0, size_.width() - glyph.right() - 14, size_.height());
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(caption_, Qt::ElideRight, int(label.width())));
  }

private:
  QSize size_;
  QColor fill_;
  QColor ink_;
  theme::AppIcon icon_;
  QString caption_;
};

} // namespace

ChatMarkdownEmbedFactory ChatMarkdownEmbedFactory::defaults() {
  ChatMarkdownEmbedFactory f;
  f.codeBlock = [](const QString& code, const QString& language,
                   const ChatMarkdownStyleSheet& sheet, QWidget* parent) -> QWidget* {
    return new ChatMarkdownCodeBlock(code, language, sheet, parent);
  };
  // This hook takes no parent, so the box is returned parentless and the caller has to adopt it.
  f.mermaid = [](const QString& source, const ChatMarkdownStyleSheet& sheet) -> QWidget* {
    return new SourceBox(source, sheet);
  };
  f.table = [](const ChatMarkdownNode& table, const ChatMarkdownStyleSheet& sheet,
               QWidget* parent) -> QWidget* {
    return new MarkdownTableBlock(table, sheet, parent);
  };
  f.mathBlock = [](const QString& tex, const ChatMarkdownStyleSheet& sheet,
                   QWidget* parent) -> QWidget* { return new ChatMathBlock(tex, sheet, parent); };
  f.inlineMath = [](const QString& tex, const ChatMarkdownTextStyle& style) -> QWidget* {
    return makeInlineFormula(tex, style);
  };
  // No loader is passed, so the image falls back to the current user's image cache.
  f.image = [](const ChatMarkdownEmbed& image, bool isInline) -> QWidget* {
    return new ChatMarkdownImage(image.src, image.alt, isInline);
  };
  f.video = [](const ChatMarkdownEmbed& video) -> QWidget* {
    return new ChatMarkdownVideo(video.src, video.width, video.poster);
  };
  // The inline flag is ignored: audio gets the same 260 by 44 box within a line and as a block.
  f.audio = [](const ChatMarkdownEmbed& audio, bool) -> QWidget* {
    const QString title =
        audio.title.isEmpty() ? i18n::tr(u"chat_audio_default_title") : audio.title;
    return new PlaceholderBox(QSize(260, 44), QColor(0, 0, 0, 17), QColor(0x61, 0x61, 0x61),
                              theme::AppIcon::preview, title);
  };
  f.card = [](const cards::ChatMessageCard& card, const ChatMarkdownCardContext&,
              const ChatMarkdownStyleSheet& sheet) -> QWidget* {
    // The fill is the sheet's own text colour at 6 % opacity, so the chip follows the sheet's
    // colour.
    QColor fill = sheet.textColor;
    fill.setAlphaF(0.06);
    return new PlaceholderBox(QSize(240, 36), fill, sheet.textColor, theme::AppIcon::info,
                              card.summaryLabel());
  };
  f.fallbackMarkdown = [](const QString& text, const ChatMarkdownStyleSheet& sheet,
                          const ChatMarkdownCardContext& context) -> QWidget* {
    return buildFallbackMarkdownView(text, sheet, context);
  };
  return f;
}

// Built on the first call. The reference is to the one live table, whereas defaults() returns an
// independent value whose changes don't reach it.
ChatMarkdownEmbedFactory& ChatMarkdownEmbedFactory::shared() {
  static ChatMarkdownEmbedFactory factory = defaults();
  return factory;
}

} // namespace yorb::richtext
