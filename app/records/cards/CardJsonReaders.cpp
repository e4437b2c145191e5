#include "records/cards/CardJsonReaders.h"

#include "core/json/JsonReaders.h"

#include "core/text/TextTrim.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace yorb::cards {

namespace {

// Deeper than any payload the service or an agent sends; the reader, copies and dumps of
// nlohmann values recurse per level.
constexpr int maxJsonDepth = 64;

// Reads JSON into ordered values with one hash lookup per member: nlohmann's own reader searches
// an ordered object for every key it adds, so a payload with thousands of members would take
// quadratic time. A repeated key reads as there: the last value, in the place of the first.
class OrderedJsonReader final : public nlohmann::json_sax<CardJson> {
public:
  CardJson take() { return std::move(root_); }

  bool null() override { return put(CardJson(nullptr)); }
  bool boolean(bool v) override { return put(CardJson(v)); }
  bool number_integer(number_integer_t v) override { return put(CardJson(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(CardJson(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(CardJson(v)); }
  bool string(string_t& v) override { return put(CardJson(std::move(v))); }
  bool binary(binary_t& v) override { return put(CardJson::binary(std::move(v))); }

  bool start_object(std::size_t) override {
    open_.push_back({place(CardJson::object()), {}});
    return true;
  }
  bool key(string_t& k) override {
    Open& o = open_.back();
    auto& members = o.value->get_ref<CardJson::object_t&>();
    const auto [at, added] = o.keys.try_emplace(k, members.size());
    if (added) members.emplace_back(std::move(k), nullptr);
    slot_ = &(members.begin() + qsizetype(at->second))->second;
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    open_.push_back({place(CardJson::array()), {}});
    return true;
  }
  bool end_array() override {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

private:
  struct Open {
    CardJson* value;
    std::unordered_map<std::string, std::size_t> keys; // objects only: member index by key
  };

  // Stores a value where it belongs. Only the innermost open value ever grows, so the pointers
  // to the values around it stay valid.
  bool put(CardJson&& v) { return place(std::move(v)) != nullptr; }
  CardJson* place(CardJson&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    CardJson& parent = *open_.back().value;
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  CardJson root_;
  CardJson* slot_ = nullptr;
  std::vector<Open> open_;
};

} // namespace

QString cardJsonText(const CardJson* value) {
  if (!value) return {};
  switch (value->type()) {
  case CardJson::value_t::null:
  case CardJson::value_t::discarded:
  case CardJson::value_t::binary:
    return {};
  case CardJson::value_t::string:
    return text::trimmed(QString::fromStdString(value->get_ref<const std::string&>()));
  case CardJson::value_t::boolean:
    return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  case CardJson::value_t::number_integer:
    return QString::number(value->get<std::int64_t>());
  case CardJson::value_t::number_unsigned:
    return QString::number(value->get<std::uint64_t>());
  default:
    return text::trimmed(
        QString::fromStdString(value->dump(-1, ' ', false, CardJson::error_handler_t::replace)));
  }
}

QString cardJsonText(const CardJson& value) {
  return cardJsonText(&value);
}

std::optional<qint64> parseOptionalInt(const CardJson* value) {
  if (!value) return std::nullopt;
  switch (value->type()) {
  case CardJson::value_t::number_integer:
    return value->get<std::int64_t>();
  case CardJson::value_t::number_unsigned: {
    const auto u = value->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(u);
  }
  case CardJson::value_t::number_float: {
    const double t = std::trunc(value->get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0)
      return std::nullopt;
    return static_cast<qint64>(t);
  }
  case CardJson::value_t::string:
    return parseDecimalInt(QString::fromStdString(value->get_ref<const std::string&>()));
  default:
    return std::nullopt;
  }
}

std::optional<qint64> parseOptionalInt(const CardJson& value) {
  return parseOptionalInt(&value);
}

std::optional<CardJson> parseCardJson(const QString& text) {
  const std::string utf8 = text.toStdString();
  if (!json::jsonNestingWithin(utf8, maxJsonDepth)) return std::nullopt;
  OrderedJsonReader reader;
  if (!CardJson::sax_parse(utf8, &reader)) return std::nullopt;
  return reader.take();
}

const CardJson* cardJsonField(const CardJson& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

} // namespace yorb::cards
