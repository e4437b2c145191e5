#include "richtext/ChatMarkdownNode.h"

#include <array>
#include <utility>

namespace yorb::richtext {

namespace {

constexpr std::array<const char*, kChatMarkdownNodeTypeCount> kTypeNames = {
    "document",   "heading",     "paragraph",   "thematicBreak", "blockquote",    "list",
    "listItem",   "taskItem",    "codeBlock",   "table",         "tableHead",     "tableBody",
    "tableRow",   "tableCell",   "mathBlock",   "mermaidBlock",  "htmlBlockText", "footnoteDef",
    "text",       "softBreak",   "hardBreak",   "emphasis",      "strong",        "strike",
    "inlineCode", "link",        "image",       "video",         "audio",         "mathInline",
    "autolink",   "footnoteRef", "escapedText", "unknown",
};

} // namespace

const char* nodeTypeName(ChatMarkdownNodeType type) noexcept {
  const auto index = std::size_t(type);
  return index < kTypeNames.size() ? kTypeNames[index] : "unknown";
}

std::optional<ChatMarkdownNodeType> nodeTypeFromName(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (name == kTypeNames[i]) return ChatMarkdownNodeType(i);
  }
  return std::nullopt;
}

ChatMarkdownNode::ChatMarkdownNode() {
  // Default-constructed nodes (in containers, optionals) share one empty document.
  static const std::shared_ptr<const Data> empty = std::make_shared<Data>();
  d_ = empty;
}

ChatMarkdownNode::ChatMarkdownNode(ChatMarkdownNodeType type, Children children, QVariantMap attrs,
                                   std::optional<ChatMarkdownSourceRange> sourceRange,
                                   bool normalized, std::optional<QString> fallbackReason)
    : d_(std::make_shared<Data>(Data{type, normalized, sourceRange, std::move(children),
                                     std::move(attrs), std::move(fallbackReason)})) {}

void ChatMarkdownNode::releaseTree() noexcept {
  std::vector<std::shared_ptr<const Data>> pending;
  // Data objects are created non-const (make_shared<Data>), so emptying one that nobody else
  // holds any more is sound.
  const auto detachChildren = [&pending](const Data& data) {
    auto& children = const_cast<Data&>(data).children;
    for (auto& child : children)
      pending.push_back(std::move(child.d_));
    children.clear();
  };
  detachChildren(*d_);
  while (!pending.empty()) {
    std::shared_ptr<const Data> d = std::move(pending.back());
    pending.pop_back();
    if (d && !d->children.empty() && d.use_count() == 1) detachChildren(*d);
  }
}

ChatMarkdownNode ChatMarkdownNode::textNode(const QString& text) {
  return ChatMarkdownNode(ChatMarkdownNodeType::text, {},
                          QVariantMap{{QStringLiteral("text"), text}});
}

QString ChatMarkdownNode::stringAttr(const QString& key) const {
  const auto it = d_->attrs.constFind(key);
  if (it == d_->attrs.constEnd() || it->isNull()) return {};
  return it->toString();
}

ChatMarkdownNode ChatMarkdownNode::withChildren(Children children) const {
  return ChatMarkdownNode(d_->type, std::move(children), d_->attrs, d_->sourceRange, d_->normalized,
                          d_->fallbackReason);
}

bool operator==(const ChatMarkdownNode& a, const ChatMarkdownNode& b) {
  if (a.d_ == b.d_) return true;
  const auto& x = *a.d_;
  const auto& y = *b.d_;
  return x.type == y.type && x.normalized == y.normalized && x.sourceRange == y.sourceRange &&
         x.fallbackReason == y.fallbackReason && x.attrs == y.attrs && x.children == y.children;
}

ChatMarkdownDocument::ChatMarkdownDocument(Children children)
    : ChatMarkdownNode(ChatMarkdownNodeType::document, std::move(children)) {}

ChatMarkdownDocument ChatMarkdownDocument::of(const ChatMarkdownNode& node) {
  if (node.type() != ChatMarkdownNodeType::document) return ChatMarkdownDocument(Children{node});
  if (node.attrs().isEmpty() && node.isNormalized() && !node.sourceRange() &&
      !node.fallbackReason()) {
    return ChatMarkdownDocument(Adopt{}, node);
  }
  return ChatMarkdownDocument(node.children());
}

} // namespace yorb::richtext
