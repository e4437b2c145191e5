/*
 * Tests the file commands that a client sends to an agent's host over the socket: listing folders,
 * creating them, and scripted replies. Before a test function or data row, init() starts a
 * service, signs alice in over HTTP and authenticates a socket with her token. From then on ask()
 * sends one request and waits for its answer. Folders made in one test are therefore gone in the
 * next, while the sequence counter keeps rising.
 */
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpPostJson;

// Lets a JSON value sit in a QVariant, which the data table's "payload" column needs. The macro
// has to stand at global scope.
Q_DECLARE_METATYPE(nlohmann::json)

class DevServiceAgentHostTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<FrameSocket> ws_;
  // Stays below 2^53 (about 9.007e15), so a double holds these numbers exactly. The float test at
  // the end relies on that when it compares the returned value for equality.
  qint64 seq_ = 1766300000000000;

  // The answer to one request frame.
  json ask(const char* cmd, json payload) {
    // The counter is raised before sending, so after ask() returns, seq_ still holds the number
    // that this request carried.
    ws_->send(json{{"cmd", cmd}, {"seq", ++seq_}, {"payload", std::move(payload)}});
    // Answers are named after the command: "agent_file_list" is answered by
    // "agent_file_list_resp". If none arrives, the caller gets a null value.
    const auto reply = ws_->waitFor(std::string(cmd) + "_resp");
    return reply ? *reply : json();
  }

  // Marks folders with a trailing "/", so one list comparison covers name, kind and order at once.
  // A folder "etc" becomes "etc/", and an entry without "is_directory" is treated as a file.
  static QStringList namesOf(const json& files) {
    QStringList names;
    for (const json& f : files)
      names << QString::fromStdString(f.value("name", "")) +
                   (f.value("is_directory", false) ? QStringLiteral("/") : QString());
    return names;
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    const auto r = httpPostJson(nam_, svc_->apiUrl("/auth/login"),
                                json{{"account", DevService::alice().username.toStdString()},
                                     {"password", DevService::alice().password.toStdString()}});
    QVERIFY(r.finished && r.body.value("code", -1) == 0);
    ws_ = std::make_unique<FrameSocket>();
    QVERIFY(ws_->open(svc_->wsUrl()));
    // Authentication must be acknowledged before a test sends its first request, so init() waits
    // for the answer here.
    ws_->send(json{
        {"cmd", "auth"},
        {"seq", 1},
        {"payload",
         {{"token", r.body["data"]["access_token"]}, {"device_id", "d"}, {"platform", "macOS"}}}});
    QVERIFY(ws_->waitFor("auth_ack").has_value());
  }
  void cleanup() {
    // The socket goes first, while the service it is connected to still exists.
    ws_.reset();
    svc_.reset();
  }

  void listsTheSeededHost_data() {
    QTest::addColumn<json>("payload");
    QTest::addColumn<QString>("currentPath"); // empty: an error is expected
    QTest::addColumn<QStringList>("names");   // or the error text
    const json base{{"agent_id", "a_writer"}, {"session_id", "s1"}};
    // Works on a copy, so rows do not affect one another. With "parent_id" added to the base, a
    // row has three keys: agent, session and parent.
    auto with = [&base](json extra) {
      json p = base;
      p.update(extra);
      return p;
    };
    QTest::newRow("default folder is home")
        << base << "/home/demo" << QStringList{"Documents/", "Downloads/", "projects/", "todo.txt"};
    // Entries whose names start with a dot appear only on request, and then sort ahead of the
    // others.
    QTest::newRow("hidden entries")
        << with({{"show_hidden", true}}) << "/home/demo"
        << QStringList{".bashrc", ".config/", "Documents/", "Downloads/", "projects/", "todo.txt"};
    // "::home" and "::root" are names for places, not paths. The answer reports the real path they
    // lead to.
    QTest::newRow("home") << with({{"parent_id", "::home"}}) << "/home/demo"
                          << QStringList{"Documents/", "Downloads/", "projects/", "todo.txt"};
    QTest::newRow("root") << with({{"parent_id", "::root"}}) << "/"
                          << QStringList{"etc/", "home/", "tmp/"};
    // The path comes back without its trailing slash.
    QTest::newRow("a path with a trailing slash")
        << with({{"parent_id", "/home/demo/Documents/"}}) << "/home/demo/Documents"
        << QStringList{"notes.md", "report.pdf"};
    // The path is left empty to mark a refusal, so the single list entry is the error text to
    // expect.
    QTest::newRow("a file is no folder")
        << with({{"parent_id", "/etc/hosts"}}) << "" << QStringList{"no such folder: /etc/hosts"};
    QTest::newRow("another agent")
        << json{{"agent_id", "a_other"}} << "" << QStringList{"agent offline"};
  }
  void listsTheSeededHost() {
    QFETCH(json, payload);
    QFETCH(QString, currentPath);
    QFETCH(QStringList, names);
    const json reply = ask("agent_file_list", payload);
    QCOMPARE(reply["seq"], json(seq_));
    const json& p = reply["payload"];
    // A refused listing has no files to look at, so the row ends after its error text.
    if (currentPath.isEmpty()) {
      QCOMPARE(QString::fromStdString(p.value("error", "")), names.value(0));
      return;
    }
    QCOMPARE(QString::fromStdString(p.value("current_path", "")), currentPath);
    QCOMPARE(p["machine_name"], json("demo-workstation"));
    QCOMPARE(namesOf(p["files"]), names);
    for (const json& f : p["files"]) {
      // rfind() with position 0 is a prefix test: an entry's id must begin with the listed
      // folder's path. For the root row that prefix is just "/".
      QVERIFY(f["id"].get<std::string>().rfind(currentPath.toStdString(), 0) == 0);
      QVERIFY(QDateTime::fromString(QString::fromStdString(f["modified_at"].get<std::string>()),
                                    Qt::ISODate)
                  .isValid());
      // Files must have a size and folders must not, so the two flags are always opposite.
      QCOMPARE(f.contains("size"), !f["is_directory"].get<bool>());
    }
  }

  void createsFolders() {
    // No parent is given, so the folder lands in the home folder, and the spaces around the name
    // are dropped. Comparing the whole object also rules out extra fields.
    json made = ask("agent_create_folder", json{{"agent_id", "a_writer"}, {"name", " drafts "}});
    QCOMPARE(made["payload"]["folder"],
             json({{"id", "/home/demo/drafts"}, {"name", "drafts"}, {"is_directory", true}}));
    // The id returned for a new folder works as the parent of the next one.
    made = ask("agent_create_folder",
               json{{"agent_id", "a_writer"}, {"name", "x"}, {"parent_id", "/home/demo/drafts"}});
    QCOMPARE(made["payload"]["folder"]["id"], json("/home/demo/drafts/x"));
    const json listed =
        ask("agent_file_list", json{{"agent_id", "a_writer"}, {"parent_id", "/home/demo/drafts"}});
    QCOMPARE(namesOf(listed["payload"]["files"]), QStringList{"x/"});

    // The first row relies on "drafts" having been created above. The others cover a slash in the
    // name, a blank name, an unknown parent and an agent that is not there.
    const std::pair<json, const char*> refused[] = {
        {json{{"agent_id", "a_writer"}, {"name", "drafts"}}, "already exists: /home/demo/drafts"},
        {json{{"agent_id", "a_writer"}, {"name", "a/b"}}, "invalid folder name"},
        {json{{"agent_id", "a_writer"}, {"name", "  "}}, "invalid folder name"},
        {json{{"agent_id", "a_writer"}, {"name", "n"}, {"parent_id", "/nope"}},
         "no such folder: /nope"},
        {json{{"agent_id", "a_other"}, {"name", "n"}}, "agent offline"}};
    for (const auto& [payload, error] : refused) {
      const json reply = ask("agent_create_folder", payload);
      // The payload must hold the error and nothing else.
      QCOMPARE(reply["payload"], json({{"error", error}}));
    }
  }

  void aScriptedReplyCanCarryAFloatSeq() {
    // The scripted frame has no seq of its own; the service fills in the request's number, here as
    // a float. The script covers one reply, so the second request gets an integer again.
    QVERIFY(svc_->scriptSocketReply(
        QStringLiteral("agent_file_list"),
        json{{"cmd", "agent_file_list_resp"}, {"payload", json::object()}}, 1, true));
    const json first = ask("agent_file_list", json{{"agent_id", "a_writer"}});
    QVERIFY(first["seq"].is_number_float());
    QCOMPARE(first["seq"].get<double>(), double(seq_));
    const json second = ask("agent_file_list", json{{"agent_id", "a_writer"}});
    QVERIFY(second["seq"].is_number_integer());
    // A float_seq that is not a boolean is refused instead of being read as true.
    const auto bad = svc_->request("POST", QStringLiteral("/_control/socket/script"),
                                   json{{"cmd", "agent_file_list"}, {"float_seq", "yes"}});
    QCOMPARE(bad.status, 400);
  }
};

YORB_TEST(DevServiceAgentHostTest)
#include "DevServiceAgentHostTest.moc"
