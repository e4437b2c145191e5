/*
 * Wraps a QCache that maps source text to a heap-allocated parse result; a lookup answers with a
 * copy of the stored object, so callers never hold a pointer into the cache.
 */
#include "diagrams/paint/ChatMermaidParseCache.h"

#include "diagrams/parse/MermaidParser.h"

#include <QCache>

#include <algorithm>

namespace yorb::diagrams {

struct ChatMermaidParseCache::Impl {
  explicit Impl(int capacity) : results(capacity) {}
  QCache<QString, ChatMermaidParseResult> results;
};

ChatMermaidParseCache& ChatMermaidParseCache::shared() {
  static ChatMermaidParseCache cache;
  return cache;
}

// Each entry has QCache's default cost of 1, so the capacity counts entries.
ChatMermaidParseCache::ChatMermaidParseCache(int capacity) : d_(new Impl(std::max(1, capacity))) {}
ChatMermaidParseCache::~ChatMermaidParseCache() {
  delete d_;
}

ChatMermaidParseResult ChatMermaidParseCache::parse(const QString& source) {
  if (const ChatMermaidParseResult* hit = d_->results.object(source)) return *hit;
  auto* result = new ChatMermaidParseResult(MermaidParser::parse(source));
  // Copied before the insertion, because QCache then owns the object and may delete it.
  const ChatMermaidParseResult copy = *result;
  d_->results.insert(source, result);
  return copy;
}

void ChatMermaidParseCache::insert(const QString& source, const ChatMermaidParseResult& result) {
  d_->results.insert(source, new ChatMermaidParseResult(result));
}

int ChatMermaidParseCache::size() const {
  return int(d_->results.size());
}
void ChatMermaidParseCache::clear() {
  d_->results.clear();
}

} // namespace yorb::diagrams
