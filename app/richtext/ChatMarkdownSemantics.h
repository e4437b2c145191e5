#pragma once

#include "richtext/ChatMarkdownNode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace yorb::richtext {

// Declaration order is the stored order; the names double as the JSON names.
enum class ChatMarkdownFeature : std::uint8_t {
  heading,
  thematicBreak,
  blockquote,
  list,
  taskList,
  codeBlock,
  table,
  math,
  mermaid,
  link,
  image,
  video,
  audio,
  inlineFormatting,
  footnote,
  html,
};

inline constexpr int kChatMarkdownFeatureCount = int(ChatMarkdownFeature::html) + 1;

const char* featureName(ChatMarkdownFeature feature) noexcept;
std::optional<ChatMarkdownFeature> featureFromName(std::string_view name) noexcept;
// The feature a node of this type signals, if any.
std::optional<ChatMarkdownFeature> featureOf(ChatMarkdownNodeType type) noexcept;

// The features a text uses, in the order they were first met. A value type: "adding" gives a
// new set.
class ChatMarkdownSemantics {
public:
  ChatMarkdownSemantics() = default;

  bool isEmpty() const noexcept { return count_ == 0; }
  int size() const noexcept { return count_; }
  bool contains(ChatMarkdownFeature f) const noexcept { return mask_ & bit(f); }
  // Features in order of first occurrence.
  ChatMarkdownFeature at(int i) const noexcept { return order_[std::size_t(i)]; }
  const ChatMarkdownFeature* begin() const noexcept { return order_.data(); }
  const ChatMarkdownFeature* end() const noexcept { return order_.data() + count_; }

  // This set with `f` appended (unchanged when it holds `f` already).
  ChatMarkdownSemantics with(ChatMarkdownFeature f) const noexcept {
    ChatMarkdownSemantics s = *this;
    s.add(f);
    return s;
  }

  // {"features": [names in order]}.
  nlohmann::ordered_json toJson() const;
  // Reads `features` when it is an array; unknown names and repeats are passed over.
  static ChatMarkdownSemantics fromJson(const nlohmann::ordered_json& json);

  friend bool operator==(const ChatMarkdownSemantics& a, const ChatMarkdownSemantics& b) noexcept {
    return a.count_ == b.count_ && std::equal(a.begin(), a.end(), b.begin());
  }

private:
  friend class ChatMarkdownFeatureDetector;
  static constexpr std::uint32_t bit(ChatMarkdownFeature f) noexcept {
    return std::uint32_t(1) << unsigned(f);
  }
  void add(ChatMarkdownFeature f) noexcept {
    if (mask_ & bit(f)) return;
    mask_ |= bit(f);
    order_[std::size_t(count_++)] = f;
  }

  std::uint32_t mask_ = 0;
  int count_ = 0;
  std::array<ChatMarkdownFeature, kChatMarkdownFeatureCount> order_{};
};

class ChatMarkdownFeatureDetector {
public:
  // The features of the nodes in pre-order (a node, then its children in order).
  static ChatMarkdownSemantics detect(const ChatMarkdownNode& document);
};

} // namespace yorb::richtext
