#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"

#include <QString>

#include <memory>
#include <optional>

namespace yorb::diagrams {

// What the diagram parser returns: a model or an error text, never both and never neither.
class ChatMermaidParseResult {
public:
  static ChatMermaidParseResult success(std::shared_ptr<const ChatMermaidDiagram> diagram);
  static ChatMermaidParseResult failure(QString error);

  // The model, or null when the text was rejected.
  const std::shared_ptr<const ChatMermaidDiagram>& diagram() const { return diagram_; }
  // Why the text was rejected (for logs, never shown to the user).
  const std::optional<QString>& error() const { return error_; }
  bool ok() const { return diagram_ != nullptr; }

  // The model as its concrete type, or null.
  template <class T> const T* as() const { return diagram_ ? diagram_->as<T>() : nullptr; }

private:
  ChatMermaidParseResult() = default;
  std::shared_ptr<const ChatMermaidDiagram> diagram_;
  std::optional<QString> error_;
};

} // namespace yorb::diagrams
