#pragma once

// A file-list reply of an agent host, relayed over the chat socket: the host's path of the listed
// folder, its file objects, its machine name.

#include "core/json/JsonReaders.h"

#include <QString>

#include <optional>

namespace yorb::connector {

struct AgentFileListReply {
  std::optional<QString> currentPath;
  json::Json files = json::Json::array();
  std::optional<QString> machineName;
};

} // namespace yorb::connector
