#pragma once

// The application's own Model Context Protocol server. Agents reach it through JSON-RPC 2.0
// messages that the service tunnels inside the chat socket's `mcp_frame`; there is no listening
// socket. It answers `initialize`, `tools/list` and `tools/call` for three tools that act on the
// user's screen (a local search, a chat, one of twenty pages) and ignores notifications.
//
// The server is pure over JSON: what it does on screen goes through the navigation callbacks it
// is given, and the tools only start a navigation, never wait for it.

#include "core/async/Outcome.h"
#include "core/json/JsonReaders.h"
#include "core/routes/HomeTab.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <variant>

namespace yorb::connector {

struct AppMcpToolResult {
  bool isError = false;
  QString text;

  static AppMcpToolResult ok(QString text) { return {false, std::move(text)}; }
  static AppMcpToolResult error(QString text) { return {true, std::move(text)}; }
  bool operator==(const AppMcpToolResult&) const = default;
};

// What the tools do on screen; an unset callback does nothing.
struct AppMcpNavigation {
  std::function<void(core::HomeTab tab)> openHomeTab;
  // Pushes the named route with its arguments.
  std::function<void(const QString& route, const QVariant& arguments)> openRoute;
  std::function<void(const QString& sessionId, const QString& title, const QString& type)>
      openChatPage;
  // The type ("private" or "group") of a session the live session list knows, else none.
  std::function<std::optional<QString>(const QString& sessionId)> sessionType;
};

class AppMcpServer;

struct AppMcpTool {
  QString name;
  QString description;
  json::Json inputSchema;
  // Fails (with the failure's text) on arguments of the wrong type.
  std::function<core::Outcome<AppMcpToolResult>(const AppMcpServer& server,
                                                const json::Json& arguments)>
      handler;
};

// A row of the page table: the home tab it switches to, or the route it pushes.
struct AppMcpPage {
  QString name;
  QString label;
  std::variant<core::HomeTab, QString> opens;
};

// The twenty pages, in table order.
const QList<AppMcpPage>& appMcpPages();

inline constexpr const char* kAppMcpProtocolVersion = "2024-11-05";
inline constexpr const char* kAppMcpLocalSearchRoute = "/local-search";

class AppMcpServer {
public:
  explicit AppMcpServer(AppMcpNavigation navigation = {}) : navigation_(std::move(navigation)) {}

  void setNavigation(AppMcpNavigation navigation) { navigation_ = std::move(navigation); }

  // The tools, built once: yorb_local_search, yorb_open_chat, yorb_open_page.
  static const QList<AppMcpTool>& tools();
  // The tool named by the trimmed name, or none.
  static const AppMcpTool* findTool(const QString& name);

  // The reply to a JSON-RPC message, or none for a notification. A message that cannot be read
  // (a method, tool name, params or arguments of the wrong type) fails, and is dropped.
  core::Outcome<std::optional<json::Json>> handleRequest(const json::Json& message) const;
  AppMcpToolResult callTool(const QString& name, const json::Json& arguments) const;

  // The page's label, or none for a trimmed name that is not in the page table.
  std::optional<QString> openPage(const QString& name) const;
  bool openChatById(const QString& sessionId) const;
  bool openLocalSearch(const QStringList& keywords) const;

private:
  AppMcpNavigation navigation_;
};

} // namespace yorb::connector
