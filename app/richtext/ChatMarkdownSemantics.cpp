/*
 * Maps node types to features, gathers the features of a tree into a set, and converts that set to
 * and from JSON. Detection reads the type table, while the JSON methods go through the name table,
 * so both tables must agree with the feature enum.
 */
#include "richtext/ChatMarkdownSemantics.h"

#include <vector>

namespace yorb::richtext {

namespace {

// Indexed by the enum value, so the order here must follow the enum. The names are also the stored
// form: after a rename, fromJson skips the old name and the feature is lost from stored data.
constexpr std::array<const char*, kChatMarkdownFeatureCount> kFeatureNames = {
    "heading",  "thematicBreak", "blockquote", "list",  "taskList", "codeBlock", "table",
    "math",     "mermaid",       "link",       "image", "video",    "audio",     "inlineFormatting",
    "footnote", "html",
};

// -1 for types that signal nothing.
constexpr std::array<std::int8_t, kChatMarkdownNodeTypeCount> kFeatureOfType = [] {
  using T = ChatMarkdownNodeType;
  using F = ChatMarkdownFeature;
  std::array<std::int8_t, kChatMarkdownNodeTypeCount> m{};
  // Zero is a real feature value (the first name, "heading"), so types left at the default zero
  // would be reported as that feature.
  m.fill(-1);
  const auto set = [&m](T t, F f) { m[std::size_t(t)] = std::int8_t(f); };
  set(T::heading, F::heading);
  set(T::thematicBreak, F::thematicBreak);
  set(T::blockquote, F::blockquote);
  set(T::list, F::list);
  set(T::listItem, F::list);
  set(T::taskItem, F::taskList);
  set(T::codeBlock, F::codeBlock);
  set(T::table, F::table);
  set(T::tableHead, F::table);
  set(T::tableBody, F::table);
  set(T::tableRow, F::table);
  set(T::tableCell, F::table);
  set(T::mathBlock, F::math);
  set(T::mermaidBlock, F::mermaid);
  set(T::htmlBlockText, F::html);
  set(T::footnoteDef, F::footnote);
  set(T::hardBreak, F::inlineFormatting);
  set(T::emphasis, F::inlineFormatting);
  set(T::strong, F::inlineFormatting);
  set(T::strike, F::inlineFormatting);
  set(T::inlineCode, F::inlineFormatting);
  set(T::link, F::link);
  set(T::image, F::image);
  set(T::video, F::video);
  set(T::audio, F::audio);
  set(T::mathInline, F::math);
  set(T::autolink, F::link);
  set(T::footnoteRef, F::footnote);
  return m;
}();

} // namespace

const char* featureName(ChatMarkdownFeature feature) noexcept {
  const auto index = std::size_t(feature);
  return index < kFeatureNames.size() ? kFeatureNames[index] : "";
}

std::optional<ChatMarkdownFeature> featureFromName(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kFeatureNames.size(); ++i) {
    if (name == kFeatureNames[i]) return ChatMarkdownFeature(i);
  }
  return std::nullopt;
}

std::optional<ChatMarkdownFeature> featureOf(ChatMarkdownNodeType type) noexcept {
  const auto index = std::size_t(type);
  // The bounds check has to come first, since it protects the table read after it.
  if (index >= kFeatureOfType.size() || kFeatureOfType[index] < 0) return std::nullopt;
  return ChatMarkdownFeature(kFeatureOfType[index]);
}

nlohmann::ordered_json ChatMarkdownSemantics::toJson() const {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  for (ChatMarkdownFeature f : *this)
    names.push_back(featureName(f));
  return nlohmann::ordered_json{{"features", std::move(names)}};
}

// Reading is lenient: a wrong shape gives an empty set, and an unknown name is skipped without
// losing the others.
ChatMarkdownSemantics ChatMarkdownSemantics::fromJson(const nlohmann::ordered_json& json) {
  ChatMarkdownSemantics s;
  if (!json.is_object()) return s;
  const auto it = json.find("features");
  if (it == json.end() || !it->is_array()) return s;
  for (const auto& element : *it) {
    // Only a string can hold a feature's name; other values' text forms never do.
    if (!element.is_string()) continue;
    if (const auto f = featureFromName(element.get_ref<const std::string&>())) s.add(*f);
  }
  return s;
}

ChatMarkdownSemantics ChatMarkdownFeatureDetector::detect(const ChatMarkdownNode& document) {
  // One bit per feature: a count of 16 gives 65535. The count must stay below 32 for the shift to
  // be valid.
  constexpr std::uint32_t all = (std::uint32_t(1) << kChatMarkdownFeatureCount) - 1;
  ChatMarkdownSemantics s;
  // An explicit stack: trees from deeply nested quotes or lists must not exhaust the call stack.
  std::vector<const ChatMarkdownNode*> pending{&document};
  // Once every bit is set, the rest of the tree cannot change the result, so the walk stops early.
  while (!pending.empty() && s.mask_ != all) {
    const ChatMarkdownNode* node = pending.back();
    pending.pop_back();
    const std::int8_t f = kFeatureOfType[std::size_t(node->type())];
    if (f >= 0) s.add(ChatMarkdownFeature(f));
    const auto& children = node->children();
    // Pushed in reverse so that the first child is popped first and nodes are visited in document
    // order. The order affects only how soon the walk can stop, not which features are found.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      pending.push_back(&*it);
  }
  return s;
}

} // namespace yorb::richtext
