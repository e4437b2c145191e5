#pragma once

// A chat image full screen: the zoomable picture preview on black over the image read through the
// user's image cache, with the download button ("下载图片") and the given close action. While the
// image loads a white spinner turns; when it cannot be loaded a broken-image icon shows, with the
// image's label below it.

#include "core/images/NetworkImageSlot.h"
#include "media/ui/ImageZoomPreview.h"

#include <QUrl>

namespace yorb::core {
class NetworkImageLoader;
}

namespace yorb::richtext {

class ChatImageView : public chat::ImageZoomPreview {
  Q_OBJECT
public:
  enum class State { loading, loaded, failed };

  ChatImageView(QUrl url, QString alt, core::NetworkImageLoader* cache, std::function<void()> close,
                QWidget* parent = nullptr);

  const QUrl& url() const { return url_; }
  State state() const;
  // Writes the image's file into the downloads folder under chatImageFileName and tells the user
  // where it went, or that it failed. Whether it was written.
  core::Task<bool> save();
  // The image's file: from `cache` (downloaded into it when absent), else fetched past it.
  static core::Task<core::ImageBytesResult> loadBytes(QUrl url, core::NetworkImageLoader* cache);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void request();
  void settled();
  QWidget* failureFace() const;

  QUrl url_;
  QString alt_;
  core::NetworkImageLoader* cache_;
  core::NetworkImageSlot slot_;
  QSize requested_;
  bool failedShown_ = false;
};

} // namespace yorb::richtext
