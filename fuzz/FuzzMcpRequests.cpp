// JSON-RPC messages as agents send them to the in-app MCP server. Handling never throws; a reply
// is a JSON-RPC 2.0 reply to the message's own id, with a result or an error and never both,
// and writes out as text; the same message gets the same answer twice.
#include "FuzzSupport.h"

#include "connector/mcp/AppMcpServer.h"

#include <nlohmann/json.hpp>

#include <string>

namespace yorb::fuzz {

namespace {

using Json = nlohmann::json;

QString written(const Json& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void checkMessage(const connector::AppMcpServer& server, const Json& message) {
  const auto answer = server.handleRequest(message);
  const auto again = server.handleRequest(message);
  YORB_FUZZ_CHECK(answer.ok() == again.ok(), "a message is read the same twice");
  if (!answer.ok()) return;
  YORB_FUZZ_CHECK(answer.value() == again.value(), "a message is answered the same twice");
  if (!answer.value()) return;
  const Json& reply = *answer.value();
  YORB_FUZZ_CHECK(reply.value("jsonrpc", "") == "2.0", "a reply is JSON-RPC 2.0", written(reply));
  const Json& id = message.is_object() && message.contains("id") ? message["id"] : Json();
  YORB_FUZZ_CHECK(reply.contains("id") && reply["id"] == id, "a reply keeps the message's id",
                  written(reply));
  YORB_FUZZ_CHECK(reply.contains("result") != reply.contains("error"),
                  "a reply has a result or an error", written(reply));
  YORB_FUZZ_CHECK(!written(reply).isEmpty(), "a reply writes out");
}

} // namespace

void mcpRequests(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(bytes, nullptr, false);
  if (value.is_discarded()) return;
  // Navigation that does nothing: the tools run to their texts.
  const connector::AppMcpServer server;
  checkMessage(server, value);
  if (value.is_array())
    for (const Json& entry : value)
      checkMessage(server, entry);
}

} // namespace yorb::fuzz
