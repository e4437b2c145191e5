#include "richtext/ChatMarkdownWrittenPayloadReader.h"

#include "core/json/JsonReaders.h"
#include "richtext/ChatMarkdownPayloadParts.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yorb::richtext {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The high bit of each byte of `word` that is a quote, a backslash or a control character; exact
// up to the lowest one, which is all that is asked of it.
constexpr std::uint64_t specialBytes(std::uint64_t word) noexcept {
  const std::uint64_t quotes = word ^ (kOnes * '"');
  const std::uint64_t backslashes = word ^ (kOnes * '\\');
  return (((word - kOnes * 0x20) & ~word) | ((quotes - kOnes) & ~quotes) |
          ((backslashes - kOnes) & ~backslashes)) &
         kHighs;
}

bool isPlain(char c) noexcept {
  return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
}

// The first quote, backslash or control character from `p` on, or `end`: texts of code blocks
// and whole messages are long, so they are looked through sixteen or eight bytes at a time. The
// bytes looked at (and some after them) are or-ed into `seen`, which tells whether all were ASCII.
const char* skipPlain(const char* p, const char* end, std::uint64_t& seen) noexcept {
#if defined(__SSE2__)
  {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    __m128i ored = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      ored = _mm_or_si128(ored, bytes);
      // A byte of at most 0x1F is its own maximum with 0x1F.
      const __m128i special =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                       _mm_cmpeq_epi8(_mm_max_epu8(bytes, control), control));
      if (const int mask = _mm_movemask_epi8(special)) {
        if (_mm_movemask_epi8(ored)) seen |= kHighs;
        return p + std::countr_zero(unsigned(mask));
      }
    }
    if (_mm_movemask_epi8(ored)) seen |= kHighs;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - p >= 8; p += 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      seen |= word;
      if (const std::uint64_t special = specialBytes(word))
        return p + (std::countr_zero(special) >> 3);
    }
  }
  for (; p != end && isPlain(*p); ++p)
    seen |= static_cast<unsigned char>(*p);
  return p;
}

std::uint64_t load8(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The `n` bytes at `a` and at `b` are the same; word by word, the last word overlapping the one
// before it, and out at the first word that differs.
template <std::size_t n> bool sameBytes(const char* a, const char* b) noexcept {
  if constexpr (n < 8) {
    return std::memcmp(a, b, n) == 0;
  } else {
    for (std::size_t i = 0; i + 8 <= n; i += 8)
      if (load8(a + i) != load8(b + i)) return false;
    if constexpr (n % 8 != 0)
      if (load8(a + n - 8) != load8(b + n - 8)) return false;
    return true;
  }
}

// A string as read: its unescaped bytes (in the text itself, or in a buffer that the next string
// reuses), its escaped bytes between the quotes, and whether the unescaped bytes are all ASCII
// (false may also mean it was not looked into).
struct Text {
  std::string_view bytes;
  std::string_view raw;
  bool ascii = true;
};

QString exactText(const Text& t) {
  if (t.ascii) return QString::fromLatin1(t.bytes.data(), qsizetype(t.bytes.size()));
  return payloadExactText(t.bytes);
}

QString plainText(const Text& t) {
  if (t.ascii) return QString::fromLatin1(t.bytes.data(), qsizetype(t.bytes.size()));
  return payloadPlainText(t.bytes);
}

// The texts of a tree's nodes, most of them a few words long: the short ASCII ones are cut from
// shared blocks rather than allocated one by one, which is most of what building a read tree
// cost. Each text holds its block; a block goes when its last text does. A text is followed by a
// terminating zero in its block, as every QString's data is.
class TextBlocks {
public:
  // The first block is sized after the payload, so that a short message keeps no large block.
  explicit TextBlocks(std::size_t payloadBytes)
      : firstBlock_(qBound(qsizetype(64), qsizetype(payloadBytes / 8), kBlock)) {}

  QString text(const Text& t) {
    const qsizetype n = qsizetype(t.bytes.size());
    if (!t.ascii || n == 0 || n > kLongest) return exactText(t);
    if (left_ < n + 1) startBlock(n + 1);
    char16_t* out = block_.data() + used_;
    for (qsizetype i = 0; i < n; ++i)
      out[i] = static_cast<unsigned char>(t.bytes[std::size_t(i)]);
    out[n] = u'\0';
    used_ += n + 1;
    left_ -= n + 1;
    block_.d_ptr()->ref();
    return QString(QString::DataPointer(block_.d_ptr(), out, n));
  }

private:
  static constexpr qsizetype kBlock = 4096;
  static constexpr qsizetype kLongest = 512;

  // At least `room` long: a first block sized after a short payload may hold less than one text.
  void startBlock(qsizetype room) {
    QString fresh(std::max(room, block_.d_ptr() ? kBlock : firstBlock_), Qt::Uninitialized);
    block_ = std::move(fresh.data_ptr());
    used_ = 0;
    left_ = block_.size;
  }

  qsizetype firstBlock_;
  QString::DataPointer block_;
  qsizetype used_ = 0;
  qsizetype left_ = 0;
};

// The text being read and the place reached; each step either matches and moves on or refuses,
// leaving the rest to the general reader.
class Cursor {
public:
  // `scratch` holds unescaped strings; kept by the caller, so that its room is reused.
  Cursor(std::string_view text, std::string& scratch)
      : p_(text.data()), end_(text.data() + text.size()), scratch_(scratch), texts_(text.size()) {}

  bool atEnd() const noexcept { return p_ == end_; }
  bool peek(char c) const noexcept { return p_ != end_ && *p_ == c; }
  void skip() noexcept { ++p_; }
  const char* position() const noexcept { return p_; }

  // Of a length known when compiled, so that the comparison is a few loads: most of a payload
  // is these.
  template <std::size_t N> bool literal(const char (&s)[N]) noexcept {
    constexpr std::size_t n = N - 1;
    if (std::size_t(end_ - p_) < n || !sameBytes<n>(p_, s)) return false;
    p_ += n;
    return true;
  }
  // A node's text or attribute value.
  QString nodeText(const Text& t) { return texts_.text(t); }

  // Back to a place this cursor has been, when a shortcut does not fit.
  void rewind(const char* to) noexcept { p_ = to; }

  // true, false
  bool boolean(bool& out) noexcept {
    if (literal("true")) {
      out = true;
      return true;
    }
    out = false;
    return literal("false");
  }

  // An integer as the writer writes one: an optional minus, no leading zero, at most 18 digits
  // (so that it fits), no fraction or exponent. "-0" is refused: simdjson reads it as a double.
  bool integer(qint64& out) noexcept {
    const bool negative = peek('-');
    if (negative) ++p_;
    const char* first = p_;
    std::int64_t value = 0;
    const auto isDigit = [this] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
    while (isDigit() && p_ - first < 18) {
      value = value * 10 + (*p_ - '0');
      ++p_;
    }
    const std::ptrdiff_t digits = p_ - first;
    if (digits == 0 || isDigit() || (*first == '0' && (digits > 1 || negative))) return false;
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    out = negative ? -value : value;
    return true;
  }

  // A string; refused when it holds malformed UTF-8, as the general reader refuses it.
  bool string(Text& out) {
    if (!peek('"')) return false;
    const char* start = ++p_;
    std::uint64_t seen = 0;
    bool escapedBeyondAscii = false;
    p_ = skipPlain(p_, end_, seen);
    if (peek('"')) {
      out.bytes = std::string_view(start, std::size_t(p_ - start));
    } else {
      scratch_.assign(start, p_);
      while (true) {
        if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
        if (*p_ == '"') break;
        if (*p_ != '\\') {
          const char* run = p_;
          p_ = skipPlain(p_, end_, seen);
          scratch_.append(run, p_);
          continue;
        }
        if (++p_ == end_) return false;
        switch (*p_++) {
        case '"':
          scratch_ += '"';
          break;
        case '\\':
          scratch_ += '\\';
          break;
        case '/':
          scratch_ += '/';
          break;
        case 'b':
          scratch_ += '\b';
          break;
        case 'f':
          scratch_ += '\f';
          break;
        case 'n':
          scratch_ += '\n';
          break;
        case 'r':
          scratch_ += '\r';
          break;
        case 't':
          scratch_ += '\t';
          break;
        case 'u':
          if (!unicodeEscape(escapedBeyondAscii)) return false;
          break;
        default:
          return false;
        }
      }
      out.bytes = scratch_;
    }
    out.raw = std::string_view(start, std::size_t(p_ - start));
    ++p_;
    // Everything outside strings is matched as ASCII, so checking the strings that are not
    // checks the whole text.
    if (seen & kHighs) {
      if (!simdjson::validate_utf8(out.raw.data(), out.raw.size())) return false;
      out.ascii = false;
    } else {
      out.ascii = !escapedBeyondAscii;
    }
    return true;
  }

private:
  // The four digits after "\u", as UTF-8; surrogate halves are left to the general reader.
  bool unicodeEscape(bool& beyondAscii) {
    if (end_ - p_ < 4) return false;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = *p_++;
      code <<= 4;
      if (h >= '0' && h <= '9')
        code |= unsigned(h - '0');
      else if (h >= 'a' && h <= 'f')
        code |= unsigned(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        code |= unsigned(h - 'A' + 10);
      else
        return false;
    }
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    beyondAscii = beyondAscii || code >= 0x80;
    if (code < 0x80) {
      scratch_ += char(code);
    } else if (code < 0x800) {
      scratch_ += char(0xC0 | (code >> 6));
      scratch_ += char(0x80 | (code & 0x3F));
    } else {
      scratch_ += char(0xE0 | (code >> 12));
      scratch_ += char(0x80 | ((code >> 6) & 0x3F));
      scratch_ += char(0x80 | (code & 0x3F));
    }
    return true;
  }

  const char* p_;
  const char* end_;
  std::string& scratch_;
  TextBlocks texts_;
};

// A text value without copying the text's data once more (Qt 6.4's QVariant takes no QString&&).
QVariant textValue(QString text) {
  QVariant value{QString()};
  *static_cast<QString*>(value.data()) = std::move(text);
  return value;
}

// An attribute's value: text, a boolean, null or an integer; lists, maps and other numbers are
// left to the general reader.
bool readAttrValue(Cursor& in, QVariant& out) {
  if (in.peek('"')) {
    Text text;
    if (!in.string(text)) return false;
    out = textValue(in.nodeText(text));
    return true;
  }
  if (in.peek('t') || in.peek('f')) {
    bool b = false;
    if (!in.boolean(b)) return false;
    out = QVariant(b);
    return true;
  }
  if (in.literal("null")) {
    out = QVariant();
    return true;
  }
  qint64 n = 0;
  if (!in.integer(n)) return false;
  out = QVariant(n);
  return true;
}

// What follows the attributes of nearly every node.
constexpr char kPlainEnd[] = R"(,"source_range":null,"normalized":true,"fallback_reason":null})";

// `{"type":"NAME","children":[`
bool readNodeHead(Cursor& in, ChatMarkdownNodeType& type) {
  Text name;
  if (!in.literal(R"({"type":)") || !in.string(name) || !in.literal(R"(,"children":[)"))
    return false;
  type = nodeTypeFromName(name.bytes).value_or(ChatMarkdownNodeType::unknown);
  return true;
}

using Node = ChatMarkdownNodeArena::Node;

// A text node in its usual form, read in one go; nothing (and the cursor where it was) for any
// other node.
Node* readPlainTextNode(Cursor& in, ChatMarkdownNodeArena& arena) {
  const char* start = in.position();
  Text text;
  if (in.literal(R"({"type":"text","children":[],"attrs":{"text":)") && in.string(text) &&
      in.literal("}") && in.literal(kPlainEnd))
    return arena.textNode(in.nodeText(text));
  in.rewind(start);
  return nullptr;
}

// After the children's `]`: `,"attrs":{...},"source_range":...,"normalized":...,
// "fallback_reason":...}`, then the node, holding `children`. `attrs` is room the caller keeps.
Node* readNodeTail(Cursor& in, ChatMarkdownNodeArena& arena, ChatMarkdownNodeType type,
                   std::span<Node* const> children, ChatMarkdownAttrList& attrs) {
  attrs.clear();
  if (!in.literal(R"(,"attrs":{})")) {
    if (!in.literal(R"(,"attrs":{)")) return nullptr;
    while (true) {
      QString name;
      if (in.literal(R"("text":)")) {
        name = payloadAttrKey("text");
      } else {
        Text key;
        if (!in.string(key) || !in.literal(":")) return nullptr;
        name = payloadAttrKey(key.bytes);
      }
      QVariant value;
      if (!readAttrValue(in, value)) return nullptr;
      putPayloadAttr(attrs, std::move(name), std::move(value));
      if (in.literal("}")) break;
      if (!in.literal(",")) return nullptr;
    }
  }
  bool normalized = true;
  std::optional<ChatMarkdownSourceRange> range;
  std::optional<QString> fallbackReason;
  if (!in.literal(kPlainEnd)) {
    if (!in.literal(R"(,"source_range":)")) return nullptr;
    if (!in.literal("null")) {
      qint64 start = 0;
      qint64 end = 0;
      if (!in.literal(R"({"start":)") || !in.integer(start) || !in.literal(R"(,"end":)") ||
          !in.integer(end) || !in.literal("}"))
        return nullptr;
      range = ChatMarkdownSourceRange{start, end};
    }
    if (!in.literal(R"(,"normalized":)") || !in.boolean(normalized) ||
        !in.literal(R"(,"fallback_reason":)"))
      return nullptr;
    if (!in.literal("null")) {
      Text reason;
      if (!in.string(reason)) return nullptr;
      fallbackReason = exactText(reason);
    }
    if (!in.literal("}")) return nullptr;
  }
  Node* node = arena.node(type, children.size());
  for (Node* child : children)
    ChatMarkdownNodeArena::addChild(node, child);
  // A document keeps its children alone, as payloadNode builds it.
  if (type == ChatMarkdownNodeType::document) return node;
  arena.setAttrs(node, attrs);
  if (!normalized || range || fallbackReason)
    ChatMarkdownNodeArena::setStoredFields(node, normalized, range, std::move(fallbackReason));
  return node;
}

// A node `n` levels down opens its object at depth 2n of the payload, and the attributes of a text
// child lie at 2n + 3: a tree deeper than this is left to the general reader, which refuses text
// nested deeper than json::kMaxJsonTextDepth as every reader of the payload does.
constexpr std::size_t kMaxOpenNodes = (json::kMaxJsonTextDepth - 3) / 2;

// A node and all below it, built in `arena` (a whole tree in a few blocks, as a parse builds
// it), with a stack of its own. The children of all open nodes wait in one list, so that each
// node's list is cut once, at its size.
Node* readNode(Cursor& in, ChatMarkdownNodeArena& arena) {
  struct Open {
    ChatMarkdownNodeType type;
    std::size_t firstChild;
  };
  std::vector<Open> open;
  std::vector<Node*> waiting;
  open.reserve(16);
  waiting.reserve(64);
  ChatMarkdownAttrList attrs;
  ChatMarkdownNodeType type = ChatMarkdownNodeType::unknown;
  if (!readNodeHead(in, type)) return nullptr;
  open.push_back({type, 0});
  while (true) {
    if (!in.peek(']')) {
      Node* text = readPlainTextNode(in, arena);
      if (!text) {
        if (!readNodeHead(in, type) || open.size() >= kMaxOpenNodes) return nullptr;
        open.push_back({type, waiting.size()});
        continue;
      }
      waiting.push_back(text);
    } else {
      in.skip();
      const Open node = open.back();
      open.pop_back();
      const std::span<Node* const> children(waiting.data() + node.firstChild,
                                            waiting.size() - node.firstChild);
      Node* built = readNodeTail(in, arena, node.type, children, attrs);
      if (!built) return nullptr;
      waiting.resize(node.firstChild);
      if (open.empty()) return built;
      waiting.push_back(built);
    }
    // Another child follows a comma, and nothing but a child does.
    if (in.peek(',')) {
      in.skip();
      if (!in.peek('{')) return nullptr;
    } else if (!in.peek(']')) {
      return nullptr;
    }
  }
}

// `{"features":["name",...]}`
bool readSemantics(Cursor& in, ChatMarkdownSemantics& out) {
  if (!in.literal(R"({"features":[)")) return false;
  if (!in.peek(']')) {
    while (true) {
      Text name;
      if (!in.string(name)) return false;
      if (const auto f = featureFromName(name.bytes)) out = out.with(*f);
      if (in.peek(']')) break;
      if (!in.literal(",")) return false;
    }
  }
  return in.literal("]}");
}

} // namespace

std::optional<ChatMarkdownPreparedPtr> readWrittenPayload(std::string_view utf8) {
  thread_local std::string scratch;
  // A text of a message's size is kept; the room of a rare larger one goes back with it.
  constexpr std::size_t kKeptScratch = 1 << 20;
  struct Trim {
    ~Trim() {
      if (scratch.capacity() > kKeptScratch) std::string().swap(scratch);
    }
  } trim;
  Cursor in(utf8, scratch);
  if (!in.literal(R"({"version":1,"original_text":)")) return std::nullopt;
  std::optional<QString> originalText;
  std::string_view originalRaw;
  if (!in.literal("null")) {
    Text text;
    if (!in.string(text)) return std::nullopt;
    originalText = plainText(text);
    originalRaw = text.raw;
  }
  Text normalized;
  if (!in.literal(R"(,"normalized_text":)") || !in.string(normalized)) return std::nullopt;
  // Most texts need no repair: both are then one text, shared rather than made twice.
  const QString normalizedText =
      originalText && originalRaw == normalized.raw ? *originalText : plainText(normalized);
  bool useMarkdown = false;
  if (!in.literal(R"(,"should_use_markdown":)") || !in.boolean(useMarkdown) ||
      !in.literal(R"(,"document":)"))
    return std::nullopt;
  std::optional<ChatMarkdownDocument> document;
  if (!in.literal("null")) {
    ChatMarkdownNodeArena arena;
    Node* root = readNode(in, arena);
    if (!root) return std::nullopt;
    document = ChatMarkdownDocument::of(arena.handle(root));
  }
  if (!in.literal(R"(,"semantics":)")) return std::nullopt;
  std::optional<ChatMarkdownSemantics> semantics;
  if (!in.literal("null")) {
    ChatMarkdownSemantics features;
    if (!readSemantics(in, features)) return std::nullopt;
    semantics = features;
  }
  if (!in.literal("}") || !in.atEnd()) return std::nullopt;
  if (normalizedText.isEmpty()) return ChatMarkdownPreparedPtr();
  return std::make_shared<const ChatMarkdownPrepared>(
      originalText ? *originalText : normalizedText, normalizedText, useMarkdown,
      std::move(document), std::move(semantics), std::nullopt);
}

} // namespace yorb::richtext
