#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::devservice {

using Json = nlohmann::json;

inline QString toQString(const std::string& s) {
  return QString::fromStdString(s);
}
inline std::string toStd(const QString& s) {
  return s.toStdString();
}

// Text form of a JSON scalar as the service reads ids and texts: strings as they are, integers
// in decimal, anything else empty.
inline QString jsonText(const Json& value) {
  if (value.is_string()) return toQString(value.get<std::string>());
  if (value.is_number_integer() || value.is_number_unsigned()) return toQString(value.dump());
  return {};
}

inline QString jsonText(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it == object.end() ? QString() : jsonText(*it);
}

// The REST envelope every reply of the service carries.
inline Json envelope(int code, const QString& msg, Json data = nullptr) {
  return Json{{"code", code}, {"msg", toStd(msg)}, {"data", std::move(data)}};
}

} // namespace yorb::devservice
