#pragma once

#include <nlohmann/json.hpp>

#include <memory>

namespace yorb::json {

// A JSON value that its copies share until one of them is changed. Records that carry the same
// payload (the messages of a window read from the store, the copies a list keeps) then hold one
// decoded tree instead of a tree each; copying one costs a reference, not a tree's allocations.
// Read it as the value it holds (`*`, `->` or a `const nlohmann::json&`); change it through
// edit(). Made without a value it holds an empty object, which allocates nothing.
class SharedJson {
public:
  SharedJson() = default;
  SharedJson(nlohmann::json value); // NOLINT(google-explicit-constructor): stands for the value

  const nlohmann::json& get() const { return value_ ? *value_ : emptyObject(); }
  operator const nlohmann::json&() const { return get(); } // NOLINT(google-explicit-constructor)
  const nlohmann::json& operator*() const { return get(); }
  const nlohmann::json* operator->() const { return &get(); }

  // The value, this copy's own from here on (the others keep what they had).
  nlohmann::json& edit();

  friend bool operator==(const SharedJson& a, const SharedJson& b) {
    return a.value_ == b.value_ || a.get() == b.get();
  }
  friend bool operator==(const SharedJson& a, const nlohmann::json& b) { return a.get() == b; }

private:
  static const nlohmann::json& emptyObject();

  std::shared_ptr<nlohmann::json> value_; // none: an empty object
};

} // namespace yorb::json
