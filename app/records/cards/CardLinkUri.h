#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::cards {

// An absolute link split by the generic URI syntax, with "//" and an authority required. Scheme
// and host are lower case (the host without user information and port); path and query are raw.
struct CardLinkUri {
  QString scheme;
  QString host;
  QString path;
  QString query; // without "?", fragment dropped

  static std::optional<CardLinkUri> split(QStringView text);

  // The path's segments, empty ones dropped, percent-decoded: exactly the one segment `name`.
  bool hasSingleSegment(QStringView name) const;
};

} // namespace yorb::cards
