/*
 * Picks message texts worth parsing ahead and hands them to the markdown pipeline after a short
 * delay. collectWarmUpTexts walks the list from its end and builds the batch; schedule joins
 * session and entry keys into a signature and starts the timer, whose callback clears the pending
 * state before passing the texts on.
 */
#include "chat/ChatMarkdownWarmup.h"

#include "core/text/TextTrim.h"
#include "richtext/ChatMarkdownPipeline.h"

namespace yorb::chat {

WarmUpBatch collectWarmUpTexts(const QList<im::MessageModel>& messages,
                               const std::function<bool(const QString& msgId)>& isStreaming,
                               const std::function<QString(const QString& content)>& textOf,
                               const richtext::ChatMarkdownPipeline& pipeline) {
  WarmUpBatch batch;
  for (qsizetype i = messages.size() - 1;
       i >= 0 && batch.texts.size() < ChatMarkdownWarmup::kMaxTexts; --i) {
    const im::MessageModel& m = messages.at(i);
    if (m.msgType == 3) continue;
    // Without an isStreaming callback no message counts as streaming.
    if (!m.msgId.isEmpty() && isStreaming && isStreaming(m.msgId)) continue;
    // Measures the raw content, so an overlong message is dropped before textOf has to convert it.
    if (m.content.size() > ChatMarkdownWarmup::kMaxLength) continue;
    const QString text = textOf ? textOf(m.content) : m.content;
    if (text::isBlank(text) || pipeline.isPrepared(text)) continue;
    batch.texts << text;
    // Messages are values here, so the text's hash stands in for the message's identity.
    batch.entryKeys << m.msgId + u':' + QString::number(qHash(text), 16) + u':' +
                           QString::number(text.size());
  }
  return batch;
}

ChatMarkdownWarmup& ChatMarkdownWarmup::instance() {
  static ChatMarkdownWarmup warmup;
  return warmup;
}

void ChatMarkdownWarmup::schedule(const QString& sessionId, WarmUpBatch batch,
                                  std::shared_ptr<im::ImScheduler> scheduler,
                                  richtext::ChatMarkdownPipeline& pipeline) {
  if (batch.texts.isEmpty()) {
    cancel();
    return;
  }
  // The separators keep neighbouring parts from running together: "a" with "bc" must not equal
  // "ab" with "c".
  const QString signature = sessionId + QChar(0) + batch.entryKeys.join(QChar(1));
  // The running timer is kept, so repeated calls with the same batch do not push the warm-up back.
  if (signature == signature_ && isPending()) return;
  // Must come before scheduler_ is replaced, while the old timer's scheduler is still held.
  cancel();
  signature_ = signature;
  sessionId_ = sessionId;
  scheduler_ = std::move(scheduler);
  timer_ = std::make_unique<im::ImTimer>(*scheduler_);
  richtext::ChatMarkdownPipeline* target = &pipeline;
  timer_->startOnce(kDelayMs, [this, signature, texts = batch.texts, target] {
    const QString taken = signature_;
    signature_.clear();
    sessionId_.clear();
    if (taken == signature) target->warmUpBatch(texts);
  });
}

void ChatMarkdownWarmup::cancel() {
  if (timer_) timer_->cancel();
  signature_.clear();
  sessionId_.clear();
}

void ChatMarkdownWarmup::cancelFor(const QString& sessionId) {
  if (!sessionId_.isEmpty() && sessionId_ == sessionId) cancel();
}

} // namespace yorb::chat
