#include "richtext/ChatReplyText.h"

#include "core/text/TextTrim.h"
#include "records/ChatMarkdownPatterns.h"
#include "richtext/ChatMarkdownSegmentScanner.h"

#include <array>
#include <optional>
#include <string_view>

namespace yorb::richtext {

namespace {

constexpr std::array<std::string_view, 9> kReplyKeys = {
    "text",   "content",  "message",       "answer",        "response",
    "output", "markdown", "final_content", "delta_content",
};

// Replies nest a level or two; a deeper value (a hostile "[[[[...]]]]") reads as no text
// instead of exhausting the call stack.
constexpr int kMaxDepth = 256;

bool isReplyKey(std::string_view key) {
  for (const auto k : kReplyKeys) {
    if (k == key) return true;
  }
  return false;
}

template <typename Json> QString extract(const Json& value, int depth) {
  if (depth > kMaxDepth) return {};
  switch (value.type()) {
  case Json::value_t::string:
    return QString::fromStdString(value.template get_ref<const std::string&>());
  case Json::value_t::array: {
    QStringList parts;
    for (const auto& element : value) {
      QString part = extract(element, depth + 1);
      if (!text::isBlank(part)) parts.append(std::move(part));
    }
    return joinReplyParts(parts);
  }
  case Json::value_t::object: {
    for (const auto key : kReplyKeys) {
      const auto it = value.find(key);
      if (it == value.end()) continue;
      QString r = extract(*it, depth + 1);
      if (!text::isBlank(r)) return r;
    }
    // The reply keys gave nothing above; trying them again would only repeat that (and
    // double the work at every level of nesting).
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (isReplyKey(it.key())) continue;
      QString r = extract(*it, depth + 1);
      if (!text::isBlank(r)) return r;
    }
    return {};
  }
  default:
    return {};
  }
}

} // namespace

QString extractReplyText(const nlohmann::ordered_json& value) {
  return extract(value, 0);
}
QString extractReplyText(const nlohmann::json& value) {
  return extract(value, 0);
}

namespace {

// The marker that `part` begins with, when the tests of needsFenceBreak that need no scan pass.
std::optional<QStringView> breakMarker(QStringView soFar, QStringView part) {
  if (soFar.isEmpty() || part.isEmpty()) return std::nullopt;
  if (soFar.endsWith(u'\n') || soFar.endsWith(u'\r')) return std::nullopt;
  const auto m = fenceOpenPattern().match(part);
  if (!m.hasMatch()) return std::nullopt;
  return m.capturedView(1);
}

// The scan of `soFar` ends in an open fenced block that `marker` may close.
bool endsInFenceClosedBy(QStringView soFar, QStringView marker) {
  const auto segments = ChatMarkdownSegmentScanner::shared().scan(soFar);
  if (segments.empty()) return false;
  const ChatMarkdownSegment& last = segments.back();
  if (last.type != ChatMarkdownSegmentType::fencedCode || last.closed) return false;
  return marker.front() == last.fence.front() && marker.size() >= last.fence.size();
}

} // namespace

QString joinReplyParts(const QStringList& parts) {
  // Each break test scans all the text built so far, so thousands of parts that each begin with
  // a fence run would make joining quadratic. The tests may scan this many times the reply's own
  // length, which real replies never use up; past it the remaining parts are glued on untested.
  constexpr qsizetype kScanBudgetPerCharacter = 128;
  qsizetype total = 0;
  for (const QString& part : parts)
    total += part.size();
  qsizetype budget = kScanBudgetPerCharacter * total;
  QString out;
  out.reserve(total + parts.size());
  for (const QString& part : parts) {
    if (part.isEmpty()) continue;
    if (const auto marker = breakMarker(out, part); marker && budget >= out.size()) {
      budget -= out.size();
      if (endsInFenceClosedBy(out, *marker)) out += u'\n';
    }
    out += part;
  }
  return out;
}

bool needsFenceBreak(QStringView soFar, QStringView part) {
  const auto marker = breakMarker(soFar, part);
  return marker && endsInFenceClosedBy(soFar, *marker);
}

QString unwrapJsonReplyText(const QString& text) {
  const QStringView trimmed = text::trimmedView(text);
  // What jsonLookingPattern tests, on text whose leading white space is gone already.
  if (trimmed.isEmpty() || (trimmed.front() != u'[' && trimmed.front() != u'{')) return text;
  const QByteArray utf8 = trimmed.toUtf8();
  const auto json = nlohmann::ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size(),
                                                  nullptr, false);
  if (json.is_discarded()) return text;
  QString reply = extractReplyText(json);
  return text::isBlank(reply) ? text : reply;
}

} // namespace yorb::richtext
