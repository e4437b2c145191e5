// The service's web site beside its API: the support page and the legal documents at the origin
// of the base URL ("/support", "/legal/…"), plain HTML pages that anyone may read.
#include "DevContext.h"

namespace yorb::devservice {

namespace {

// Publishes a fixed table of short HTML pages, one GET route per row. Registration walks the
// table, and each handler renders its row through documentHtml when it is called, without asking
// authorize for an account. The rows hold only pointers to string literals, so they stay valid for
// the whole run.
struct DevSiteDocument {
  const char* path;
  const char* title;
  const char* body;
};

// A new row is enough to publish another page; no other code names the paths. They are read as
// Latin-1 at registration.
constexpr DevSiteDocument kDocuments[] = {
    {"/support", "Yorb support",
     "Write to the support team from the help page of the application, or mail "
     "support@example.invalid. We answer within two working days."},
    {"/legal/terms-of-service", "Terms of service",
     "By using Yorb you agree to use it lawfully and to keep your account's password to "
     "yourself."},
    {"/legal/privacy-policy", "Privacy policy",
     "Yorb keeps your account, your messages and your agents' settings to run the service, and "
     "nothing else. You can delete your account at any time."},
    {"/legal/account-deletion", "Deleting your account",
     "Sign in, open Me, then Privacy, and press Delete account; or write to support. Your "
     "account, chats and contacts are deleted from the service."},
};

// Title and body go into the markup unescaped, so a "<" or "&" in the table would be read as HTML.
// The title appears twice, in the head and as the heading.
QByteArray documentHtml(const DevSiteDocument& document) {
  return QByteArrayLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") +
         document.title + QByteArrayLiteral("</title></head>\n<body><h1>") + document.title +
         QByteArrayLiteral("</h1>\n<p>") + document.body +
         QByteArrayLiteral("</p></body></html>\n");
}

} // namespace

void registerSiteDocumentRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  for (const DevSiteDocument& document : kDocuments)
    routes.add("GET", QString::fromLatin1(document.path), [document](const HttpCall&) {
      // The content type is set by hand because the body is HTML, with the same charset that the
      // page's meta tag declares.
      HttpReply reply;
      reply.contentType = "text/html; charset=utf-8";
      reply.body = documentHtml(document);
      return reply;
    });
}

} // namespace yorb::devservice
