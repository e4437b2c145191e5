/*
 * Fills either the model or the error of an otherwise blank result.
 */
#include "diagrams/parse/ChatMermaidParseResult.h"

namespace yorb::diagrams {

ChatMermaidParseResult
ChatMermaidParseResult::success(std::shared_ptr<const ChatMermaidDiagram> diagram) {
  // Without this, a null model would give a result with neither model nor error.
  if (!diagram) return failure(QStringLiteral("mermaid parser produced no diagram"));
  ChatMermaidParseResult r;
  r.diagram_ = std::move(diagram);
  return r;
}

ChatMermaidParseResult ChatMermaidParseResult::failure(QString error) {
  ChatMermaidParseResult r;
  r.error_ = std::move(error);
  return r;
}

} // namespace yorb::diagrams
