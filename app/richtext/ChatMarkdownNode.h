#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace yorb::richtext {

// Declaration order is the stored order; the names double as the JSON names.
enum class ChatMarkdownNodeType : std::uint8_t {
  document,
  heading,
  paragraph,
  thematicBreak,
  blockquote,
  list,
  listItem,
  taskItem,
  codeBlock,
  table,
  tableHead,
  tableBody,
  tableRow,
  tableCell,
  mathBlock,
  mermaidBlock,
  htmlBlockText,
  footnoteDef,
  text,
  softBreak,
  hardBreak,
  emphasis,
  strong,
  strike,
  inlineCode,
  link,
  image,
  video,
  audio,
  mathInline,
  autolink,
  footnoteRef,
  escapedText,
  unknown,
};

inline constexpr int kChatMarkdownNodeTypeCount = int(ChatMarkdownNodeType::unknown) + 1;

// The JSON name of a type ("thematicBreak", ...).
const char* nodeTypeName(ChatMarkdownNodeType type) noexcept;
// The type with exactly this name; nothing for any other text.
std::optional<ChatMarkdownNodeType> nodeTypeFromName(std::string_view name) noexcept;

// Offsets into the prepared text; trees built from text carry none, stored trees may.
struct ChatMarkdownSourceRange {
  qint64 start = 0;
  qint64 end = 0;
  friend bool operator==(const ChatMarkdownSourceRange&, const ChatMarkdownSourceRange&) = default;
};

// A node's attributes, sorted by key without repeats. They live inside the node: a tree holds
// one allocation per node, which keeps building and freeing the trees of long texts cheap.
using ChatMarkdownAttr = std::pair<QString, QVariant>;
using ChatMarkdownAttrList = QVarLengthArray<ChatMarkdownAttr, 2>;

// One node of a prepared message text. Immutable once built; copies share the node, so whole
// trees are passed around by reference count. Attribute values are JSON-safe QVariants: invalid
// (null), QString, bool, integer or floating numbers, QVariantList and QVariantMap of the same.
class ChatMarkdownNode {
public:
  using Children = std::vector<ChatMarkdownNode>;

  // An empty document.
  ChatMarkdownNode();
  explicit ChatMarkdownNode(ChatMarkdownNodeType type, Children children = {},
                            QVariantMap attrs = {},
                            std::optional<ChatMarkdownSourceRange> sourceRange = std::nullopt,
                            bool normalized = true,
                            std::optional<QString> fallbackReason = std::nullopt);

  ChatMarkdownNode(const ChatMarkdownNode&) = default;
  ChatMarkdownNode(ChatMarkdownNode&&) noexcept = default;
  ChatMarkdownNode& operator=(const ChatMarkdownNode&) = default;
  ChatMarkdownNode& operator=(ChatMarkdownNode&&) noexcept = default;
  ~ChatMarkdownNode() {
    if (d_ && !d_->children.empty() && d_.use_count() == 1) releaseTree();
  }

  // A normalised node without range or reason; `attrs` in any order, keys unique.
  static ChatMarkdownNode withAttrs(ChatMarkdownNodeType type, Children children,
                                    ChatMarkdownAttrList attrs);
  // A `text` node holding `text`.
  static ChatMarkdownNode textNode(const QString& text);

  ChatMarkdownNodeType type() const noexcept { return d_->type; }
  const Children& children() const noexcept { return d_->children; }
  // The attributes as a map (built on each call: prefer attr() and attrList() on hot paths).
  QVariantMap attrs() const;
  const ChatMarkdownAttrList& attrList() const noexcept { return d_->attrs; }
  const std::optional<ChatMarkdownSourceRange>& sourceRange() const noexcept {
    return (d_->extra ? *d_->extra : noExtra()).sourceRange;
  }
  bool isNormalized() const noexcept { return d_->normalized; }
  const std::optional<QString>& fallbackReason() const noexcept {
    return (d_->extra ? *d_->extra : noExtra()).fallbackReason;
  }

  bool hasAttr(const QString& key) const { return findAttr(key) != nullptr; }
  // The attribute, or an invalid (null) QVariant when absent.
  QVariant attr(const QString& key) const {
    const QVariant* v = findAttr(key);
    return v ? *v : QVariant();
  }
  // The attribute's text form; empty when absent or null.
  QString stringAttr(const QString& key) const;

  // The same node with other children (type, attributes, range, flag and reason kept).
  ChatMarkdownNode withChildren(Children children) const;

  // True when both handles share one node (a cheap test before a deep comparison).
  bool isSameNode(const ChatMarkdownNode& other) const noexcept { return d_ == other.d_; }

  // Deep comparison of type, children, attributes, range, flag and reason.
  friend bool operator==(const ChatMarkdownNode& a, const ChatMarkdownNode& b);

private:
  // What only stored trees and failed sections carry, kept apart so that nodes stay small.
  struct Extra {
    std::optional<ChatMarkdownSourceRange> sourceRange;
    std::optional<QString> fallbackReason;
    friend bool operator==(const Extra&, const Extra&) = default;
  };
  struct Data {
    ChatMarkdownNodeType type = ChatMarkdownNodeType::document;
    bool normalized = true;
    Children children;
    ChatMarkdownAttrList attrs;
    std::unique_ptr<Extra> extra;
  };
  static const Extra& noExtra() noexcept;
  static std::unique_ptr<Extra> extraOf(std::optional<ChatMarkdownSourceRange> range,
                                        std::optional<QString> reason);
  explicit ChatMarkdownNode(std::shared_ptr<const Data> d) noexcept : d_(std::move(d)) {}
  static std::shared_ptr<Data> newData();
  const QVariant* findAttr(QStringView key) const noexcept {
    for (const ChatMarkdownAttr& a : d_->attrs)
      if (a.first == key) return &a.second;
    return nullptr;
  }
  // Tears a tree down level by level: nested quotes or lists thousands deep must not exhaust
  // the call stack the way recursive destructors would.
  void releaseTree() noexcept;

  std::shared_ptr<const Data> d_;
};

// The root of a tree: a `document` node without attributes, range or reason, `normalized` true.
class ChatMarkdownDocument : public ChatMarkdownNode {
public:
  ChatMarkdownDocument() = default;
  explicit ChatMarkdownDocument(Children children);

  // `node` itself when it is a document (rebuilt only when it carries more than children),
  // else a new document holding `node` as its only child.
  static ChatMarkdownDocument of(const ChatMarkdownNode& node);

private:
  struct Adopt {};
  ChatMarkdownDocument(Adopt, const ChatMarkdownNode& documentNode)
      : ChatMarkdownNode(documentNode) {}
};

} // namespace yorb::richtext
