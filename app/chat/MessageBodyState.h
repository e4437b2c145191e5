#pragma once

// The state of one message body inside its bubble: which text it shows and how (a streaming
// reply as growing plain text, a final text as Markdown, a text too long to render as a cut
// preview), the card, the quote and the double-tap rule that turns selection back on. The
// bubble body view draws it and rebuilds on changed().

#include "chat/composer/ChatAttachment.h"
#include "core/async/Task.h"
#include "records/MessageModel.h"
#include "records/cards/ChatMessageCard.h"
#include "richtext/ChatMarkdownPrepared.h"
#include "richtext/ChatMarkdownRenderMode.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::im {
class StreamingLiveText;
}

namespace yorb::chat {

inline constexpr qsizetype kMessageRenderLimit = 100000;
inline constexpr qsizetype kMessagePreviewUnits = 2000;
inline constexpr qint64 kSelectionDoubleTapMs = 400;

// A text of at most 2000 UTF-16 units as it is; a longer one cut after 2000 units (1999 when
// that would split a surrogate pair) with "\n…" appended.
QString messagePreviewCut(const QString& text);
// The store's current streamed text of the message, else its remembered last text, else "".
QString streamedTextFor(const QString& messageId);

// What the bubble row hands the body (the card callbacks stay with the view).
struct MessageBodyInputs {
  QString messageId;
  QString displayText; // the content with mentions resolved
  bool streaming = false;
  bool self = false;
  bool thinking = false;
  nlohmann::json extra = nlohmann::json::object();
  std::function<void(const QString& messageId)> onStreamGrowth;
  QString quotedMessageId;
  std::optional<im::MessageModel> quotedMessage;
  std::optional<cards::ChatMessageCard> replacementCard;
};

class MessageBodyState : public QObject {
  Q_OBJECT
public:
  // Reads a quoted message that the row did not give; by default from the local store.
  using QuotedLoader = std::function<core::Task<std::optional<im::MessageModel>>(QString msgId)>;

  explicit MessageBodyState(MessageBodyInputs inputs, QuotedLoader loader = {},
                            QObject* parent = nullptr);
  ~MessageBodyState() override;

  // New inputs from the row (same body, maybe another message).
  void update(MessageBodyInputs inputs);

  const MessageBodyInputs& inputs() const { return in_; }
  bool isFinal() const { return final_; }
  bool startedStreaming() const { return startedStreaming_; }
  const richtext::ChatMarkdownPreparedPtr& prepared() const { return prepared_; }
  // The complete (unwrapped) text, for the long-message viewer.
  const QString& fullText() const { return fullText_; }
  bool tooLong() const { return tooLong_; }
  bool selectionEnabled() const { return selectionEnabled_; }
  const std::optional<im::MessageModel>& quoted() const { return quoted_; }
  bool loadingQuoted() const { return loadingQuoted_; }

  // What the view draws, from the state above and the inputs.
  QList<ChatAttachment> attachments() const;
  QString displayedText() const;
  bool renderAsMarkdown() const;
  // How a body shown as Markdown draws its prepared text: a reply shows alike whether it was just
  // streamed or read back from history.
  static richtext::ChatMarkdownRenderPolicy renderPolicy();
  richtext::ChatMarkdownRenderMode renderMode() const;
  std::optional<cards::ChatMessageCard> card() const;
  bool waiting() const;
  bool showsThinkingCard() const;
  bool isBare() const;
  bool hasContent() const;

  // The double-tap rule: a second pointer-down within 400 ms turns selection on again.
  void pointerDown(qint64 nowMs);
  // A non-empty selection was cleared.
  void selectionCleared();

Q_SIGNALS:
  // What the body shows changed.
  void changed();
  // Only the selection switch changed (the view keeps its widgets).
  void selectionEnabledChanged(bool enabled);

private:
  QString latestText() const;
  QString streamFallback(const QString& text, bool allowed) const;
  void setText(QString text, bool finalWanted);
  richtext::ChatMarkdownPreparedPtr prepare(const QString& text, bool asMarkdown) const;
  void subscribe();
  void unsubscribe();
  void onData(const QString& value);
  void onDone();
  void loadQuoted();
  core::Task<void> runQuotedLoad(QString msgId);

  MessageBodyInputs in_;
  QuotedLoader loader_;
  bool final_ = true;
  bool startedStreaming_ = false;
  std::shared_ptr<im::StreamingLiveText> live_;
  richtext::ChatMarkdownPreparedPtr prepared_;
  QString lastStreamedText_;
  QString fullText_;
  bool tooLong_ = false;
  bool selectionEnabled_ = true;
  std::optional<qint64> lastPointerDownMs_;
  std::optional<im::MessageModel> quoted_;
  bool loadingQuoted_ = false;
  quint64 quotedGeneration_ = 0;
};

} // namespace yorb::chat
