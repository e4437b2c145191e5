#pragma once

#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QString>

namespace yorb::diagrams {

// Parse results by source text. The parser is pure, so a block that is rebuilt, resized, zoomed
// or re-themed reads its model from here instead of parsing again; a result is shared, never
// copied (the model is immutable).
class ChatMermaidParseCache {
public:
  static constexpr int defaultCapacity = 128;

  // The process-wide cache of the diagram blocks (user-interface thread).
  static ChatMermaidParseCache& shared();

  explicit ChatMermaidParseCache(int capacity = defaultCapacity);
  ~ChatMermaidParseCache();
  ChatMermaidParseCache(const ChatMermaidParseCache&) = delete;
  ChatMermaidParseCache& operator=(const ChatMermaidParseCache&) = delete;

  // The parse result of `source`, parsed on first use; the least recently used entry goes when
  // the cache is full.
  ChatMermaidParseResult parse(const QString& source);
  // A result parsed elsewhere (off the user-interface thread), kept as parse() keeps its own.
  void insert(const QString& source, const ChatMermaidParseResult& result);
  int size() const;
  void clear();

private:
  struct Impl;
  Impl* d_;
};

} // namespace yorb::diagrams
