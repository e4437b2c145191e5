#pragma once

// Message maps bound straight into the `messages` insert, without building the row map first:
// the values are those of im::toMessageRow (the same columns, conversions and failure texts), the
// texts bound from the map itself. One statement per set of columns, kept by the open file.

#include "store/SqliteDatabase.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace yorb::store {

class MessageRowBinder {
public:
  // replace: a row with the same `msg_id` is replaced whole. merge: the stored columns the map
  // does not carry are kept.
  enum class Mode { replace, merge };

  MessageRowBinder(SqliteDatabase& db, Mode mode) : db_(db), mode_(mode) {}

  // Stores one map; false with `error` set when it is no message row (nothing is written).
  bool store(const nlohmann::json& map, QString* error);

private:
  enum class Kind : std::uint8_t { null, integer, real, text, owned, blob };
  struct Value {
    Kind kind = Kind::null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view view;
    std::string ownedText;
    const nlohmann::json* raw = nullptr;
  };

  bool collect(const nlohmann::json& map, QString* error);
  // A JSON value's text (valid until the next call).
  const std::string& jsonText(const nlohmann::json& value);
  std::string statementText(std::uint32_t mask) const;
  void bind(SqliteStatement& st, std::uint32_t mask);
  // Deletes the pending stub (by its client id, in the same session) of the message just
  // collected.
  void replaceOwnStub();

  SqliteDatabase& db_;
  Mode mode_;
  std::uint32_t mask_ = 0;
  std::unordered_map<std::uint32_t, SqliteStatement*> statements_;
  std::array<Value, 14> values_{};
  using JsonWriter = nlohmann::detail::serializer<nlohmann::json>;
  std::string jsonBuffer_;
  std::unique_ptr<JsonWriter> jsonWriter_;
  // The fields of the map being stored that the row's content and the stub's deletion read
  // (a null value when the map has none).
  const nlohmann::json* content_ = nullptr;
  const nlohmann::json* clientMsgId_ = nullptr;
  const nlohmann::json* msgId_ = nullptr;
  const nlohmann::json* sessionId_ = nullptr;
};

} // namespace yorb::store
