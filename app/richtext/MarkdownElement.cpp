/*
 * Supplies memory for element and attribute lists, and builds, edits and walks the tree that uses
 * them. A list goes to the innermost arena open on the thread, which reuses a freed piece of the
 * same size or cuts one from its current chunk; oversized lists, and those made with no arena
 * open, go to the heap. The word stored before a list sends it back to the same place. Arenas nest
 * through a thread-local pointer, so they must close in reverse order of opening, on the thread
 * that opened them.
 */
#include "richtext/MarkdownElement.h"

#include "richtext/MarkdownText.h"
#include "richtext/ThreadBlockCache.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace yorb::richtext {

namespace {

// Lists up to this size (with their word) are cut from the arena's chunks, larger ones come from
// the heap; sizes go in steps of 16 bytes.
constexpr std::size_t kListHeader = 16;
constexpr std::size_t kStep = 16;
constexpr std::size_t kLargestCut = 4096;
// One free list per 16-byte step: size 16 maps to index 0 and 4096 to index 255.
constexpr std::size_t kClasses = kLargestCut / kStep;
// Below the size from which freeing makes malloc fold its small free blocks.
constexpr std::size_t kChunkSize = 32768;
constexpr int kChunksKept = 8;

// Under AddressSanitizer free pieces are poisoned and closed arenas' chunks go back to the heap,
// so that a list used after it was freed, or after its arena closed, is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepChunks = false;
void poison(const void* p, std::size_t n) noexcept {
  ASAN_POISON_MEMORY_REGION(p, n);
}
void unpoison(const void* p, std::size_t n) noexcept {
  ASAN_UNPOISON_MEMORY_REGION(p, n);
}
#else
constexpr bool kKeepChunks = true;
void poison(const void*, std::size_t) noexcept {}
void unpoison(const void*, std::size_t) noexcept {}
#endif

struct Chunk {
  Chunk* next;
};

// Chunks of closed arenas kept per thread for the next parse.
struct KeptChunksTag;
using KeptChunks = ThreadBlockCache<KeptChunksTag, kChunksKept>;

constinit thread_local MarkdownElementArena::State* openArena = nullptr;

// Overlays the start of a freed piece, so the free lists need no memory of their own; the word
// naming the arena is overwritten, and allocateElementList writes it again on reuse.
struct FreeList {
  FreeList* next;
};

} // namespace

struct MarkdownElementArena::State {
  Chunk* chunks = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  FreeList* freed[kClasses] = {};

  void* cut(std::size_t size) {
    const std::size_t c = size / kStep - 1;
    if (FreeList* f = freed[c]) {
      // The piece was poisoned when given back, so it has to be opened before its link is read.
      unpoison(f, size);
      freed[c] = f->next;
      return f;
    }
    // Both pointers start null, so the first cut also grows; what is left of the previous chunk is
    // not cut any more.
    if (std::size_t(end - next) < size) grow();
    void* p = next;
    next += size;
    unpoison(p, size);
    return p;
  }
  void giveBack(void* p, std::size_t size) noexcept {
    const std::size_t c = size / kStep - 1;
    auto* f = static_cast<FreeList*>(p);
    f->next = freed[c];
    freed[c] = f;
    poison(p, size);
  }
  void grow() {
    void* kept = kKeepChunks ? KeptChunks::take() : nullptr;
    auto* chunk = static_cast<Chunk*>(kept ? kept : ::operator new(kChunkSize));
    chunk->next = chunks;
    chunks = chunk;
    // The chunk's first 16 bytes hold its link.
    next = reinterpret_cast<char*>(chunk) + kStep;
    end = reinterpret_cast<char*>(chunk) + kChunkSize;
    poison(next, std::size_t(end - next));
  }
  void release() noexcept {
    while (Chunk* c = chunks) {
      // The link is read before the chunk is kept or deleted, since c must not be touched
      // afterwards.
      chunks = c->next;
      if (kKeepChunks && KeptChunks::keep(c)) continue;
      unpoison(c, kChunkSize);
      ::operator delete(c);
    }
  }
};

MarkdownElementArena::MarkdownElementArena() : state_(new State), outer_(openArena) {
  openArena = state_;
}

MarkdownElementArena::~MarkdownElementArena() {
  openArena = outer_;
  state_->release();
  // A list still alive here would later reach the deleted state through its header word.
  delete state_;
}

void* detail::allocateElementList(std::size_t bytes) {
  // Rounds header and list up to a whole step: 100 bytes become 116, then 128, which is free list
  // 7. The largest list an arena takes is 4080 bytes.
  const std::size_t size = (kListHeader + bytes + kStep - 1) & ~(kStep - 1);
  MarkdownElementArena::State* arena = size <= kLargestCut ? openArena : nullptr;
  void* memory = arena ? arena->cut(size) : ::operator new(size);
  *static_cast<MarkdownElementArena::State**>(memory) = arena;
  return static_cast<char*>(memory) + kListHeader;
}

void detail::freeElementList(void* p, std::size_t bytes) noexcept {
  void* memory = static_cast<char*>(p) - kListHeader;
  MarkdownElementArena::State* arena = *static_cast<MarkdownElementArena::State**>(memory);
  if (!arena) {
    ::operator delete(memory);
    return;
  }
  // The byte count must equal the one allocated, or the piece could land in the free list of
  // another size.
  arena->giveBack(memory, (kListHeader + bytes + kStep - 1) & ~(kStep - 1));
}

MarkdownElement::MarkdownElement(const MarkdownElement&) = default;
MarkdownElement& MarkdownElement::operator=(const MarkdownElement&) = default;
MarkdownElement::MarkdownElement(MarkdownElement&&) noexcept = default;
MarkdownElement& MarkdownElement::operator=(MarkdownElement&&) noexcept = default;
MarkdownElement::~MarkdownElement() = default;

MarkdownElement MarkdownElement::element(QString tag, Children children, Attributes attrs) {
  MarkdownElement e;
  e.kind_ = Kind::element;
  e.tag_ = std::move(tag);
  e.attrs_ = std::move(attrs);
  e.children_ = std::move(children);
  // Walks e.children_ because the parameter has been moved from. Text children do not raise the
  // depth: an element holding a text and an element of depth 1 gets 2.
  for (const MarkdownElement& c : e.children_)
    if (c.isElement()) e.depth_ = std::max(e.depth_, c.depth_ + 1);
  return e;
}

MarkdownElement MarkdownElement::wrapping(QString tag, MarkdownElement child, Attributes attrs) {
  MarkdownElement e;
  e.kind_ = Kind::element;
  e.tag_ = std::move(tag);
  e.attrs_ = std::move(attrs);
  if (child.isElement()) e.depth_ = child.depth_ + 1;
  e.children_.push_back(std::move(child));
  return e;
}

MarkdownElement::Attributes MarkdownElement::oneAttribute(QString name, QString value) {
  Attributes attrs;
  attrs.emplace_back(std::move(name), std::move(value));
  return attrs;
}

std::optional<QString> MarkdownElement::attribute(QStringView name) const {
  for (const auto& [key, value] : attrs_)
    if (key == name) return value;
  return std::nullopt;
}

void MarkdownElement::setAttribute(const QString& name, const QString& value) {
  for (auto& [key, old] : attrs_) {
    if (key == name) {
      old = value;
      return;
    }
  }
  attrs_.emplace_back(name, value);
}

void MarkdownElement::removeAttribute(QStringView name) {
  attrs_.erase(std::remove_if(attrs_.begin(), attrs_.end(),
                              [name](const auto& a) { return a.first == name; }),
               attrs_.end());
}

void MarkdownElement::appendChild(MarkdownElement child) {
  if (child.isElement()) depth_ = std::max(depth_, child.depth_ + 1);
  children_.push_back(std::move(child));
}

// The stacked pointers stay valid because only texts change, never a child list. Attribute values
// are left as they are.
void MarkdownElement::escapeTexts() {
  std::vector<MarkdownElement*> stack{this};
  while (!stack.empty()) {
    MarkdownElement* e = stack.back();
    stack.pop_back();
    if (e->isText()) e->text_ = mdtext::escapedHtml(e->text_);
    for (MarkdownElement& c : e->children_)
      stack.push_back(&c);
  }
}

QString MarkdownElement::textContent() const {
  if (isText()) return text_;
  QString out;
  // Iterative walk: the tree's depth is bounded by the parser, but this stays cheap either way.
  std::vector<const MarkdownElement*> stack{this};
  while (!stack.empty()) {
    const MarkdownElement* e = stack.back();
    stack.pop_back();
    if (e->isText()) {
      out += e->text_;
      continue;
    }
    // Pushed in reverse so that the first child is popped first and the text comes out in document
    // order.
    for (auto it = e->children_.rbegin(); it != e->children_.rend(); ++it)
      stack.push_back(&*it);
  }
  return out;
}

// Looks at direct children only; the pointer is good until the child list changes.
const MarkdownElement* MarkdownElement::firstChildElement(QStringView tag) const {
  for (const MarkdownElement& c : children_)
    if (c.isElement() && c.tag_ == tag) return &c;
  return nullptr;
}

} // namespace yorb::richtext
