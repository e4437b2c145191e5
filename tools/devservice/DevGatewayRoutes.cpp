// The relay gateway ("/gateway") of each user, kept in memory: the models on offer (prices as text
// and as numbers), the relay settings with a model map (seeded with an empty key and a null value
// that a client drops), the gateway's view of the user's agents, the wallet with its ledger and
// top-ups (one administrator credit, one failed charge), relay credentials and top-up orders whose
// pay URL points back here; opening that page credits the order.
#include "DevAgentBook.h"
#include "DevContext.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace yorb::devservice {

namespace {

using OrderedJson = nlohmann::ordered_json;

// One user's gateway state. It is seeded on that user's first authorized request, and changes to
// it do not reach other users.
struct GatewayBook {
  Json models;
  // Ordered, because the model map is returned in the order it was saved.
  OrderedJson settings;
  // May hold entries that are not objects, so code that reads a field has to check is_object()
  // first.
  Json agents;
  // In dollars; payments in CNY are converted before they are added.
  double balance = 12.345678;
  Json ledger;
  // Newest first; a paid order is inserted at the front.
  Json topups;
  QHash<QString, Json> orders; // order id -> {amount, currency, channel, paid}
  int nextOrder = 1;
};

GatewayBook seededBook() {
  GatewayBook book;
  book.models = Json::array({
      Json{{"provider", "anthropic"},
           {"model", "claude-sonnet-4-5"},
           {"input_price_per_m", "3"},
           {"output_price_per_m", "15.0000"}},
      Json{{"provider", "anthropic"},
           {"model", "claude-opus-4-8"},
           {"input_price_per_m", 15},
           {"output_price_per_m", 75}},
      Json{{"provider", "anthropic"},
           {"model", "claude-haiku-4-5"},
           {"input_price_per_m", 0.8},
           {"output_price_per_m", "4"}},
      Json{{"provider", "openai"},
           {"model", "gpt-5"},
           {"input_price_per_m", 1.25},
           {"output_price_per_m", "10"}},
      Json{{"provider", "openai"},
           {"model", "gpt-5-codex"},
           {"input_price_per_m", "1.2500"},
           {"output_price_per_m", 10}},
      Json{{"provider", "deepseek"},
           {"model", "deepseek-chat"},
           {"input_price_per_m", 0.27},
           {"output_price_per_m", "1.1"}},
  });
  // The keys are deliberately left unsorted here: an order-keeping reply lists gpt-5 before
  // claude-opus-4-8, where a sorted object would swap them. The null under o4-mini is not text, so
  // a client that sends this map back unchanged is refused with 400.
  OrderedJson map = OrderedJson::object();
  map["gpt-5"] = "gpt-5-codex";
  map["claude-opus-4-8"] = "claude-sonnet-4-5";
  map[""] = "gpt-5";
  map["o4-mini"] = nullptr;
  map["kimi-k2"] = "deepseek-chat";
  book.settings = OrderedJson{{"default_model", "claude-sonnet-4-5"}, {"model_map", map}};
  // The demo connector's two agents (one marked supported only as text) and one the connector
  // does not run.
  book.agents = Json::array({
      Json{{"agent_id", "ag_demo_claude"},
           {"agent_name", "Claude on this computer"},
           {"client_type", "claude"},
           {"supported", true},
           {"configured", true},
           {"relay_model", "claude-sonnet-4-5"}},
      Json{{"agent_id", "ag_demo_codex"},
           {"agent_name", "Codex helper"},
           {"client_type", "codex"},
           {"supported", "true"},
           {"configured", false},
           {"relay_model", nullptr}},
      "not an agent",
      Json{{"agent_id", "ag_cloud_qwen"},
           {"agent_name", "Qwen elsewhere"},
           {"client_type", "qwen"},
           {"supported", true},
           {"configured", true},
           {"relay_model", "deepseek-chat"}},
  });
  // Rows run from newest to oldest, and pageOf does not sort, so this order is what clients see.
  // The costs mix text and numbers, and the times are fixed text, so each fresh book starts out
  // the same.
  book.ledger = Json::array({
      Json{{"provider", "anthropic"},
           {"model", "claude-sonnet-4-5"},
           {"cost", "0.0421"},
           {"status", "ok"},
           {"created_at", "2026-01-09 10:31:02"}},
      Json{{"provider", "openai"},
           {"model", "gpt-5-codex"},
           {"cost", 0.5},
           {"status", "failed"},
           {"created_at", "2026-01-09 09:12:44"}},
      Json{{"provider", "anthropic"},
           {"model", "claude-opus-4-8"},
           {"cost", "1.2"},
           {"status", "ok"},
           {"created_at", "2026-01-08 18:02:10"}},
  });
  book.topups = Json::array({
      Json{{"credited_amount", "10"},
           {"payment_channel", "alipay"},
           {"created_at", "2026-01-05 12:00:00"}},
      Json{{"credited_amount", 5}, {"payment_channel", ""}, {"created_at", "2026-01-02 08:30:00"}},
  });
  return book;
}

// The first page of a list: `page` from 1 and `page_size` from 1 to 100 (20 by default).
Json pageOf(const Json& items, const HttpCall& call) {
  // toInt() gives 0 for a missing or unreadable value, which becomes page 1, as do negative
  // numbers.
  const int page = qMax(1, call.query.queryItemValue(QStringLiteral("page")).toInt());
  int size = call.query.queryItemValue(QStringLiteral("page_size")).toInt();
  // Missing, unreadable and negative sizes become 20; the next line cuts 250 down to 100.
  if (size <= 0) size = 20;
  size = qMin(size, 100);
  Json out = Json::array();
  // Page 2 with size 20 starts at index 20 and ends at 39. A page past the end gives an empty
  // list, not an error, with its number still echoed.
  const qsizetype from = qsizetype(page - 1) * size;
  for (qsizetype i = from; i < qsizetype(items.size()) && i < from + size; ++i)
    out.push_back(items[size_t(i)]);
  return Json{{"items", std::move(out)}, {"page", page}, {"page_size", size}};
}

// Accepts whole numbers and one or two decimals: "12", "12.5" and "12.50" pass, while "12.", ".5",
// "-3", "1e3" and "1.234" do not. Zero passes too, so the caller checks the range.
bool isAmountText(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]{1,2})?$"));
  return pattern.match(text).hasMatch();
}

} // namespace

void registerGatewayRoutes(DevContext& context, const std::shared_ptr<DevAgentBook>& agentBook) {
  DevRouteTable& routes = context.http.routes();
  // Shared by the handlers, so the books live as long as the routes and are lost when the process
  // ends.
  auto byUser = std::make_shared<QHash<QString, GatewayBook>>();
  // Gives a reference into the hash, so changes made by a handler last. Inserting another user's
  // book may move the entries, so the reference must not be kept beyond the request. The return
  // type is spelled out because a deduced one would yield a copy.
  auto bookOf = [byUser](const DevAccount& account) -> GatewayBook& {
    auto it = byUser->find(account.id);
    if (it == byUser->end()) it = byUser->insert(account.id, seededBook());
    return *it;
  };
  // Runs `handler` for the signed-in account's book.
  auto authorized = [&context, bookOf](auto handler) {
    // Authorizes before touching the book, so a rejected call does not create one.
    return [&context, bookOf, handler](const HttpCall& call) {
      HttpReply rejection;
      const DevAccount* account = context.authorize(call, &rejection);
      if (!account) return rejection;
      return handler(call, bookOf(*account));
    };
  };
  const QString base = QStringLiteral("/v1/gateway");

  routes.add("GET", base + "/agents", authorized([](const HttpCall&, GatewayBook& book) {
               return HttpReply::ok(Json{{"items", book.agents}});
             }));
  routes.add("GET", base + "/models", authorized([](const HttpCall&, GatewayBook& book) {
               return HttpReply::ok(Json{{"items", book.models}});
             }));
  // The settings keep the order they were saved in, so the reply is written order-keeping.
  routes.add("GET", base + "/relay-settings", authorized([](const HttpCall&, GatewayBook& book) {
               HttpReply reply;
               // Built by hand as an ordered object, since turning the settings into the ordinary
               // Json would risk their order.
               const OrderedJson body{{"code", 0}, {"msg", "ok"}, {"data", book.settings}};
               // Written compactly with non-ASCII text left as it is. The replace handler matters
               // because dump() otherwise throws on invalid UTF-8.
               reply.body = QByteArray::fromStdString(
                   body.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
               return reply;
             }));
  routes.add(
      "PUT", base + "/relay-settings", authorized([](const HttpCall& call, GatewayBook& book) {
        // The raw body is parsed again instead of using call.json, so the order of the keys
        // survives. The last argument turns exceptions off: bad JSON comes back as a discarded
        // value, which the next check catches.
        const OrderedJson body =
            OrderedJson::parse(call.body.cbegin(), call.body.cend(), nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("default_model") ||
            !body["default_model"].is_string() || !body.contains("model_map") ||
            !body["model_map"].is_object())
          return HttpReply::fail(400, codes::kInvalidInput,
                                 QStringLiteral("default_model and model_map required"));
        // The whole map is checked before anything is assigned, so a refused save leaves the
        // former settings untouched.
        for (const auto& entry : body["model_map"].items())
          if (!entry.value().is_string())
            return HttpReply::fail(400, codes::kInvalidInput,
                                   QStringLiteral("model_map values must be text"));
        // Replaces the settings instead of merging them: a mapping absent from the body is gone
        // afterwards, and other keys of the body are dropped.
        book.settings =
            OrderedJson{{"default_model", body["default_model"]}, {"model_map", body["model_map"]}};
        return HttpReply::ok();
      }));

  routes.add(
      "GET", base + "/wallet", authorized([](const HttpCall&, GatewayBook& book) {
        return HttpReply::ok(Json{{"wallet", Json{{"id", "wallet-1"}, {"balance", book.balance}}}});
      }));
  routes.add("GET", base + "/wallet/ledger",
             authorized([](const HttpCall& call, GatewayBook& book) {
               // Pages over a list that no handler here changes, so the ledger stays as seeded
               // even after a top-up.
               return HttpReply::ok(pageOf(book.ledger, call));
             }));
  routes.add("GET", base + "/wallet/topups",
             authorized([](const HttpCall& call, GatewayBook& book) {
               return HttpReply::ok(pageOf(book.topups, call));
             }));

  routes.add(
      "POST", base + "/agents/{id}/relay-credential",
      authorized([](const HttpCall& call, GatewayBook& book) {
        const std::string id = toStd(call.params.value(QStringLiteral("id")));
        Json* known = nullptr;
        // The is_object() test is needed because the seeded list contains a plain text entry, on
        // which value() would throw.
        for (Json& agent : book.agents)
          if (agent.is_object() && agent.value("agent_id", "") == id) known = &agent;
        if (!known)
          return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("agent not found"));
        if (!call.hasJsonObject())
          return HttpReply::fail(400, codes::kInvalidInput,
                                 QStringLiteral("body must be an object"));
        // Without a model, or with an empty one, the listing keeps its relay_model and the reply
        // carries the empty text.
        const std::string model = call.json.value("model", std::string());
        // The agent's relay now serves this model; the listing says so from here on.
        if (!model.empty()) (*known)["relay_model"] = model;
        // The key is made from the agent id alone, so asking again for the same agent gives the
        // same key.
        return HttpReply::ok(Json{{"virtual_key", "vk-dev-" + id},
                                  {"anthropic_base_url", "http://127.0.0.1/gateway/anthropic"},
                                  {"openai_base_url", "http://127.0.0.1/gateway/openai/v1"},
                                  {"model", model}});
      }));
  // The gateway becomes the model provider of an agent it lists, or of one of the user's own
  // agents made for a local client, which it lists from then on.
  routes.add("POST", base + "/agents/{id}/provider",
             [&context, bookOf, agentBook](const HttpCall& call) {
               // Authorizes by itself instead of using the wrapper, because it needs the account
               // id for the lookup in the agent book, and the wrapper passes on only the gateway
               // book.
               HttpReply rejection;
               const DevAccount* account = context.authorize(call, &rejection);
               if (!account) return rejection;
               GatewayBook& book = bookOf(*account);
               const QString id = call.params.value(QStringLiteral("id"));
               for (Json& agent : book.agents) {
                 if (!agent.is_object() || agent.value("agent_id", "") != toStd(id)) continue;
                 // Setting the flag again is harmless, so a repeated call for a listed agent
                 // simply succeeds.
                 agent["configured"] = true;
                 return HttpReply::ok();
               }
               // The agent book may be null; then only agents already listed can be configured.
               const Json* own = agentBook ? agentBook->owned(id, account->id) : nullptr;
               if (own && own->value("provider_type", 0) == 3) {
                 // Once added, the agent is found by the loop above, so a second call does not
                 // list it twice. Its relay_model stays null until a credential is requested with
                 // a model.
                 book.agents.push_back(Json{{"agent_id", toStd(id)},
                                            {"agent_name", own->value("agent_name", "")},
                                            {"client_type", own->value("agent_client_type", "")},
                                            {"supported", true},
                                            {"configured", true},
                                            {"relay_model", nullptr}});
                 return HttpReply::ok();
               }
               return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("agent not found"));
             });

  // Copied when the routes are registered, so the context must know its port by then; a later
  // change would not reach the pay URLs.
  const quint16 port = context.port;
  routes.add(
      "POST", base + "/wallet/topup", authorized([port](const HttpCall& call, GatewayBook& book) {
        const QString amount = jsonText(call.json, "amount");
        const QString currency = jsonText(call.json, "currency");
        const QString channel = jsonText(call.json, "channel");
        // Each channel takes one currency: alipay with CNY or paypal with USD. Any other pair is
        // refused.
        const bool known = (channel == u"alipay" && currency == u"CNY") ||
                           (channel == u"paypal" && currency == u"USD");
        // jsonText also turns a number into text, so the raw value is checked here: "10" is
        // accepted, 10 is not.
        const bool amountIsText = call.hasJsonObject() && call.json.contains("amount") &&
                                  call.json.at("amount").is_string();
        // "0.00" fits the pattern but fails the range. "100000" is the highest amount accepted, in
        // either currency, since the limit is applied before conversion.
        if (!amountIsText || !isAmountText(amount) || amount.toDouble() <= 0 ||
            amount.toDouble() > 100000 || !known)
          return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("invalid top-up"));
        // The counter moves only after the checks, so a refused top-up uses up no number.
        const QString id = QStringLiteral("order-%1").arg(book.nextOrder++);
        // Only notes the order. The balance and the top-up list stay as they are until the pay
        // page is opened.
        book.orders.insert(id, Json{{"amount", toStd(amount)},
                                    {"currency", toStd(currency)},
                                    {"channel", toStd(channel)},
                                    {"paid", false}});
        const QString url = QStringLiteral("http://127.0.0.1:%1/gateway/pay/%2").arg(port).arg(id);
        return HttpReply::ok(Json{{"topup_order_id", toStd(id)}, {"pay_url", toStd(url)}});
      }));

  // The payment page a browser opens: paying credits the order once (a CNY amount at 7 to the
  // dollar), newest first in the top-ups.
  routes.add("GET", QStringLiteral("/gateway/pay/{id}"), [byUser](const HttpCall& call) {
    const QString id = call.params.value(QStringLiteral("id"));
    for (GatewayBook& book : *byUser) {
      auto it = book.orders.find(id);
      if (it == book.orders.end()) continue;
      // The flag is what makes the credit happen once: reloading the page shows the same text but
      // adds nothing to the balance.
      if (!(*it)["paid"].get<bool>()) {
        (*it)["paid"] = true;
        const double amount = toQString((*it)["amount"].get<std::string>()).toDouble();
        const bool cny = (*it)["currency"] == "CNY";
        // Rounds to whole cents: 100 CNY is 14.2857 dollars, 1428.57 cents, rounded to 1429 and
        // stored as 14.29. A USD amount is taken unchanged.
        const double usd = cny ? qRound64(amount / 7.0 * 100) / 100.0 : amount;
        // Adds the rounded value, the same one the top-up entry shows: 14.29 on the seeded balance
        // gives 26.635678.
        book.balance += usd;
        // Put at the front so it appears on page 1. Every payment gets the same time text, so
        // position, not time, tells which is newer.
        book.topups.insert(book.topups.begin(), Json{{"credited_amount", usd},
                                                     {"payment_channel", (*it)["channel"]},
                                                     {"created_at", "2026-01-10 09:00:00"}});
      }
      // A browser reads this reply, so it is HTML instead of the JSON the other routes give. An
      // order paid earlier gets it too.
      HttpReply reply;
      reply.contentType = "text/html; charset=utf-8";
      reply.body = "<html><body><h1>Payment received</h1></body></html>";
      return reply;
    }
    return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("no such order"));
  });
}

} // namespace yorb::devservice
