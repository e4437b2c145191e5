// The folders of agent hosts, as the service relays agent_file_list and agent_create_folder to
// the host and its reply back. One host is seeded, that of the demo agents: a small tree with a
// home folder, hidden entries, sizes, ISO times and a machine name. Folders created through the
// socket stay for the life of the process.
#include "DevContext.h"
#include "DevFrames.h"
#include "DevHostTree.h"

#include <QDateTime>

namespace yorb::devservice {

namespace {

bool isHostOnline(const Json& payload) {
  const QString agent = jsonText(payload, "agent_id");
  // The demo's coding agent shares the host, so its chat can browse for a working directory.
  return agent == DevHostTree::kDemoAgentId || agent == u"a_claude";
}

Json error(const QString& text) {
  return Json{{"error", toStd(text)}};
}

} // namespace

void registerAgentHostCommands(DevContext& context, std::shared_ptr<DevHostTree> tree) {
  DevSocketHub& hub = context.hub;

  // {agent_id, session_id, show_hidden, parent_id?} -> {files, current_path, machine_name} or
  // {error}.
  hub.addCommand(QStringLiteral("agent_file_list"), [&hub, tree](SocketClient& client,
                                                                 const Json& frame) {
    const Json& payload = framePayload(frame);
    if (!isHostOnline(payload)) {
      hub.send(client,
               replyFrame("agent_file_list_resp", frame, error(QStringLiteral("agent offline"))));
      return;
    }
    const QString folder = DevHostTree::resolve(payload);
    if (!tree->isFolder(folder)) {
      hub.send(client, replyFrame("agent_file_list_resp", frame,
                                  error(QStringLiteral("no such folder: ") + folder)));
      return;
    }
    const auto hidden = payload.find("show_hidden");
    const bool showHidden = hidden != payload.end() && hidden->is_boolean() && hidden->get<bool>();
    hub.send(client, replyFrame("agent_file_list_resp", frame,
                                Json{{"files", tree->listing(folder, showHidden)},
                                     {"current_path", toStd(folder)},
                                     {"machine_name", toStd(DevHostTree::kMachineName)}}));
  });

  // {agent_id, session_id, name, parent_id?} -> {folder: {id, name, is_directory}} or {error}.
  hub.addCommand(QStringLiteral("agent_create_folder"), [&hub, tree](SocketClient& client,
                                                                     const Json& frame) {
    const Json& payload = framePayload(frame);
    if (!isHostOnline(payload)) {
      hub.send(client, replyFrame("agent_create_folder_resp", frame,
                                  error(QStringLiteral("agent offline"))));
      return;
    }
    const QString parent = DevHostTree::resolve(payload);
    const QString name = jsonText(payload, "name").trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
      hub.send(client, replyFrame("agent_create_folder_resp", frame,
                                  error(QStringLiteral("invalid folder name"))));
      return;
    }
    if (!tree->isFolder(parent)) {
      hub.send(client, replyFrame("agent_create_folder_resp", frame,
                                  error(QStringLiteral("no such folder: ") + parent)));
      return;
    }
    const QString path = DevHostTree::childPath(parent, name);
    if (tree->nodes.contains(path)) {
      hub.send(client, replyFrame("agent_create_folder_resp", frame,
                                  error(QStringLiteral("already exists: ") + path)));
      return;
    }
    tree->nodes.insert(
        path, HostNode{true, 0, QDateTime::currentDateTimeUtc().toString(Qt::ISODate), {}});
    hub.send(
        client,
        replyFrame("agent_create_folder_resp", frame,
                   Json{{"folder",
                         {{"id", toStd(path)}, {"name", toStd(name)}, {"is_directory", true}}}}));
  });
}

} // namespace yorb::devservice
