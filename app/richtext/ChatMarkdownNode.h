#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

// A node's attributes, sorted by key without repeats. An arena's node holds exactly as many as it
// has, cut from the arena beside it, so that a node without attributes carries no room for them.
using ChatMarkdownAttr = std::pair<QString, QVariant>;
using ChatMarkdownAttrList = QVarLengthArray<ChatMarkdownAttr, 2>;
using ChatMarkdownAttrSpan = std::span<const ChatMarkdownAttr>;

class ChatMarkdownNode;
class ChatMarkdownNodeArena;

namespace detail {
// Where a list of children gets its memory: from the heap, or from the arena whose tree is
// being built, in which case giving it back is left to the arena. Every list carries a word
// before its elements that says which, so lists of either kind can be moved into one another.
void* allocateChildren(std::size_t bytes);
void freeChildren(void* p) noexcept;
template <class T> struct ChildAllocator {
  using value_type = T;
  ChildAllocator() = default;
  template <class U> ChildAllocator(const ChildAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocateChildren(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { freeChildren(p); }
  template <class U> bool operator==(const ChildAllocator<U>&) const noexcept { return true; }
};
} // namespace detail

// One node of a prepared message text. Immutable once built; copies share the node, so whole
// trees are passed around by reference count. Attribute values are JSON-safe QVariants: invalid
// (null), QString, bool, integer or floating numbers, QVariantList and QVariantMap of the same.
class ChatMarkdownNode {
public:
  using Children = std::vector<ChatMarkdownNode, detail::ChildAllocator<ChatMarkdownNode>>;

  // An empty document.
  ChatMarkdownNode() noexcept : p_(emptyHandle()) {}
  explicit ChatMarkdownNode(ChatMarkdownNodeType type, Children children = {},
                            QVariantMap attrs = {},
                            std::optional<ChatMarkdownSourceRange> sourceRange = std::nullopt,
                            bool normalized = true,
                            std::optional<QString> fallbackReason = std::nullopt);

  // A copy always holds the node, even one taken from the children of an arena's node.
  ChatMarkdownNode(const ChatMarkdownNode& o) noexcept : p_(o.p_ & ~kBorrowed) {
    if (p_)
      retain();
    else
      p_ = kBorrowed;
  }
  // A moved-from handle holds nothing: it may be assigned to, copied or destroyed.
  ChatMarkdownNode(ChatMarkdownNode&& o) noexcept : p_(o.p_) { o.p_ = kBorrowed; }
  ChatMarkdownNode& operator=(const ChatMarkdownNode& o) noexcept {
    ChatMarkdownNode copy(o);
    std::swap(p_, copy.p_);
    return *this;
  }
  ChatMarkdownNode& operator=(ChatMarkdownNode&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ChatMarkdownNode() {
    if (!(p_ & kBorrowed)) release();
  }

  // A normalised node without range or reason; `attrs` in any order, keys unique.
  static ChatMarkdownNode withAttrs(ChatMarkdownNodeType type, Children children,
                                    ChatMarkdownAttrList attrs);
  // A `text` node holding `text`.
  static ChatMarkdownNode textNode(const QString& text);

  ChatMarkdownNodeType type() const noexcept { return d().type; }
  const Children& children() const noexcept { return d().children; }
  // The attributes as a map (built on each call: prefer attr() and attrList() on hot paths).
  QVariantMap attrs() const;
  ChatMarkdownAttrSpan attrList() const noexcept { return {d().attrs, d().attrCount}; }
  const std::optional<ChatMarkdownSourceRange>& sourceRange() const noexcept {
    return (d().extra ? *d().extra : noExtra()).sourceRange;
  }
  bool isNormalized() const noexcept { return d().normalized; }
  const std::optional<QString>& fallbackReason() const noexcept {
    return (d().extra ? *d().extra : noExtra()).fallbackReason;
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
  bool isSameNode(const ChatMarkdownNode& other) const noexcept {
    return (p_ & ~kBorrowed) == (other.p_ & ~kBorrowed);
  }

  // Deep comparison of type, children, attributes, range, flag and reason.
  friend bool operator==(const ChatMarkdownNode& a, const ChatMarkdownNode& b);

private:
  friend class ChatMarkdownNodeArena;

  // What only stored trees and failed sections carry, kept apart so that nodes stay small.
  struct Extra {
    std::optional<ChatMarkdownSourceRange> sourceRange;
    std::optional<QString> fallbackReason;
    friend bool operator==(const Extra&, const Extra&) = default;
  };
  // Whoever holds the count for a node: the node's own block, or the arena of a whole tree.
  struct Owner {
    std::atomic<int> refs{1};
    bool isArena = false;
  };
  struct Data {
    ChatMarkdownNodeType type = ChatMarkdownNodeType::document;
    bool normalized = true;
    std::uint32_t attrCount = 0;
    Owner* owner = nullptr;
    // The arena's nodes form a list, which the arena destroys.
    Data* nextInArena = nullptr;
    Children children;
    // Owned by whoever owns the node: the arena, or the single node's block.
    ChatMarkdownAttr* attrs = nullptr;
    std::unique_ptr<Extra> extra;
  };
  struct Lone;
  // The low bit marks a handle that holds no count: the children of an arena's nodes, which
  // the arena keeps alive as a whole, and the shared empty document.
  static constexpr std::uintptr_t kBorrowed = 1;

  static const Extra& noExtra() noexcept;
  static std::unique_ptr<Extra> extraOf(std::optional<ChatMarkdownSourceRange> range,
                                        std::optional<QString> reason);
  static std::uintptr_t emptyHandle() noexcept;
  // A node in a block of its own, holding the count for itself.
  static Data* newData();
  // Adopts the count `d`'s owner already holds for this handle.
  explicit ChatMarkdownNode(Data* d, bool borrowed) noexcept
      : p_(reinterpret_cast<std::uintptr_t>(d) | (borrowed ? kBorrowed : 0)) {}
  const Data& d() const noexcept { return *reinterpret_cast<const Data*>(p_ & ~kBorrowed); }
  void retain() const noexcept { d().owner->refs.fetch_add(1, std::memory_order_relaxed); }
  void release() noexcept {
    Owner* owner = d().owner;
    if (owner->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(owner);
  }
  static void destroy(Owner* owner) noexcept;
  const QVariant* findAttr(QStringView key) const noexcept {
    for (const ChatMarkdownAttr& a : attrList())
      if (a.first == key) return &a.second;
    return nullptr;
  }
  // Tears a tree of single nodes down level by level: nested quotes or lists thousands deep
  // must not exhaust the call stack the way recursive destructors would.
  static void releaseTree(Data* root) noexcept;

  std::uintptr_t p_;
};

// Builds one tree whose nodes live together in a few large blocks, so that building and freeing
// the tree of a long text is a handful of allocations rather than one or two per node. A handle
// to any of its nodes keeps the whole arena alive; the nodes are never changed once handed out.
class ChatMarkdownNodeArena {
public:
  using Node = ChatMarkdownNode::Data;

  ChatMarkdownNodeArena();
  ChatMarkdownNodeArena(const ChatMarkdownNodeArena&) = delete;
  ChatMarkdownNodeArena& operator=(const ChatMarkdownNodeArena&) = delete;
  ~ChatMarkdownNodeArena();

  // A new normalised node without range or reason, with room for `childCount` children.
  Node* node(ChatMarkdownNodeType type, std::size_t childCount = 0);
  // A new `text` node holding `text`.
  Node* textNode(QString text);
  // Moves the attributes in `attrs` (any order, unique keys) into `node`, sorted; once per node.
  void setAttrs(Node* node, std::span<ChatMarkdownAttr> attrs);
  // What a stored node may carry besides: its flag, its range and its reason.
  static void setStoredFields(Node* node, bool normalized,
                              std::optional<ChatMarkdownSourceRange> range,
                              std::optional<QString> fallbackReason);
  // `child`, a node of this arena, as the next child of `parent`.
  static void addChild(Node* parent, Node* child) {
    parent->children.push_back(ChatMarkdownNode(child, true));
  }
  // A handle to `node` that keeps the arena alive.
  ChatMarkdownNode handle(Node* node) noexcept;

  // The arena's memory, shared by the handles to its nodes.
  struct Block;

private:
  friend class ChatMarkdownNode;
  static void destroyBlock(ChatMarkdownNode::Owner* owner) noexcept;
  Block* block_;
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
