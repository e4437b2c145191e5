#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace yorb::richtext {

// How the text nodes of a parsed tree hold their text. `html`: HTML text, special characters
// written as entity references and raw HTML as it came (what an HTML writer needs). `plain`: the
// text a reader sees, references resolved and raw HTML with its references decoded (what the
// application's node tree holds, without escaping the text only to decode it again).
enum class MarkdownTextForm { html, plain };

// One node of the parser's element tree, in the shape of the HTML it stands for: a text node
// (in the tree's text form), an element (tag, attributes in their order, children) or another
// kind of node. Attribute values are plain (unescaped) text. While blocks are parsed, inline
// content waits in `inlineSource` nodes, which the inline phase replaces; a finished tree holds
// none.
namespace detail {
// Where the lists of elements and attributes get their memory: from the element arena open on
// this thread, or from the heap when none is. A word before each list says which, so that a list
// goes back where it came from whenever it is freed.
void* allocateElementList(std::size_t bytes);
void freeElementList(void* p, std::size_t bytes) noexcept;
template <class T> struct ElementListAllocator {
  using value_type = T;
  ElementListAllocator() = default;
  template <class U> ElementListAllocator(const ElementListAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocateElementList(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { freeElementList(p, n * sizeof(T)); }
  template <class U> bool operator==(const ElementListAllocator<U>&) const noexcept { return true; }
};
} // namespace detail

// While one is open, the lists of elements made on its thread are cut from a few chunks it owns
// and freed lists are kept for the next ones of their size, instead of each going to malloc; it
// gives its chunks back at once when it closes. Whoever opens one makes sure that every list made
// while it is open is gone before it closes (a parse that turns its elements into nodes).
class MarkdownElementArena {
public:
  MarkdownElementArena();
  MarkdownElementArena(const MarkdownElementArena&) = delete;
  MarkdownElementArena& operator=(const MarkdownElementArena&) = delete;
  ~MarkdownElementArena();

  struct State;

private:
  State* state_;
  State* outer_;
};

class MarkdownElement {
public:
  enum class Kind { text, element, other, inlineSource };
  using Attributes = std::vector<std::pair<QString, QString>,
                                 detail::ElementListAllocator<std::pair<QString, QString>>>;
  using Children = std::vector<MarkdownElement, detail::ElementListAllocator<MarkdownElement>>;

  MarkdownElement() = default;
  // Out of line: inlined wherever an element is moved or dropped, the four members' code made
  // the parser too large for the instruction cache.
  MarkdownElement(const MarkdownElement&);
  MarkdownElement(MarkdownElement&&) noexcept;
  MarkdownElement& operator=(const MarkdownElement&);
  MarkdownElement& operator=(MarkdownElement&&) noexcept;
  ~MarkdownElement();

  static MarkdownElement text(QString text) {
    MarkdownElement e;
    e.kind_ = Kind::text;
    e.text_ = std::move(text);
    return e;
  }
  // Raw HTML as it came, inside the inline phase of a plain-text parse: kept apart from the
  // texts around it until the phase ends, when it is decoded and joins them.
  static MarkdownElement rawHtml(QString html) {
    MarkdownElement e = text(std::move(html));
    e.rawHtml_ = true;
    return e;
  }
  // A text node that stands for a whole block of raw HTML.
  static MarkdownElement htmlBlock(QString html) {
    MarkdownElement e = text(std::move(html));
    e.blockHtml_ = true;
    return e;
  }
  static MarkdownElement element(QString tag, Children children = {}, Attributes attrs = {});
  // An element whose only child is `child`, moved into place (a braced list of children would
  // copy it).
  static MarkdownElement wrapping(QString tag, MarkdownElement child, Attributes attrs = {});
  // A list of one attribute, moved into place (a braced list would copy its texts).
  static Attributes oneAttribute(QString name, QString value);
  // Markdown source of inline content, parsed once every block (and link definition) is known.
  static MarkdownElement inlineSource(QString markdown) {
    MarkdownElement e;
    e.kind_ = Kind::inlineSource;
    e.text_ = std::move(markdown);
    return e;
  }
  static MarkdownElement other() {
    MarkdownElement e;
    e.kind_ = Kind::other;
    return e;
  }

  Kind kind() const noexcept { return kind_; }
  bool isText() const noexcept { return kind_ == Kind::text; }
  bool isElement() const noexcept { return kind_ == Kind::element; }
  bool isBlockHtml() const noexcept { return blockHtml_; }
  bool isRawHtml() const noexcept { return rawHtml_; }
  // The text of a text node.
  const QString& textValue() const noexcept { return text_; }
  QString& textValue() noexcept { return text_; }
  const QString& tag() const noexcept { return tag_; }
  const Attributes& attributes() const noexcept { return attrs_; }
  const Children& children() const noexcept { return children_; }
  Children& children() noexcept { return children_; }
  // Nesting below this node: 0 for a node without element children.
  int depth() const noexcept { return depth_; }

  std::optional<QString> attribute(QStringView name) const;
  bool hasAttribute(QStringView name) const { return attribute(name).has_value(); }
  // Replaces the value of `name`, or appends it.
  void setAttribute(const QString& name, const QString& value);
  void removeAttribute(QStringView name);
  void appendChild(MarkdownElement child);
  // Writes the plain texts of this node and below as HTML text (what a syntax made, for a tree
  // parsed with HTML texts).
  void escapeTexts();
  // The text nodes below this node, concatenated (in the tree's text form).
  QString textContent() const;
  // The first child that is an element with `tag`, or nothing.
  const MarkdownElement* firstChildElement(QStringView tag) const;

private:
  Kind kind_ = Kind::other;
  int depth_ = 0;
  bool blockHtml_ = false;
  bool rawHtml_ = false;
  QString tag_;
  QString text_;
  Attributes attrs_;
  Children children_;
};

// Takes a parsed document's top-level elements one at a time, as each is finished, so that a
// consumer can turn a block into its own form while the block is still in the cache and drop it
// before the next one is built.
class MarkdownElementSink {
public:
  // At most this many elements follow (called once, before the first).
  virtual void expect(std::size_t count) { (void)count; }
  virtual void take(MarkdownElement&& element) = 0;

protected:
  ~MarkdownElementSink() = default;
};

} // namespace yorb::richtext
