#pragma once

// Pre-parses the newest message texts of the shown chat shortly after its list settled, so that
// scrolling to them finds them prepared. One pending warm-up for the whole process.

#include "im/connection/ImScheduler.h"
#include "records/MessageModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace yorb::richtext {
class ChatMarkdownPipeline;
}

namespace yorb::chat {

struct WarmUpBatch {
  QStringList texts;
  QStringList entryKeys; // message id, a hash of the text and its length, per text
};

// From the newest message back, at most 10 texts that are not prepared yet; notes, streaming
// replies and texts over 100000 characters are skipped.
WarmUpBatch collectWarmUpTexts(const QList<im::MessageModel>& messages,
                               const std::function<bool(const QString& msgId)>& isStreaming,
                               const std::function<QString(const QString& content)>& textOf,
                               const richtext::ChatMarkdownPipeline& pipeline);

class ChatMarkdownWarmup {
public:
  static constexpr qint64 kDelayMs = 96;
  static constexpr int kMaxTexts = 10;
  static constexpr qsizetype kMaxLength = 100000;

  static ChatMarkdownWarmup& instance();
  ChatMarkdownWarmup() = default;
  // The process-wide one outlives the event loop: a warm-up still pending at exit is dropped
  // without touching its clock.
  ~ChatMarkdownWarmup() { (void)timer_.release(); }

  // Starts the 96 ms timer for the batch unless the same batch is already pending; an empty
  // batch cancels.
  void schedule(const QString& sessionId, WarmUpBatch batch,
                std::shared_ptr<im::ImScheduler> scheduler,
                richtext::ChatMarkdownPipeline& pipeline);
  void cancel();
  // Cancels only a warm-up scheduled for that session.
  void cancelFor(const QString& sessionId);

  bool isPending() const { return timer_ && timer_->isPending(); }
  const QString& signature() const { return signature_; }

private:
  std::shared_ptr<im::ImScheduler> scheduler_;
  std::unique_ptr<im::ImTimer> timer_;
  QString signature_;
  QString sessionId_;
};

} // namespace yorb::chat
