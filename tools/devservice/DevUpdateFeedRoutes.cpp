// The update feed: an appcast (RSS with the Sparkle namespace) per platform at
// "/v1/app/appcast.xml?platform=…", public like any download page. Tests set its releases through
// the control API; a platform without releases gets a feed without items.
#include "DevContext.h"

#include <QXmlStreamWriter>

#include <map>
#include <memory>

namespace yorb::devservice {

namespace {

// Keeps a list of releases per platform in memory and renders it as XML on request. The control
// POST checks a complete list before storing it under its platform, and the public GET looks that
// platform up and writes the feed afresh each time. Both handlers hold the same book through a
// shared pointer, so it lives as long as they do. Release fields are plain text that nothing here
// parses or compares, and an empty field leaves its element out of the feed.
struct DevRelease {
  QString version;      // the build
  QString shortVersion; // the version people see
  QString title;
  QString link;
  QString downloadUrl;
};

using DevReleaseBook = std::map<QString, std::vector<DevRelease>>;

// Items come out in the order of the list; nothing sorts them by version.
QByteArray appcastXml(const std::vector<DevRelease>& releases) {
  QByteArray xml;
  QXmlStreamWriter writer(&xml);
  const QString sparkle = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  // Written before any element is open, the declaration lands on the next one, the rss root, so
  // the whole document can use the prefix.
  writer.writeNamespace(sparkle, QStringLiteral("sparkle"));
  writer.writeStartElement(QStringLiteral("rss"));
  writer.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
  writer.writeStartElement(QStringLiteral("channel"));
  writer.writeTextElement(QStringLiteral("title"), QStringLiteral("Yorb"));
  for (const DevRelease& release : releases) {
    writer.writeStartElement(QStringLiteral("item"));
    if (!release.title.isEmpty()) writer.writeTextElement(QStringLiteral("title"), release.title);
    if (!release.link.isEmpty()) writer.writeTextElement(QStringLiteral("link"), release.link);
    if (!release.version.isEmpty())
      writer.writeTextElement(sparkle, QStringLiteral("version"), release.version);
    if (!release.shortVersion.isEmpty())
      writer.writeTextElement(sparkle, QStringLiteral("shortVersionString"), release.shortVersion);
    if (!release.downloadUrl.isEmpty()) {
      // An empty element takes the attributes written right after it and closes itself, so the end
      // element below belongs to the item.
      writer.writeEmptyElement(QStringLiteral("enclosure"));
      writer.writeAttribute(QStringLiteral("url"), release.downloadUrl);
      writer.writeAttribute(QStringLiteral("type"), QStringLiteral("application/octet-stream"));
    }
    writer.writeEndElement();
  }
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndDocument();
  return xml;
}

} // namespace

void registerUpdateFeedRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  auto book = std::make_shared<DevReleaseBook>();

  routes.add("GET", QStringLiteral("/v1/app/appcast.xml"), [book](const HttpCall& call) {
    const QString platform = call.query.queryItemValue(QStringLiteral("platform"));
    if (platform.isEmpty())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("platform is required"));
    HttpReply reply;
    reply.contentType = "application/rss+xml; charset=utf-8";
    const auto it = book->find(platform);
    // A platform the book doesn't know gets a valid feed with a channel and no items, while a
    // missing platform is refused above.
    reply.body = appcastXml(it == book->end() ? std::vector<DevRelease>() : it->second);
    return reply;
  });

  // {"platform": "macos", "releases": [{"version", "short_version", "title", "link",
  // "download_url"}]}: the feed of that platform from now on.
  routes.add("POST", QStringLiteral("/_control/appcast"), [book](const HttpCall& call) {
    const QString platform = jsonText(call.json, "platform");
    // A body that is no object yields the end iterator too, so one comparison below covers both a
    // wrong body and a missing key.
    const auto releases = call.hasJsonObject() ? call.json.find("releases") : call.json.end();
    if (platform.isEmpty() || releases == call.json.end() || !releases->is_array())
      return HttpReply::fail(400, codes::kInvalidInput,
                             QStringLiteral("platform and a list of releases are required"));
    // The list is built aside: if the third of three entries is no object, the request fails and
    // the platform keeps its former releases. An empty list is accepted and empties the feed.
    std::vector<DevRelease> list;
    for (const Json& r : *releases) {
      if (!r.is_object())
        return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("a release is an object"));
      list.push_back({jsonText(r, "version"), jsonText(r, "short_version"), jsonText(r, "title"),
                      jsonText(r, "link"), jsonText(r, "download_url")});
    }
    (*book)[platform] = std::move(list);
    return HttpReply::ok();
  });
}

} // namespace yorb::devservice
