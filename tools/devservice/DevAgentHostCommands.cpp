// The folders of agent hosts, as the service relays agent_file_list and agent_create_folder to
// the host and its reply back. One host is seeded, that of the demo agent: a small tree with a
// home folder, hidden entries, sizes, ISO times and a machine name. Folders created through the
// socket stay for the life of the process.
#include "DevContext.h"
#include "DevFrames.h"

#include <QDateTime>
#include <QMap>

namespace yorb::devservice {

namespace {

// The demo seed's writing assistant runs on this host.
const QString kDemoAgentId = QStringLiteral("a_writer");
const QString kMachineName = QStringLiteral("demo-workstation");
const QString kHome = QStringLiteral("/home/demo");

struct HostNode {
  bool directory = false;
  qint64 size = 0;
  QString modifiedAt;
  QString mimeType;
};

// The host's file system, by absolute path.
struct DevHostTree {
  QMap<QString, HostNode> nodes;

  DevHostTree() {
    auto dir = [this](const char* path, const char* time) {
      nodes.insert(QString::fromUtf8(path), HostNode{true, 0, QString::fromUtf8(time), {}});
    };
    auto file = [this](const char* path, qint64 size, const char* time, const char* mime) {
      nodes.insert(QString::fromUtf8(path),
                   HostNode{false, size, QString::fromUtf8(time), QString::fromUtf8(mime)});
    };
    dir("/", "2025-11-02T08:00:00Z");
    dir("/etc", "2025-11-02T08:00:00Z");
    file("/etc/hosts", 220, "2025-11-02T08:00:00Z", "text/plain");
    dir("/home", "2025-11-02T08:00:00Z");
    dir("/tmp", "2025-12-21T07:15:00Z");
    dir("/home/demo", "2025-12-20T18:42:10Z");
    file("/home/demo/.bashrc", 3771, "2025-11-03T10:00:00Z", "text/plain");
    dir("/home/demo/.config", "2025-11-03T10:05:00Z");
    dir("/home/demo/Documents", "2025-12-19T16:20:00Z");
    file("/home/demo/Documents/notes.md", 1824, "2025-12-19T16:20:00Z", "text/markdown");
    file("/home/demo/Documents/report.pdf", 482113, "2025-12-01T09:30:00Z", "application/pdf");
    dir("/home/demo/projects", "2025-12-18T11:00:00Z");
    dir("/home/demo/projects/yorb", "2025-12-18T11:00:00Z");
    file("/home/demo/projects/yorb/README.md", 912, "2025-12-18T11:00:00Z", "text/markdown");
    file("/home/demo/todo.txt", 64, "2025-12-20T18:42:10Z", "text/plain");
  }

  static QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
  }
  static QString nameOf(const QString& path) {
    return path == QLatin1String("/") ? path : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  }
  static QString childPath(const QString& folder, const QString& name) {
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
  }

  // The folder a request names: none for the home folder, the two pseudo folders, or a path
  // (one trailing "/" allowed).
  static QString resolve(const Json& payload) {
    const auto it = payload.find("parent_id");
    if (it == payload.end() || it->is_null()) return kHome;
    QString id = jsonText(*it);
    if (id == QLatin1String("::home")) return kHome;
    if (id == QLatin1String("::root")) return QStringLiteral("/");
    if (id.size() > 1 && id.endsWith(QLatin1Char('/'))) id.chop(1);
    return id;
  }

  bool isFolder(const QString& path) const {
    const auto it = nodes.constFind(path);
    return it != nodes.constEnd() && it->directory;
  }

  Json listing(const QString& folder, bool showHidden) const {
    Json files = Json::array();
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) {
      if (it.key() == QLatin1String("/") || parentOf(it.key()) != folder) continue;
      const QString name = nameOf(it.key());
      if (!showHidden && name.startsWith(QLatin1Char('.'))) continue;
      Json file{{"id", toStd(it.key())},
                {"name", toStd(name)},
                {"is_directory", it->directory},
                {"modified_at", toStd(it->modifiedAt)}};
      if (!it->directory) {
        file["size"] = it->size;
        file["mime_type"] = toStd(it->mimeType);
      }
      files.push_back(std::move(file));
    }
    return files;
  }
};

bool isHostOnline(const Json& payload) {
  return jsonText(payload, "agent_id") == kDemoAgentId;
}

Json error(const QString& text) {
  return Json{{"error", toStd(text)}};
}

} // namespace

void registerAgentHostCommands(DevContext& context) {
  auto tree = std::make_shared<DevHostTree>();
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
                                     {"machine_name", toStd(kMachineName)}}));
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
