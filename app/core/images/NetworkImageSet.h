#pragma once

// The pictures of a painted view that draws several network images (a group mosaic, an avatar):
// each URL and decode size is requested once, on first use, and the view hears when a load ends.

#include "core/images/NetworkImageSlot.h"

#include <QPointer>

#include <map>
#include <memory>

namespace yorb::core {

class NetworkImageSet {
public:
  // `onChange` runs on `context` whenever one of the loads ends.
  NetworkImageSet(QObject* context, std::function<void()> onChange);

  // The loader the pictures come from; none: the signed-in user's cache.
  void setLoader(NetworkImageLoader* loader);

  // The picture of `url` at `size` when it is there; requests it on first use. A blank URL has
  // none and requests nothing.
  const QImage* image(const QString& url, ImageDecodeSize size);
  // True when every picture asked for so far is there (none loading, none failed).
  bool complete() const;
  // Forgets every picture and running load.
  void clear();

private:
  QObject* context_;
  std::function<void()> onChange_;
  QPointer<NetworkImageLoader> loader_;
  std::map<QString, std::unique_ptr<NetworkImageSlot>> slots_;
};

} // namespace yorb::core
