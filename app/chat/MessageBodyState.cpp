/*
 * Turns the row's inputs into the text, card and quote that one message body shows. A text at rest
 * goes through setText() and prepare(), which choose between Markdown and plain text. A streaming
 * reply is fed by its live text instead: subscribe() connects it, onData() swaps in each new value
 * as plain text, and onDone() sends the last one through setText() as final. These paths share
 * prepared_, final_ and lastStreamedText_, and prepare() reads final_, so it has to be set before
 * setText() runs. A quote that was not given is read by a coroutine, with a generation number to
 * drop outdated results.
 */
#include "chat/MessageBodyState.h"

#include "im/messages/StreamingTextStore.h"
#include "richtext/ChatMarkdownNormalizer.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ChatReplyText.h"
#include "richtext/MarkdownRenderCache.h"
#include "store/LocalDb.h"

namespace yorb::chat {

using richtext::ChatMarkdownPrepared;
using richtext::ChatMarkdownPreparedPtr;
using richtext::unwrapJsonReplyText;

namespace {

bool isBlank(const QString& text) {
  return text.trimmed().isEmpty();
}

// A failed read, a missing row and a row that does not parse all end as nullopt, so the caller
// sees just "no quote".
core::Task<std::optional<im::MessageModel>> loadQuotedFromStore(QString msgId) {
  core::Task<core::Outcome<std::optional<nlohmann::json>>> read =
      store::LocalDb::getMessageByMsgId(msgId);
  const core::Outcome<std::optional<nlohmann::json>> row = co_await read;
  if (!row.ok() || !row.value()) co_return std::nullopt;
  const json::ReadResult<im::MessageModel> model = im::MessageModel::fromMap(*row.value());
  if (!model.ok()) co_return std::nullopt;
  co_return *model.value;
}

} // namespace

QString messagePreviewCut(const QString& text) {
  if (text.size() <= kMessagePreviewUnits) return text;
  qsizetype cut = kMessagePreviewUnits;
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QStringLiteral("\n…");
}

QString streamedTextFor(const QString& messageId) {
  if (messageId.isEmpty()) return QString();
  return im::StreamingTextStore::displayText(messageId);
}

MessageBodyState::MessageBodyState(MessageBodyInputs inputs, QuotedLoader loader, QObject* parent)
    : QObject(parent), in_(std::move(inputs)),
      loader_(loader ? std::move(loader) : QuotedLoader(loadQuotedFromStore)) {
  final_ = !in_.streaming;
  startedStreaming_ = in_.streaming;
  // prepared_ must not be null from here on: streamFallback() in the next statement may reach
  // latestText(), which dereferences it.
  prepared_ = ChatMarkdownPrepared::plain(QString(), QString());
  setText(stripAttachmentLines(streamFallback(in_.displayText, true), attachments()), final_);
  subscribe();
  quoted_ = in_.quotedMessage;
  loadQuoted();
}

MessageBodyState::~MessageBodyState() {
  unsubscribe();
}

QList<ChatAttachment> MessageBodyState::attachments() const {
  return attachmentsFromExtra(in_.extra);
}

// Tries the sources in order: the last streamed value, the text already prepared, then the store.
// A text of only white space counts as missing at each step.
QString MessageBodyState::latestText() const {
  if (!isBlank(lastStreamedText_)) return lastStreamedText_;
  if (!isBlank(prepared_->originalText())) return prepared_->originalText();
  if (!isBlank(prepared_->normalizedText())) return prepared_->normalizedText();
  const QString streamed = unwrapJsonReplyText(streamedTextFor(in_.messageId));
  return isBlank(streamed) ? QString() : streamed;
}

// Only a blank text is replaced. `allowed` is false when update() switches to another message,
// because prepared_ still holds the previous message's text then and latestText() would return it.
QString MessageBodyState::streamFallback(const QString& text, bool allowed) const {
  if (allowed && isBlank(text)) {
    const QString latest = latestText();
    if (!latest.isEmpty()) return latest;
  }
  return text;
}

void MessageBodyState::setText(QString text, bool finalWanted) {
  // The first check spares an oversized text the unwrapping, and the second covers the unwrapped
  // result. A text of 100000 units is still rendered; one of 100001 stays whole in fullText_,
  // while prepared_ gets its first 2000 units plus the ellipsis, as plain text.
  tooLong_ = text.size() > kMessageRenderLimit;
  if (!tooLong_) text = unwrapJsonReplyText(text);
  fullText_ = text;
  tooLong_ = tooLong_ || text.size() > kMessageRenderLimit;
  if (tooLong_) text = messagePreviewCut(text);
  prepared_ = prepare(text, finalWanted && !tooLong_);
}

ChatMarkdownPreparedPtr MessageBodyState::prepare(const QString& text, bool asMarkdown) const {
  using richtext::ChatMarkdownNormalizer;
  auto& pipeline = richtext::ChatMarkdownPipeline::shared();
  if (asMarkdown) {
    // The lookup, the remembered entry and the persisted one must use this same key, or a stored
    // result would not be found again.
    const QString key = unwrapJsonReplyText(text);
    if (ChatMarkdownPreparedPtr hit = pipeline.lookupPrepared(key)) return hit;
    // A reply that was just streamed is shown once as it came; only texts read back from
    // history are worth keeping for the next scroll.
    if (startedStreaming_ && final_) return pipeline.prepareRaw(text);
    ChatMarkdownPreparedPtr prepared = pipeline.prepare(text);
    pipeline.rememberPrepared(key, prepared);
    richtext::MarkdownRenderCache::persistPrepared(key, *prepared);
    return prepared;
  }
  // Here the text is either still growing or a cut preview, and both can end inside a code fence
  // or between a pair of markers, so the open ones are closed. The return below is left for one
  // case: an overlong reply that has finished while the inputs still say streaming.
  if (!in_.streaming || !final_) {
    const QString safe =
        ChatMarkdownNormalizer::closeUnbalancedMarkers(ChatMarkdownNormalizer::closeOpenFences(
            ChatMarkdownNormalizer::normalizeLineEndings(text)));
    return ChatMarkdownPrepared::plain(text, safe);
  }
  return ChatMarkdownPrepared::plain(text, text);
}

void MessageBodyState::subscribe() {
  if (!in_.streaming) return;
  final_ = false;
  live_ = im::StreamingTextStore::liveText(in_.messageId);
  // A body made for a reply whose store entry is gone still starts from the text it was given.
  QString first = live_->value();
  if (!in_.displayText.isEmpty() && first.isEmpty() &&
      !im::StreamingTextStore::hasPendingText(in_.messageId) &&
      im::StreamingTextStore::displayText(in_.messageId).isEmpty())
    first = in_.displayText;
  // Connected before the current value is fed in by hand below, so growth after that arrives
  // through the signal.
  connect(live_.get(), &im::StreamingLiveText::valueChanged, this, &MessageBodyState::onData);
  connect(live_.get(), &im::StreamingLiveText::closed, this, &MessageBodyState::onDone);
  if (prepared_->normalizedText().isEmpty()) {
    const QString streamed = unwrapJsonReplyText(streamedTextFor(in_.messageId));
    if (!streamed.isEmpty()) prepared_ = ChatMarkdownPrepared::plain(streamed, streamed);
  }
  onData(first);
  // onData() runs the changed() handlers and the growth callback, which may call update() and so
  // release live_; hence the null check. A live text that is already closed is finished right
  // here.
  if (live_ && live_->isClosed()) onDone();
}

void MessageBodyState::unsubscribe() {
  // Other owners may keep the live text alive, so dropping the pointer alone would not stop its
  // signals.
  if (live_) disconnect(live_.get(), nullptr, this, nullptr);
  live_.reset();
}

// The value replaces the shown text and is not appended to it. An empty value falls back to the
// latest known text, so a reply that has begun to show does not go blank, and an unchanged text
// ends here without a signal or growth callback.
void MessageBodyState::onData(const QString& value) {
  QString text = unwrapJsonReplyText(value);
  if (text.isEmpty()) text = latestText();
  if (text == prepared_->normalizedText()) return;
  prepared_ = ChatMarkdownPrepared::plain(text, text);
  if (!text.isEmpty()) lastStreamedText_ = text;
  emit changed();
  if (in_.onStreamGrowth) in_.onStreamGrowth(in_.messageId);
}

void MessageBodyState::onDone() {
  // Makes a second close harmless, for example when the signal arrives after subscribe() has
  // already finished a closed text.
  if (final_) return;
  final_ = true;
  setText(isBlank(lastStreamedText_) ? latestText() : lastStreamedText_, true);
  emit changed();
}

void MessageBodyState::update(MessageBodyInputs next) {
  const MessageBodyInputs old = std::move(in_);
  in_ = std::move(next);
  const bool idChanged = old.messageId != in_.messageId;
  const bool reset = idChanged || old.streaming != in_.streaming;
  if (idChanged) {
    selectionEnabled_ = false;
    lastPointerDownMs_.reset();
    startedStreaming_ = in_.streaming;
    lastStreamedText_.clear();
  } else if (old.streaming || in_.streaming) {
    startedStreaming_ = true;
  }
  // The order matters: the old live text is cut off first so it cannot write into the new state,
  // final_ is set for prepare(), and subscribe() comes last because it looks at the text just
  // prepared.
  if (reset) {
    unsubscribe();
    final_ = !in_.streaming;
    setText(stripAttachmentLines(streamFallback(in_.displayText, !idChanged), attachments()),
            final_);
    subscribe();
  } else if (!in_.streaming && (old.displayText != in_.displayText || old.extra != in_.extra)) {
    final_ = true;
    setText(stripAttachmentLines(streamFallback(in_.displayText, true), attachments()), true);
  }
  if (old.quotedMessageId != in_.quotedMessageId || old.quotedMessage != in_.quotedMessage) {
    if (in_.quotedMessage) {
      quoted_ = in_.quotedMessage;
      // A read still under way now finds another generation and returns without touching
      // loadingQuoted_, so the flag is cleared here.
      ++quotedGeneration_;
      loadingQuoted_ = false;
    } else if (old.quotedMessageId != in_.quotedMessageId) {
      quoted_.reset();
      loadQuoted();
    }
  }
  emit changed();
}

QString MessageBodyState::displayedText() const {
  const QString& shown = prepared_->normalizedText();
  if (in_.streaming && !final_ && shown.isEmpty()) {
    const QString streamed = unwrapJsonReplyText(streamedTextFor(in_.messageId));
    if (!streamed.isEmpty()) return streamed;
  }
  return shown;
}

bool MessageBodyState::renderAsMarkdown() const {
  return prepared_->shouldUseMarkdown() && (!in_.streaming || final_);
}

richtext::ChatMarkdownRenderPolicy MessageBodyState::renderPolicy() {
  richtext::ChatMarkdownRenderPolicy policy;
  policy.plainTextWhenHtml = true;
  return policy;
}

richtext::ChatMarkdownRenderMode MessageBodyState::renderMode() const {
  return renderPolicy().chooseMode(prepared_->document(), prepared_->semantics());
}

// The inputs' streaming flag decides, not final_: a reply that has just ended gets its card only
// once update() brings streaming = false. A replacement card wins over one parsed from the text.
std::optional<cards::ChatMessageCard> MessageBodyState::card() const {
  if (in_.streaming) return std::nullopt;
  if (in_.replacementCard) return in_.replacementCard;
  return cards::ChatMessageCard::fromMessageText(
      stripAttachmentLines(in_.displayText, attachments()));
}

bool MessageBodyState::waiting() const {
  return in_.streaming && !final_ && displayedText().isEmpty();
}

bool MessageBodyState::showsThinkingCard() const {
  return in_.streaming && in_.thinking && !final_ && !isBlank(displayedText());
}

// A quote or an attachment rules this out, and so does a card of type conversation.
bool MessageBodyState::isBare() const {
  if (!in_.quotedMessageId.isEmpty() || !attachments().isEmpty()) return false;
  const std::optional<cards::ChatMessageCard> c = card();
  return (c && c->type() != cards::ChatMessageCardType::conversation) || showsThinkingCard();
}

// False only for a body that has attachments but neither a card nor visible text.
bool MessageBodyState::hasContent() const {
  return card().has_value() || !isBlank(displayedText()) || attachments().isEmpty();
}

void MessageBodyState::pointerDown(qint64 nowMs) {
  // Downs at 1000 and 1399 ms make a double tap, at 1000 and 1400 they do not. Each down becomes
  // the reference for the next one.
  const bool doubleTap = lastPointerDownMs_ && nowMs - *lastPointerDownMs_ < kSelectionDoubleTapMs;
  lastPointerDownMs_ = nowMs;
  if (doubleTap && !selectionEnabled_) {
    selectionEnabled_ = true;
    emit selectionEnabledChanged(true);
  }
}

void MessageBodyState::selectionCleared() {
  if (!selectionEnabled_) return;
  selectionEnabled_ = false;
  emit selectionEnabledChanged(false);
}

void MessageBodyState::loadQuoted() {
  if (quoted_ || in_.quotedMessageId.isEmpty()) return;
  loadingQuoted_ = true;
  runQuotedLoad(in_.quotedMessageId);
}

// msgId is taken by value because update() may replace in_ while the read is suspended.
core::Task<void> MessageBodyState::runQuotedLoad(QString msgId) {
  co_await core::bindTo(this);
  // Only the newest read may store its result. If this one holds 1 and update() then receives a
  // given quote, the counter becomes 2 and this result is dropped.
  const quint64 generation = ++quotedGeneration_;
  core::Task<std::optional<im::MessageModel>> read = loader_(msgId);
  std::optional<im::MessageModel> found = co_await read;
  // A newer quote (or a given one) replaced this read meanwhile.
  if (generation != quotedGeneration_) co_return;
  quoted_ = std::move(found);
  loadingQuoted_ = false;
  emit changed();
}

} // namespace yorb::chat
