#include "richtext/ChatMarkdownNode.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>

namespace yorb::richtext {

namespace {

// Views, so that reading a stored type compares lengths before bytes rather than measuring
// every name.
constexpr std::array<std::string_view, kChatMarkdownNodeTypeCount> kTypeNames = {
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
  // Each view is a whole literal, so its data ends in a NUL.
  return index < kTypeNames.size() ? kTypeNames[index].data() : "unknown";
}

namespace {

// The names by their first letter (all are lower-case ASCII): a stored tree names a type per
// node, and at most a handful of names share a letter.
constexpr std::array<std::uint64_t, 26> kNamesByLetter = [] {
  std::array<std::uint64_t, 26> masks{};
  for (std::size_t i = 0; i < kTypeNames.size(); ++i)
    masks[std::size_t(kTypeNames[i][0] - 'a')] |= std::uint64_t(1) << i;
  return masks;
}();
static_assert(kChatMarkdownNodeTypeCount <= 64);

} // namespace

std::optional<ChatMarkdownNodeType> nodeTypeFromName(std::string_view name) noexcept {
  if (name.empty() || name[0] < 'a' || name[0] > 'z') return std::nullopt;
  for (std::uint64_t m = kNamesByLetter[std::size_t(name[0] - 'a')]; m != 0; m &= m - 1) {
    const int i = std::countr_zero(m);
    if (name == kTypeNames[std::size_t(i)]) return ChatMarkdownNodeType(i);
  }
  return std::nullopt;
}

ChatMarkdownNode::ChatMarkdownNode() {
  // Default-constructed nodes (in containers, optionals) share one empty document.
  static const std::shared_ptr<const Data> empty = std::make_shared<Data>();
  d_ = empty;
}

namespace {

// Freed node blocks kept per thread for the next tree: preparing a text builds and drops
// thousands of nodes, and handing their blocks back to malloc one by one is a good part of the
// cost. Trivially destructible, so it stays usable while the thread's other objects go away.
struct FreeNodeBlocks {
  struct Block {
    Block* next;
  };
  static constexpr int kMaxKept = 4096;
  Block* head = nullptr;
  int kept = 0;
  bool closed = false;
};
constinit thread_local FreeNodeBlocks freeBlocks;

// Returns the kept blocks to malloc when the thread ends; later frees go straight to it.
struct FreeNodeBlocksDrain {
  bool armed = false;
  ~FreeNodeBlocksDrain() {
    freeBlocks.closed = true;
    while (FreeNodeBlocks::Block* b = freeBlocks.head) {
      freeBlocks.head = b->next;
      ::operator delete(b);
    }
    freeBlocks.kept = 0;
  }
};
thread_local FreeNodeBlocksDrain freeBlocksDrain;

// Under AddressSanitizer every block goes back to malloc, so that a use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycleBlocks = false;
#else
constexpr bool kRecycleBlocks = true;
#endif

// One node's control block and data in one allocation, recycled through the thread's blocks.
template <class T> struct NodeAllocator {
  using value_type = T;
  NodeAllocator() = default;
  template <class U> NodeAllocator(const NodeAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    static_assert(sizeof(T) >= sizeof(FreeNodeBlocks::Block));
    if (kRecycleBlocks && n == 1 && freeBlocks.head && !freeBlocks.closed) {
      FreeNodeBlocks::Block* b = freeBlocks.head;
      freeBlocks.head = b->next;
      --freeBlocks.kept;
      return reinterpret_cast<T*>(b);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (!kRecycleBlocks || n != 1 || freeBlocks.closed ||
        freeBlocks.kept >= FreeNodeBlocks::kMaxKept) {
      ::operator delete(p);
      return;
    }
    // Touching the drain makes it exist, so that the kept blocks are freed with the thread.
    freeBlocksDrain.armed = true;
    auto* b = reinterpret_cast<FreeNodeBlocks::Block*>(p);
    b->next = freeBlocks.head;
    freeBlocks.head = b;
    ++freeBlocks.kept;
  }
  template <class U> bool operator==(const NodeAllocator<U>&) const noexcept { return true; }
};

ChatMarkdownAttrList attrListOf(const QVariantMap& map) {
  ChatMarkdownAttrList list;
  list.reserve(map.size());
  // A map iterates in key order, which is the list's order.
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    list.emplace_back(it.key(), it.value());
  return list;
}

void sortByKey(ChatMarkdownAttrList& list) {
  // Insertion sort: a node has a handful of attributes.
  for (qsizetype i = 1; i < list.size(); ++i)
    for (qsizetype j = i; j > 0 && list[j].first < list[j - 1].first; --j)
      std::swap(list[j], list[j - 1]);
}

} // namespace

ChatMarkdownNode::ChatMarkdownNode(ChatMarkdownNodeType type, Children children, QVariantMap attrs,
                                   std::optional<ChatMarkdownSourceRange> sourceRange,
                                   bool normalized, std::optional<QString> fallbackReason)
    : d_(newData()) {
  auto& d = const_cast<Data&>(*d_);
  d.type = type;
  d.normalized = normalized;
  d.children = std::move(children);
  d.attrs = attrListOf(attrs);
  d.extra = extraOf(sourceRange, std::move(fallbackReason));
}

const ChatMarkdownNode::Extra& ChatMarkdownNode::noExtra() noexcept {
  static const Extra none;
  return none;
}

std::unique_ptr<ChatMarkdownNode::Extra>
ChatMarkdownNode::extraOf(std::optional<ChatMarkdownSourceRange> range,
                          std::optional<QString> reason) {
  if (!range && !reason) return nullptr;
  return std::make_unique<Extra>(Extra{range, std::move(reason)});
}

std::shared_ptr<ChatMarkdownNode::Data> ChatMarkdownNode::newData() {
  return std::allocate_shared<Data>(NodeAllocator<Data>());
}

ChatMarkdownNode ChatMarkdownNode::withAttrs(ChatMarkdownNodeType type, Children children,
                                             ChatMarkdownAttrList attrs) {
  sortByKey(attrs);
  // Filled in place: moving a finished Data would move its inline attributes one by one.
  auto d = newData();
  d->type = type;
  d->children = std::move(children);
  d->attrs = std::move(attrs);
  return ChatMarkdownNode(std::move(d));
}

QVariantMap ChatMarkdownNode::attrs() const {
  QVariantMap map;
  for (const ChatMarkdownAttr& a : d_->attrs)
    map.insert(a.first, a.second);
  return map;
}

void ChatMarkdownNode::releaseTree() noexcept {
  // Room for the nodes of a long reply on the stack: growing a list on the heap asks malloc for
  // large blocks, which makes it fold all the small blocks the tree just freed.
  QVarLengthArray<std::shared_ptr<const Data>, 512> pending;
  // Data objects are created non-const (newData), so emptying one that nobody else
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
  auto d = newData();
  d->type = ChatMarkdownNodeType::text;
  d->attrs.emplace_back(QStringLiteral("text"), QVariant(text));
  return ChatMarkdownNode(std::move(d));
}

QString ChatMarkdownNode::stringAttr(const QString& key) const {
  const QVariant* v = findAttr(key);
  if (!v || v->isNull()) return {};
  return v->toString();
}

ChatMarkdownNode ChatMarkdownNode::withChildren(Children children) const {
  auto d = newData();
  d->type = d_->type;
  d->normalized = d_->normalized;
  d->children = std::move(children);
  d->attrs = d_->attrs;
  if (d_->extra) d->extra = std::make_unique<Extra>(*d_->extra);
  return ChatMarkdownNode(std::move(d));
}

bool operator==(const ChatMarkdownNode& a, const ChatMarkdownNode& b) {
  if (a.d_ == b.d_) return true;
  const auto& x = *a.d_;
  const auto& y = *b.d_;
  const ChatMarkdownNode::Extra& ex = x.extra ? *x.extra : ChatMarkdownNode::noExtra();
  const ChatMarkdownNode::Extra& ey = y.extra ? *y.extra : ChatMarkdownNode::noExtra();
  return x.type == y.type && x.normalized == y.normalized && ex == ey && x.attrs == y.attrs &&
         x.children == y.children;
}

ChatMarkdownDocument::ChatMarkdownDocument(Children children)
    : ChatMarkdownNode(ChatMarkdownNodeType::document, std::move(children)) {}

ChatMarkdownDocument ChatMarkdownDocument::of(const ChatMarkdownNode& node) {
  if (node.type() != ChatMarkdownNodeType::document) return ChatMarkdownDocument(Children{node});
  if (node.attrList().isEmpty() && node.isNormalized() && !node.sourceRange() &&
      !node.fallbackReason()) {
    return ChatMarkdownDocument(Adopt{}, node);
  }
  return ChatMarkdownDocument(node.children());
}

} // namespace yorb::richtext
