/*
 * Requests one page of conversations and folds each outcome into a ConversationPage. A 200 reply
 * with `code` 0 is handed to readConversationPage; other outcomes are described by the page's
 * status fields, and some are logged as well. Callers have to test `success`, since a status of
 * 200 alone does not mean that a list was read.
 */
#include "conversations/ConversationPage.h"

#include "core/http/HttpClient.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"

#include <QPointer>

namespace yorb::conversations {

namespace {

using Json = nlohmann::json;
using json::field;

} // namespace

core::Task<ConversationPage> fetchConversations(im::SessionService& found, QString cursor) {
  QPointer<im::SessionService> service(&found);
  ConversationPage page;
  if (!service->httpClient()) {
    core::writeLog(QStringLiteral("Fetch conversations error: the session client is not set up"));
    co_return page;
  }
  co_await core::bindTo(service.data());
  QList<QPair<QString, QString>> query{
      {QStringLiteral("limit"), QString::number(kConversationPageLimit)}};
  const QString trimmed = text::trimmed(cursor);
  if (!trimmed.isEmpty()) query.append({QStringLiteral("cursor"), trimmed});
  auto request = service->httpClient()->get(QStringLiteral("/sessions/conversations"), query);
  const http::HttpResult result = co_await std::move(request);
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    // noResponse tells a request that got no reply from one the service refused; a 429 also sets
    // rateLimited, so callers can tell it from other errors.
    page.statusCode = error.statusCode();
    page.rateLimited = page.statusCode == 429;
    page.noResponse = !error.response.has_value();
    co_return page;
  }
  const http::HttpResponse& response = result.response();
  const Json& body = response.data;
  if (response.statusCode == 200 && !body.is_object()) {
    core::writeLog(QStringLiteral("Fetch conversations error: the reply body is not an object"));
    co_return page;
  }
  // A `code` without an integer reading does not equal 0 and takes the failure path below.
  if (response.statusCode == 200 && json::tryParseIntValue(field(body, "code")) == 0) {
    json::ReadResult<ConversationPage> read = readConversationPage(body);
    if (read.ok()) co_return *read;
    core::writeLog(QStringLiteral("Fetch conversations error: ") + read.error);
    co_return page;
  }
  const Json& msg = field(body, "msg");
  const QString message = msg.is_null() ? QString() : json::textForm(msg);
  core::writeLog(QStringLiteral("Fetch conversations failed: ") +
                 (message.isEmpty() ? im::unknownErrorMessage() : message));
  // A refusal sent with status 200 and a non-zero `code` ends here, with statusCode 200 and
  // success still false.
  page.statusCode = response.statusCode;
  page.rateLimited = response.statusCode == 429;
  co_return page;
}

} // namespace yorb::conversations
