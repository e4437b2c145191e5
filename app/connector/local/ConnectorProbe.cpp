/*
 * Turns the JSON of a probe reply into typed records and refuses the whole reply at the first
 * value of the wrong type. Each record is filled through a StrictReader, which notes the first
 * error and lets reading go on; finished then yields either the value or that error. Errors of
 * nested records and list items are handed to the reader one level up, so they reach the reply
 * with their path. A bad path in the third row's cli reads "probe.agents[2]: probe row.cli.path
 * expects string", followed by the type found.
 */
#include "connector/local/ConnectorProbe.h"

namespace yorb::connector {

namespace {

using json::Json;

// Reads the members of one object; absent and null members keep their defaults, and the first
// member of another type is remembered as the error.
class StrictReader {
public:
  // Holds a reference to the object, not a copy: the JSON must outlive the reader.
  StrictReader(const Json& object, QString where) : object_(object), where_(std::move(where)) {}

  // Writes to out only when a string is found. Otherwise the target keeps what it held, which is
  // how a row without a status stays "unavailable".
  void text(const char* key, QString* out) {
    if (const Json* v = find(key, Json::value_t::string, "string"))
      *out = QString::fromStdString(v->get<std::string>());
  }
  void boolean(const char* key, bool* out) {
    if (const Json* v = find(key, Json::value_t::boolean, "boolean")) *out = v->get<bool>();
  }
  // With no out the member is checked for type and its value dropped.
  void integer(const char* key, std::optional<qint64>* out = nullptr) {
    const Json* v = member(key);
    if (!v) return;
    // A number written with a fraction, such as 12.0, is stored as floating point and is refused
    // here.
    if (!v->is_number_integer()) {
      fail(key, "integer", *v);
      return;
    }
    // Unsigned values beyond the signed range are capped, since a plain conversion would turn them
    // negative: 18446744073709551615 becomes 9223372036854775807.
    if (out)
      *out = v->is_number_unsigned() ? qint64(qMin<quint64>(v->get<quint64>(), INT64_MAX))
                                     : v->get<qint64>();
  }
  const Json* object(const char* key) { return find(key, Json::value_t::object, "object"); }
  const Json* array(const char* key) { return find(key, Json::value_t::array, "array"); }

  // A null member counts as missing, and the type isn't checked: true doesn't mean that a later
  // read will succeed.
  bool has(const char* key) const { return member(key) != nullptr; }
  bool ok() const { return error_.isEmpty(); }
  const QString& error() const { return error_; }
  // Later errors are dropped, so the message names the first problem met. Public because nested
  // and listFrom pass on errors from other readers. The message must not be empty, as ok() tests
  // the text.
  void fail(const QString& message) {
    if (error_.isEmpty()) error_ = message;
  }

private:
  // A value that isn't an object looks like one with no members and raises no error, which is why
  // each fromJson tests is_object before it builds a reader.
  const Json* member(const char* key) const {
    if (!object_.is_object()) return nullptr;
    const auto it = object_.find(key);
    return it == object_.end() || it->is_null() ? nullptr : &*it;
  }
  const Json* find(const char* key, Json::value_t type, const char* typeName) {
    const Json* v = member(key);
    if (!v) return nullptr;
    // The last branch stands for array, whatever type was passed. Looking for a further type needs
    // a branch of its own above it.
    const bool matches = type == Json::value_t::string    ? v->is_string()
                         : type == Json::value_t::boolean ? v->is_boolean()
                         : type == Json::value_t::object  ? v->is_object()
                                                          : v->is_array();
    if (!matches) {
      fail(key, typeName, *v);
      return nullptr;
    }
    return v;
  }
  void fail(const char* key, const char* expected, const Json& got) {
    fail(QStringLiteral("%1.%2 expects %3, got %4")
             .arg(where_, QLatin1String(key), QLatin1String(expected), json::typeName(got)));
  }

  const Json& object_;
  QString where_;
  QString error_;
};

// Ends each parse function. A value that was partly filled before an error is discarded, so
// callers get a complete record or none.
template <class T> json::ReadResult<T> finished(const StrictReader& reader, T value) {
  return reader.ok() ? json::ReadResult<T>::success(std::move(value))
                     : json::ReadResult<T>::failure(reader.error());
}

json::ReadResult<ConnectorCliProbe> cliFrom(const Json& value, const QString& where) {
  StrictReader r(value, where);
  ConnectorCliProbe cli;
  r.text("command", &cli.command);
  r.text("path", &cli.path);
  r.text("version", &cli.version);
  r.boolean("installed", &cli.installed);
  return finished(r, std::move(cli));
}

json::ReadResult<ConnectorConversationProbe> conversationFrom(const Json& value,
                                                              const QString& where) {
  StrictReader r(value, where);
  ConnectorConversationProbe c;
  r.boolean("attempted", &c.attempted);
  r.boolean("ok", &c.ok);
  // Stays nullopt when the member is absent, which keeps "not measured" apart from a latency of 0.
  r.integer("latency_ms", &c.latencyMs);
  return finished(r, std::move(c));
}

json::ReadResult<ConnectorProcessProbe> processFrom(const Json& value, const QString& where) {
  StrictReader r(value, where);
  ConnectorProcessProbe p;
  r.boolean("started", &p.started);
  r.boolean("alive", &p.alive);
  r.boolean("busy", &p.busy);
  return finished(r, std::move(p));
}

// A nested record: none when absent, the error of the reader when malformed.
template <class T, class F>
void nested(StrictReader& r, const char* key, const QString& where, F parse,
            std::optional<T>* out) {
  // A member of the wrong type has already been recorded as an error by object(), so null needs no
  // further handling here.
  const Json* value = r.object(key);
  if (!value) return;
  // Extends the path for the inner reader: "probe row" and "cli" give "probe row.cli".
  auto parsed = parse(*value, where + u'.' + QLatin1String(key));
  if (parsed.ok())
    *out = std::move(*parsed.value);
  else
    r.fail(parsed.error);
}

template <class T>
bool listFrom(StrictReader& r, const Json* array, const QString& where, QList<T>* out) {
  // The pointer is null both for an absent array and for one of the wrong type. The reader's state
  // separates them: absent is an empty list and success, wrong type is false.
  if (!array) return r.ok();
  for (std::size_t i = 0; i < array->size(); ++i) {
    const Json& item = (*array)[i];
    if (!item.is_object()) {
      r.fail(QStringLiteral("%1[%2] expects object, got %3")
                 .arg(where)
                 .arg(i)
                 .arg(json::typeName(item)));
      return false;
    }
    auto parsed = T::fromJson(item);
    // Stops at the first bad item. Items already appended stay in out, but the error in r makes
    // finished discard the reply that holds them.
    if (!parsed.ok()) {
      r.fail(QStringLiteral("%1[%2]: %3").arg(where).arg(i).arg(parsed.error));
      return false;
    }
    out->append(std::move(*parsed.value));
  }
  return true;
}

} // namespace

json::ReadResult<ConnectorAgentProbe> ConnectorAgentProbe::fromJson(const Json& value) {
  if (!value.is_object())
    return json::ReadResult<ConnectorAgentProbe>::failure(
        QStringLiteral("probe row expects object, got ") + json::typeName(value));
  const QString where = QStringLiteral("probe row");
  StrictReader r(value, where);
  ConnectorAgentProbe row;
  r.text("agent_name", &row.agentName);
  r.text("client_type", &row.clientType);
  r.text("status", &row.status);
  nested(r, "cli", where, cliFrom, &row.cli);
  nested(r, "conversation", where, conversationFrom, &row.conversation);
  nested(r, "process", where, processFrom, &row.process);
  // Carried by some connectors; checked like the kept members, not kept.
  QString adapterType;
  // One throwaway target for both booleans below; its value is never read.
  bool flag = false;
  r.text("adapter_type", &adapterType);
  r.boolean("ok", &flag);
  r.boolean("cached", &flag);
  r.integer("probed_at");
  r.integer("duration_ms");
  return finished(r, std::move(row));
}

json::ReadResult<ConnectorInstalledClient> ConnectorInstalledClient::fromJson(const Json& value) {
  if (!value.is_object())
    return json::ReadResult<ConnectorInstalledClient>::failure(
        QStringLiteral("installed client expects object, got ") + json::typeName(value));
  StrictReader r(value, QStringLiteral("installed client"));
  ConnectorInstalledClient client;
  // Accepts either spelling, client_type first. If that one is present with the wrong type the
  // parse fails, even when clientType holds good text.
  r.text(r.has("client_type") ? "client_type" : "clientType", &client.clientType);
  r.text("command", &client.command);
  r.boolean("installed", &client.installed);
  QString unused;
  r.text("path", &unused);
  r.text("version", &unused);
  return finished(r, std::move(client));
}

json::ReadResult<ConnectorProbeReply> ConnectorProbeReply::fromJson(const Json& value) {
  if (!value.is_object())
    return json::ReadResult<ConnectorProbeReply>::failure(
        QStringLiteral("probe reply expects object, got ") + json::typeName(value));
  StrictReader r(value, QStringLiteral("probe"));
  // Read for the type check alone: a total sent as text fails the reply.
  for (const char* total :
       {"total", "healthy", "degraded", "unavailable", "probed_at", "duration_ms"})
    r.integer(total);
  ConnectorProbeReply reply;
  // Both arrays are looked up before any item is parsed, so a wrong type for either one, or for a
  // total, skips the item loops altogether.
  const Json* rows = r.array("agents");
  const Json* clients = r.array("installed_clients");
  // The second call's result can be ignored: its error is kept in r, and finished reports it.
  if (r.ok() && listFrom(r, rows, QStringLiteral("probe.agents"), &reply.rows))
    listFrom(r, clients, QStringLiteral("probe.installed_clients"), &reply.installedClients);
  return finished(r, std::move(reply));
}

} // namespace yorb::connector
