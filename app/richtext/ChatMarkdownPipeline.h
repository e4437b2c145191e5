#pragma once

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "richtext/ChatMarkdownPrepared.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <list>
#include <utility>

namespace yorb::richtext {

// The one way a message text becomes something to render: repair, parse, validate, detect the
// features, with fallbacks to the text as received, to a parse section by section and finally
// to plain text. Prepared values are kept in a memory cache of 64 entries keyed by the key text
// (insertion order, the oldest dropped first) and written to the user's database. Everything
// runs on the user-interface thread but the decoding of stored values read back.
class ChatMarkdownPipeline {
public:
  static constexpr qsizetype kMaxLength = 100000;
  static constexpr int kMemoryCacheSize = 64;
  static constexpr int kWarmUpBatchSize = 10;

  // Where prepared values go besides the memory cache: the database by default.
  using Persist = std::function<void(const QString& keyText, const ChatMarkdownPrepared&)>;

  ChatMarkdownPipeline();
  explicit ChatMarkdownPipeline(Persist persist);
  ChatMarkdownPipeline(const ChatMarkdownPipeline&) = delete;
  ChatMarkdownPipeline& operator=(const ChatMarkdownPipeline&) = delete;

  // The process-wide pipeline, created on first use, never cleared.
  static ChatMarkdownPipeline& shared();

  // Never fails. `raw`: no full repair, no fallback on validation errors, no `html` feature
  // from tags in the text.
  ChatMarkdownPreparedPtr prepareText(const QString& text, bool raw) const;
  ChatMarkdownPreparedPtr prepare(const QString& text) const { return prepareText(text, false); }
  ChatMarkdownPreparedPtr prepareRaw(const QString& text) const { return prepareText(text, true); }
  // The text parsed as it is; null when neither it nor any of its sections uses Markdown.
  ChatMarkdownPreparedPtr prepareFromOriginal(const QString& text) const;

  // A fence line whose info holds a backtick, or a "|" anywhere but at its start.
  static bool hasUnsupportedFenceInfo(QStringView text);
  static ChatMarkdownDocument dropEmptyCodeBlocks(const ChatMarkdownDocument& document);

  void rememberPrepared(const QString& keyText, ChatMarkdownPreparedPtr prepared);
  // Makes a found entry the newest.
  ChatMarkdownPreparedPtr lookupPrepared(const QString& keyText);
  bool isPrepared(const QString& messageText) const;
  // The memory cache's keys, oldest first.
  QStringList cachedKeys() const;

  // Prepares up to 10 of the texts that are not cached yet (cached ones count too).
  void warmUpBatch(const QStringList& texts);
  // Fills the memory cache from the database without parsing (the payloads are decoded on a
  // worker thread); gives how many values it put in.
  // A failed read is the failure of the whole call and leaves the memory cache as it was.
  core::Task<core::Outcome<int>> warmUpFromCache(QStringList texts, int limit);

private:
  using Entry = std::pair<QString, ChatMarkdownPreparedPtr>;

  Persist persist_;
  std::list<Entry> order_;
  QHash<QString, std::list<Entry>::iterator> index_;
};

} // namespace yorb::richtext
