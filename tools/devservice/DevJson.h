#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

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

// Deeper than anything a client sends. Parsing is iterative, but copying, dumping and the password
// masking of the request log recurse once per level, so deeper bodies and frames are refused.
inline constexpr int kMaxJsonDepth = 256;

// Whether objects and lists nest at most `maxDepth` levels (a scalar is depth 0). Walks with an
// explicit stack, so it is safe on any parsed value.
inline bool jsonDepthWithin(const Json& value, int maxDepth = kMaxJsonDepth) {
  std::vector<std::pair<const Json*, int>> stack{{&value, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (!node->is_structured()) continue;
    if (depth + 1 > maxDepth) return false;
    for (const Json& child : *node)
      stack.emplace_back(&child, depth + 1);
  }
  return true;
}

// Service error codes the client reads.
namespace codes {
constexpr int kUnauthorized = 10001;
constexpr int kInvalidRefreshToken = 10002;
constexpr int kInvalidInput = 10003;
constexpr int kInvalidQrCode = 10004;
constexpr int kCaptchaRequired = 10010;
constexpr int kCaptchaIncorrect = 10011;
constexpr int kQrOtherRegion = 10011; // a login QR code of the other region
constexpr int kCodeInvalid = 10012;
constexpr int kAccountExists = 10013;
constexpr int kNoAccount = 10014;
constexpr int kServerError = 50001;
} // namespace codes

// The REST envelope every reply of the service carries.
inline Json envelope(int code, const QString& msg, Json data = nullptr) {
  return Json{{"code", code}, {"msg", toStd(msg)}, {"data", std::move(data)}};
}

} // namespace yorb::devservice
