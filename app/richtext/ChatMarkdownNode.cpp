#include "richtext/ChatMarkdownNode.h"

#include "richtext/ThreadBlockCache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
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

namespace {

// Freed node blocks kept per thread for the next tree: preparing a text builds and drops
// thousands of nodes, and handing their blocks back to malloc one by one is a good part of the
// cost.
struct NodeBlocksTag;
using NodeBlocks = ThreadBlockCache<NodeBlocksTag, 4096>;

// Under AddressSanitizer every block goes back to malloc, so that a use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycleBlocks = false;
#else
constexpr bool kRecycleBlocks = true;
#endif

void* allocateNodeBlock(std::size_t size) {
  if (kRecycleBlocks)
    if (void* b = NodeBlocks::take()) return b;
  return ::operator new(size);
}

void freeNodeBlock(void* p) noexcept {
  if (!kRecycleBlocks || !NodeBlocks::keep(p)) ::operator delete(p);
}

ChatMarkdownAttrList attrListOf(const QVariantMap& map) {
  ChatMarkdownAttrList list;
  list.reserve(map.size());
  // A map iterates in key order, which is the list's order.
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    list.emplace_back(it.key(), it.value());
  return list;
}

void sortByKey(std::span<ChatMarkdownAttr> list) {
  // Insertion sort: a node has a handful of attributes.
  for (std::size_t i = 1; i < list.size(); ++i)
    for (qsizetype j = i; j > 0 && list[j].first < list[j - 1].first; --j)
      std::swap(list[j], list[j - 1]);
}

} // namespace

// A node with a block of its own, which holds the node's count and its attributes.
struct ChatMarkdownNode::Lone : ChatMarkdownNode::Owner {
  Data data;
  ChatMarkdownAttrList attrs;

  static Lone& of(Data* d) noexcept { return *static_cast<Lone*>(d->owner); }
  void setAttrs(ChatMarkdownAttrList&& list) {
    attrs = std::move(list);
    data.attrs = attrs.data();
    data.attrCount = std::uint32_t(attrs.size());
  }
};

std::uintptr_t ChatMarkdownNode::emptyHandle() noexcept {
  // Default-constructed nodes (in containers, optionals) share one empty document, whose
  // count never reaches zero.
  static Lone* const empty = [] {
    auto* l = new Lone;
    l->data.owner = l;
    return l;
  }();
  return reinterpret_cast<std::uintptr_t>(&empty->data) | kBorrowed;
}

ChatMarkdownNode::ChatMarkdownNode(ChatMarkdownNodeType type, Children children, QVariantMap attrs,
                                   std::optional<ChatMarkdownSourceRange> sourceRange,
                                   bool normalized, std::optional<QString> fallbackReason) {
  Data* d = newData();
  p_ = reinterpret_cast<std::uintptr_t>(d);
  d->type = type;
  d->normalized = normalized;
  d->children = std::move(children);
  Lone::of(d).setAttrs(attrListOf(attrs));
  d->extra = extraOf(sourceRange, std::move(fallbackReason));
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

ChatMarkdownNode::Data* ChatMarkdownNode::newData() {
  auto* lone = new (allocateNodeBlock(sizeof(Lone))) Lone;
  lone->data.owner = lone;
  return &lone->data;
}

ChatMarkdownNode ChatMarkdownNode::withAttrs(ChatMarkdownNodeType type, Children children,
                                             ChatMarkdownAttrList attrs) {
  sortByKey(attrs);
  // Filled in place: moving a finished Data would move its inline attributes one by one.
  Data* d = newData();
  d->type = type;
  d->children = std::move(children);
  Lone::of(d).setAttrs(std::move(attrs));
  return ChatMarkdownNode(d, false);
}

QVariantMap ChatMarkdownNode::attrs() const {
  QVariantMap map;
  for (const ChatMarkdownAttr& a : attrList())
    map.insert(a.first, a.second);
  return map;
}

void ChatMarkdownNode::destroy(Owner* owner) noexcept {
  if (owner->isArena) {
    ChatMarkdownNodeArena::destroyBlock(owner);
    return;
  }
  auto* lone = static_cast<Lone*>(owner);
  if (!lone->data.children.empty()) releaseTree(&lone->data);
  lone->~Lone();
  freeNodeBlock(lone);
}

void ChatMarkdownNode::releaseTree(Data* root) noexcept {
  // Room for the nodes of a long reply on the stack: growing a list on the heap asks malloc for
  // large blocks, which makes it fold all the small blocks the tree just freed.
  QVarLengthArray<ChatMarkdownNode, 512> pending;
  const auto detachChildren = [&pending](Data& data) {
    for (ChatMarkdownNode& child : data.children)
      pending.push_back(std::move(child));
    data.children.clear();
  };
  detachChildren(*root);
  while (!pending.empty()) {
    ChatMarkdownNode n = std::move(pending.back());
    pending.pop_back();
    if (n.p_ & kBorrowed) continue;
    // Nodes are created non-const, so emptying one that nobody else holds any more is sound.
    auto& d = const_cast<Data&>(n.d());
    // An arena's nodes are freed together, without recursion.
    if (!d.owner->isArena && !d.children.empty() &&
        d.owner->refs.load(std::memory_order_acquire) == 1)
      detachChildren(d);
  }
}

ChatMarkdownNode ChatMarkdownNode::textNode(const QString& text) {
  Data* d = newData();
  d->type = ChatMarkdownNodeType::text;
  ChatMarkdownAttrList attrs;
  attrs.emplace_back(QStringLiteral("text"), QVariant(text));
  Lone::of(d).setAttrs(std::move(attrs));
  return ChatMarkdownNode(d, false);
}

QString ChatMarkdownNode::stringAttr(const QString& key) const {
  const QVariant* v = findAttr(key);
  if (!v || v->isNull()) return {};
  return v->toString();
}

ChatMarkdownNode ChatMarkdownNode::withChildren(Children children) const {
  Data* d = newData();
  const Data& self = this->d();
  d->type = self.type;
  d->normalized = self.normalized;
  d->children = std::move(children);
  Lone::of(d).setAttrs(ChatMarkdownAttrList(self.attrs, self.attrs + self.attrCount));
  if (self.extra) d->extra = std::make_unique<Extra>(*self.extra);
  return ChatMarkdownNode(d, false);
}

namespace {

// The memory of arenas, in chunks of three sizes: a short text's tree takes a little, a long
// one a few large pieces. Freed chunks are kept per thread for the next tree, so that building
// trees one after another takes nothing from malloc. All stay below 64 KB, as freeing a larger
// block makes malloc fold all its small free blocks.
constexpr std::size_t kChunkSizes[] = {2048, 8192, 32768};
constexpr int kChunksKept[] = {16, 16, 32};
constexpr int kLargestClass = 2;
// The class of a chunk made for one request larger than any class.
constexpr int kOversized = -1;

struct FreeChunks {
  struct Chunk {
    Chunk* next;
  };
  Chunk* heads[3] = {};
  int kept[3] = {};
  bool closed = false;
};
constinit thread_local FreeChunks freeChunks;

struct FreeChunksDrain {
  bool armed = false;
  ~FreeChunksDrain() {
    freeChunks.closed = true;
    for (int c = 0; c <= kLargestClass; ++c) {
      while (FreeChunks::Chunk* chunk = freeChunks.heads[c]) {
        freeChunks.heads[c] = chunk->next;
        ::operator delete(chunk);
      }
      freeChunks.kept[c] = 0;
    }
  }
};
thread_local FreeChunksDrain freeChunksDrain;

void* takeChunk(int sizeClass) {
  FreeChunks::Chunk*& head = freeChunks.heads[sizeClass];
  if (kRecycleBlocks && head && !freeChunks.closed) {
    FreeChunks::Chunk* chunk = head;
    head = chunk->next;
    --freeChunks.kept[sizeClass];
    return chunk;
  }
  return ::operator new(kChunkSizes[sizeClass]);
}

void giveChunk(void* p, int sizeClass) noexcept {
  if (!kRecycleBlocks || sizeClass == kOversized || freeChunks.closed ||
      freeChunks.kept[sizeClass] >= kChunksKept[sizeClass]) {
    ::operator delete(p);
    return;
  }
  freeChunksDrain.armed = true;
  auto* chunk = static_cast<FreeChunks::Chunk*>(p);
  chunk->next = freeChunks.heads[sizeClass];
  freeChunks.heads[sizeClass] = chunk;
  ++freeChunks.kept[sizeClass];
}

constexpr std::size_t roundUp(std::size_t n) noexcept {
  return (n + 15) & ~std::size_t(15);
}

} // namespace

// One arena's memory and count. It lives at the start of its first chunk; nodes and lists of
// children are cut from the newest chunk.
struct ChatMarkdownNodeArena::Block : ChatMarkdownNode::Owner {
  struct Chunk {
    Chunk* previous;
    int sizeClass;
  };
  static constexpr std::size_t kChunkHeader = roundUp(sizeof(Chunk));

  Chunk* last = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  Node* nodes = nullptr;

  static Block* create() {
    void* memory = takeChunk(0);
    auto* chunk = new (memory) Chunk{nullptr, 0};
    auto* block = new (static_cast<char*>(memory) + kChunkHeader) Block;
    block->isArena = true;
    block->last = chunk;
    block->next = static_cast<char*>(memory) + kChunkHeader + roundUp(sizeof(Block));
    block->end = static_cast<char*>(memory) + kChunkSizes[0];
    return block;
  }

  void* bytes(std::size_t n) {
    n = roundUp(n);
    if (std::size_t(end - next) < n) grow(n);
    void* p = next;
    next += n;
    return p;
  }

  void grow(std::size_t n) {
    if (n + kChunkHeader > kChunkSizes[kLargestClass]) {
      // A piece of its own, kept behind the newest chunk so that cutting goes on there.
      void* memory = ::operator new(kChunkHeader + n);
      auto* chunk = new (memory) Chunk{last->previous, kOversized};
      last->previous = chunk;
      next = end = static_cast<char*>(memory) + kChunkHeader;
      // Cut from the piece itself: bytes() takes exactly n from `next`.
      end += n;
      return;
    }
    int sizeClass = 0;
    for (Chunk* c = last; c; c = c->previous)
      if (c->sizeClass != kOversized) {
        sizeClass = std::min(c->sizeClass + 1, kLargestClass);
        break;
      }
    while (kChunkSizes[sizeClass] < kChunkHeader + n)
      ++sizeClass;
    void* memory = takeChunk(sizeClass);
    last = new (memory) Chunk{last, sizeClass};
    next = static_cast<char*>(memory) + kChunkHeader;
    end = static_cast<char*>(memory) + kChunkSizes[sizeClass];
  }

  Node* add() {
    Node* node = new (bytes(sizeof(Node))) Node;
    node->owner = this;
    node->nextInArena = nodes;
    nodes = node;
    return node;
  }

  static void destroy(Block* block) noexcept {
    for (Node* n = block->nodes; n;) {
      Node* following = n->nextInArena;
      std::destroy_n(n->attrs, n->attrCount);
      n->~Node();
      n = following;
    }
    // The first chunk holds the block itself, so it goes last.
    auto* first = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(block) - kChunkHeader);
    for (Chunk* c = block->last; c;) {
      Chunk* previous = c->previous;
      if (c != first) giveChunk(c, c->sizeClass);
      c = previous;
    }
    block->~Block();
    giveChunk(first, 0);
  }
};

namespace {
// The arena whose node is reserving its list of children on this thread.
constinit thread_local ChatMarkdownNodeArena::Block* childrenArena = nullptr;
// The word before a list of children: where its memory came from.
constexpr std::size_t kChildrenHeader = 16;
constexpr std::uintptr_t kFromHeap = 0;
constexpr std::uintptr_t kFromArena = 1;
} // namespace

void* detail::allocateChildren(std::size_t bytes) {
  void* memory = childrenArena ? childrenArena->bytes(kChildrenHeader + bytes)
                               : ::operator new(kChildrenHeader + bytes);
  *static_cast<std::uintptr_t*>(memory) = childrenArena ? kFromArena : kFromHeap;
  return static_cast<char*>(memory) + kChildrenHeader;
}

void detail::freeChildren(void* p) noexcept {
  void* memory = static_cast<char*>(p) - kChildrenHeader;
  if (*static_cast<std::uintptr_t*>(memory) == kFromHeap) ::operator delete(memory);
}

ChatMarkdownNodeArena::ChatMarkdownNodeArena() : block_(Block::create()) {}

ChatMarkdownNodeArena::~ChatMarkdownNodeArena() {
  if (block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Block::destroy(block_);
}

void ChatMarkdownNodeArena::destroyBlock(ChatMarkdownNode::Owner* owner) noexcept {
  Block::destroy(static_cast<Block*>(owner));
}

ChatMarkdownNodeArena::Node* ChatMarkdownNodeArena::node(ChatMarkdownNodeType type,
                                                         std::size_t childCount) {
  Node* n = block_->add();
  n->type = type;
  if (childCount) {
    // Set back even when the reservation fails, so that no later list takes a freed arena.
    struct Reserving {
      Block* outer;
      explicit Reserving(Block* block) : outer(std::exchange(childrenArena, block)) {}
      ~Reserving() { childrenArena = outer; }
    } reserving(block_);
    n->children.reserve(childCount);
  }
  return n;
}

ChatMarkdownNodeArena::Node* ChatMarkdownNodeArena::textNode(QString text) {
  Node* n = block_->add();
  n->type = ChatMarkdownNodeType::text;
  auto* attr = static_cast<ChatMarkdownAttr*>(block_->bytes(sizeof(ChatMarkdownAttr)));
  new (attr) ChatMarkdownAttr(QStringLiteral("text"), QVariant(std::move(text)));
  n->attrs = attr;
  n->attrCount = 1;
  return n;
}

void ChatMarkdownNodeArena::setAttrs(Node* node, std::span<ChatMarkdownAttr> attrs) {
  if (attrs.empty()) return;
  sortByKey(attrs);
  auto* out = static_cast<ChatMarkdownAttr*>(
      block_->bytes(sizeof(ChatMarkdownAttr) * std::size_t(attrs.size())));
  std::uninitialized_move(attrs.begin(), attrs.end(), out);
  node->attrs = out;
  node->attrCount = std::uint32_t(attrs.size());
}

void ChatMarkdownNodeArena::setStoredFields(Node* node, bool normalized,
                                            std::optional<ChatMarkdownSourceRange> range,
                                            std::optional<QString> fallbackReason) {
  node->normalized = normalized;
  node->extra = ChatMarkdownNode::extraOf(range, std::move(fallbackReason));
}

ChatMarkdownNode ChatMarkdownNodeArena::handle(Node* node) noexcept {
  block_->refs.fetch_add(1, std::memory_order_relaxed);
  return ChatMarkdownNode(node, false);
}

bool operator==(const ChatMarkdownNode& a, const ChatMarkdownNode& b) {
  if (a.isSameNode(b)) return true;
  const auto& x = a.d();
  const auto& y = b.d();
  const ChatMarkdownNode::Extra& ex = x.extra ? *x.extra : ChatMarkdownNode::noExtra();
  const ChatMarkdownNode::Extra& ey = y.extra ? *y.extra : ChatMarkdownNode::noExtra();
  return x.type == y.type && x.normalized == y.normalized && ex == ey &&
         std::equal(x.attrs, x.attrs + x.attrCount, y.attrs, y.attrs + y.attrCount) &&
         x.children == y.children;
}

ChatMarkdownDocument::ChatMarkdownDocument(Children children)
    : ChatMarkdownNode(ChatMarkdownNodeType::document, std::move(children)) {}

ChatMarkdownDocument ChatMarkdownDocument::of(const ChatMarkdownNode& node) {
  if (node.type() != ChatMarkdownNodeType::document) return ChatMarkdownDocument(Children{node});
  if (node.attrList().empty() && node.isNormalized() && !node.sourceRange() &&
      !node.fallbackReason()) {
    return ChatMarkdownDocument(Adopt{}, node);
  }
  return ChatMarkdownDocument(node.children());
}

} // namespace yorb::richtext
