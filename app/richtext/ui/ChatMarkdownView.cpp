/*
 * Hosts one content widget for a prepared text and replaces it whenever the theme changes. Each
 * rebuild makes the style sheet, chooses the render mode and then creates the content, ending in a
 * plain text flow if no other widget came out. There is no layout object: the view sizes its
 * content by hand and forwards the size queries to it.
 */
#include "richtext/ui/ChatMarkdownView.h"

#include "core/ui/ThemeScope.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ChatMarkdownTextFlow.h"
#include "richtext/ui/ChatMarkdownAstView.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"

#include <QEvent>

namespace yorb::richtext {

ChatMarkdownViewInputs ChatMarkdownViewInputs::of(const ChatMarkdownPrepared& prepared) {
  ChatMarkdownViewInputs in;
  in.text = prepared.normalizedText();
  in.document = prepared.document();
  in.semantics = prepared.semantics();
  return in;
}

ChatMarkdownView::ChatMarkdownView(ChatMarkdownViewInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("chatMarkdownView"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Has to run in the constructor, because the size queries and resizeEvent use the content
  // without a null check.
  rebuild();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &ChatMarkdownView::rebuild);
}

ChatMarkdownView::~ChatMarkdownView() = default;

void ChatMarkdownView::rebuild() {
  const theme::Theme& t = core::themeOf(this);
  const QColor color = inputs_.textColor.isValid() ? inputs_.textColor : t.palette.text;
  sheet_ = std::make_unique<ChatMarkdownStyleSheet>(color, t, inputs_.fontScale);
  mode_ = inputs_.policy.chooseMode(inputs_.document, inputs_.semantics);
  delete content_;
  content_ = nullptr;
  switch (mode_) {
  case ChatMarkdownRenderMode::nativeAst:
    // Dereferences the optional document, so chooseMode must pick this mode only when a document
    // is present.
    content_ = new ChatMarkdownAstView(*inputs_.document, *sheet_, inputs_.cardContext, this);
    break;
  case ChatMarkdownRenderMode::fallbackMarkdownWidget:
    // An unset hook or a null result leaves the content null and ends in the plain text below,
    // while mode_ keeps the chosen mode.
    if (const auto& make = ChatMarkdownEmbedFactory::shared().fallbackMarkdown)
      content_ = make(inputs_.text, *sheet_, inputs_.cardContext);
    break;
  case ChatMarkdownRenderMode::fallbackPlainText:
    break;
  }
  if (!content_) {
    ChatMarkdownSpan span{inputs_.text, sheet_->body, {}, {}};
    content_ = new ChatMarkdownAstView(
        std::make_unique<ChatMarkdownTextFlow>(ChatMarkdownSpans{span}, sheet_->body), this);
  }
  // The fallback hook gets no parent, so its widget is adopted here.
  content_->setParent(this);
  content_->setGeometry(rect());
  // A child of a widget not yet shown is shown with it; showing it now would polish the subtree
  // against the style sheet here and again once the view is placed in its row.
  if (isVisible()) content_->show();
  updateGeometry();
}

int ChatMarkdownView::heightForWidth(int width) const {
  return content_->heightForWidth(width);
}

QSize ChatMarkdownView::sizeHint() const {
  return content_->sizeHint();
}

QSize ChatMarkdownView::minimumSizeHint() const {
  return content_->minimumSizeHint();
}

void ChatMarkdownView::resizeEvent(QResizeEvent*) {
  content_->setGeometry(rect());
}

bool ChatMarkdownView::event(QEvent* event) {
  // When the content's size hint changes, for example after an image loads, Qt posts this event to
  // the parent. With no layout to handle it, the view must pass the change on to its own parent.
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::event(event);
}

// The lambda runs at once, because the base class needs finished inputs and its constructor
// already builds the content from them.
ChatMarkdownText::ChatMarkdownText(const QString& text, QWidget* parent)
    : ChatMarkdownView(
          [&text] {
            const ChatMarkdownPreparedPtr prepared = ChatMarkdownPipeline::shared().prepare(text);
            ChatMarkdownViewInputs in = ChatMarkdownViewInputs::of(*prepared);
            in.policy.plainTextWhenHtml = false;
            in.selectable = true;
            return in;
          }(),
          parent) {}

} // namespace yorb::richtext
