#include "core/json/SharedJson.h"

namespace yorb::json {

SharedJson::SharedJson(nlohmann::json value) {
  // An empty object is the default: nothing to hold.
  if (value.is_object() && value.empty()) return;
  value_ = std::make_shared<nlohmann::json>(std::move(value));
}

nlohmann::json& SharedJson::edit() {
  if (!value_)
    value_ = std::make_shared<nlohmann::json>(nlohmann::json::object());
  else if (value_.use_count() > 1)
    value_ = std::make_shared<nlohmann::json>(*value_);
  return *value_;
}

const nlohmann::json& SharedJson::emptyObject() {
  // Never destroyed: records are freed on every thread, up to the process's end.
  static const auto* empty = new nlohmann::json(nlohmann::json::object());
  return *empty;
}

} // namespace yorb::json
