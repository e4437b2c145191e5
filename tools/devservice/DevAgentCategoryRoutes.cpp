// The user's agent categories: a flat list of {id, parent_id, name, sort_order, created_at,
// updated_at}, "0" marking the top level.
#include "DevAgentBook.h"
#include "DevContext.h"

#include <QDateTime>

#include <memory>

namespace yorb::devservice {

namespace {

// The route paths below are built by appending to this prefix, so changing it moves the four
// routes together.
const QString kApi = QStringLiteral("/v1/agents/categories");

// Used for bodies and parents that can't be accepted, always as status 400; an id that matches
// nothing gets a 404 instead.
HttpReply invalid(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

// Name and parent of a create or update body; an error text when they are unusable.
QString readNameAndParent(const HttpCall& call, QString* name, QString* parent) {
  // An empty return text means success, and callers test only for that. On this early exit neither
  // output has been written, so they must not be used after an error.
  if (!call.hasJsonObject()) return QStringLiteral("body must be an object");
  *name = jsonText(call.json, "name").trimmed();
  *parent = jsonText(call.json, "parent_id").trimmed();
  // A missing or blank parent means the top level. An update that leaves out parent_id therefore
  // moves the category to "0" instead of keeping its old parent.
  if (parent->isEmpty()) *parent = QStringLiteral("0");
  if (name->isEmpty()) return QStringLiteral("name is required");
  return {};
}

} // namespace

// The handlers hold their own shared pointer to the book, which keeps it alive as long as the
// routes. The context is captured by reference and has to outlive them.
void registerAgentCategoryRoutes(DevContext& context, const std::shared_ptr<DevAgentBook>& book) {
  DevRouteTable& routes = context.http.routes();
  // An account's seed may hold its categories ("agent_categories"), each with its id, name and
  // parent ("0" when absent).
  for (const DevAccount& account : context.state.accounts()) {
    const Json seeded = account.seedEntry.value("agent_categories", Json::array());
    // A value of another type skips this account only; the remaining accounts are still seeded.
    if (!seeded.is_array()) continue;
    for (const Json& entry : seeded) {
      // Update and delete address a category by its id, so an entry without one is not taken in.
      if (!entry.is_object() || jsonText(entry, "id").trimmed().isEmpty()) continue;
      // The defaults come first and the seed entry is laid over them, so its own keys win. An
      // entry with id, name and sort_order 3 ends up with parent "0", sort_order 3 and the fixed
      // timestamps.
      Json made{{"parent_id", "0"},
                {"sort_order", 0},
                {"created_at", 1766000000000},
                {"updated_at", 1766000000000}};
      made.update(entry);
      book->categories[account.id].push_back(std::move(made));
    }
  }
  // Wraps a handler so that it runs only with an authorized account; otherwise the reply filled in
  // by the authorization is returned and the handler is never entered.
  const auto signedIn = [&context](auto handler) {
    return [&context, handler](const HttpCall& call) {
      HttpReply rejection;
      const DevAccount* account = context.authorize(call, &rejection);
      return account ? handler(call, *account) : rejection;
    };
  };
  // The pointer leads into the vector, so it holds only until an element is added to or erased
  // from that list.
  const auto findIn = [](std::vector<Json>& list, const QString& id) -> Json* {
    for (Json& c : list)
      if (jsonText(c, "id") == id) return &c;
    return nullptr;
  };

  routes.add("GET", kApi + "/list", signedIn([book](const HttpCall&, const DevAccount& account) {
               // Reading with value() gives a user without categories an empty list and adds no
               // entry to the book.
               return HttpReply::ok(Json{{"list", Json(book->categories.value(account.id))}});
             }));
  routes.add("POST", kApi + "/create",
             signedIn([book, findIn](const HttpCall& call, const DevAccount& account) {
               QString name, parent;
               const QString error = readNameAndParent(call, &name, &parent);
               if (!error.isEmpty()) return invalid(error);
               std::vector<Json>& list = book->categories[account.id];
               // The parent must be in the caller's own list, so another user's category id is
               // refused. "0" has to be let through separately because it marks the top level and
               // need not exist as an entry.
               if (parent != u"0" && !findIn(list, parent))
                 return invalid(QStringLiteral("unknown parent_id"));
               const qint64 now = QDateTime::currentMSecsSinceEpoch();
               // The new category goes last: with three in the list it gets sort_order 3. Its id
               // comes from the counter the whole book shares, so numbers need not be consecutive
               // among categories.
               const Json category{{"id", toStd(book->mintId("cat"))},
                                   {"parent_id", toStd(parent)},
                                   {"name", toStd(name)},
                                   {"sort_order", qint64(list.size())},
                                   {"created_at", now},
                                   {"updated_at", now}};
               list.push_back(category);
               return HttpReply::ok(category);
             }));
  routes.add("PUT", kApi + "/{id}",
             signedIn([book, findIn](const HttpCall& call, const DevAccount& account) {
               QString name, parent;
               const QString error = readNameAndParent(call, &name, &parent);
               if (!error.isEmpty()) return invalid(error);
               const QString id = call.params.value(QStringLiteral("id"));
               std::vector<Json>& list = book->categories[account.id];
               Json* category = findIn(list, id);
               if (!category) return HttpReply::fail(404, 40004, QStringLiteral("not found"));
               // A category can't be placed directly under itself, even though its own id would be
               // found in the list.
               if (parent == id || (parent != u"0" && !findIn(list, parent)))
                 return invalid(QStringLiteral("bad parent_id"));
               // The type is checked before the first field is written, so a refused update leaves
               // the category as it was. Without the key the old sort_order stays.
               const auto order = call.json.find("sort_order");
               if (order != call.json.end()) {
                 if (!order->is_number_integer())
                   return invalid(QStringLiteral("sort_order must be an integer"));
                 (*category)["sort_order"] = *order;
               }
               (*category)["name"] = toStd(name);
               (*category)["parent_id"] = toStd(parent);
               (*category)["updated_at"] = QDateTime::currentMSecsSinceEpoch();
               return HttpReply::ok(*category);
             }));
  routes.add("DELETE", kApi + "/{id}",
             signedIn([book](const HttpCall& call, const DevAccount& account) {
               const QString id = call.params.value(QStringLiteral("id"));
               std::vector<Json>& list = book->categories[account.id];
               // The erased count tells an unknown id from a real deletion, and only the caller's
               // own list is searched.
               const auto removed =
                   std::erase_if(list, [&](const Json& c) { return jsonText(c, "id") == id; });
               if (removed == 0) return HttpReply::fail(404, 40004, QStringLiteral("not found"));
               return HttpReply::ok();
             }));
}

} // namespace yorb::devservice
