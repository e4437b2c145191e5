#pragma once

// The chat service joined to the areas beside it, as the application runs it. One piece of code
// for the application's start-up and the tests that build a chat service of their own.

namespace yorb::connector {
struct AppMcpNavigation;
}

namespace yorb::agents {
class AgentService;
}

namespace yorb::im {
class ImService;

// Renamed agents reach the titles and nicknames of their private sessions through the chat
// service's session list.
void attachAgentSessionNames(ImService& im, agents::AgentService& agentService);

} // namespace yorb::im

namespace yorb::startup {

// The neighbours' parts, after the chat service's own and in this order: the agent runs, the
// folders on agent hosts, the skills, the MCP server's frames (its tools acting on the root
// router's screen), the local inference relay (the dispatcher's hooks run in the order parts were
// added). Then the links through which the chat service hands friend events to the
// friend service and call events to the call controller, each looked up in the chat service's
// registry when used. Meant as ImService::Environment::neighbours.
void wireChatService(im::ImService& im);

// What the MCP server's tools do in the application: the home tab, routes and chats of the root
// router, looked up when a tool runs, and the types of the sessions in the chat service's list.
connector::AppMcpNavigation appMcpNavigation(im::ImService& im);

} // namespace yorb::startup
