#pragma once

// Network images on screen: UserNetworkImage for avatars and pictures (cover, decoded at the
// displayed size, fallback while loading, on failure and without a URL) and
// AspectRatioNetworkImage, which learns the picture's aspect ratio and then takes its height
// from its width.

#include "core/images/NetworkImageLoader.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace yorb::core {

class UserNetworkImage : public QWidget {
  Q_OBJECT
public:
  // `fallback` (owned) shows while there is no image; width and height in logical pixels fix the
  // view's size when given. Images come from `loader`, by default the signed-in user's cache.
  UserNetworkImage(const QString& url, QWidget* fallback, std::optional<qreal> width = {},
                   std::optional<qreal> height = {}, NetworkImageLoader* loader = nullptr,
                   QWidget* parent = nullptr);

  void setUrl(const QString& url);
  QString url() const { return url_; }
  // The corner radius of the picture (half the size for a round avatar).
  void setCornerRadius(qreal radius);
  void setLoader(NetworkImageLoader* loader);

  // The in-memory decode size for the window's device pixel ratio.
  ImageDecodeSize decodeSize() const;
  bool isShowingFallback() const;
  const QImage& image() const { return image_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void reload();

  QString url_;
  QPointer<QWidget> fallback_;
  std::optional<qreal> width_;
  std::optional<qreal> height_;
  qreal radius_ = 0;
  QPointer<NetworkImageLoader> loader_;
  QImage image_;
  quint64 generation_ = 0;
};

class AspectRatioNetworkImage : public QWidget {
  Q_OBJECT
public:
  using ViewBuilder = std::function<QWidget*()>;
  // `loading` and `failed` build the views of those two states; `radius` rounds the picture's
  // corners (12 where messages show pictures).
  AspectRatioNetworkImage(const QUrl& source, ViewBuilder loading, ViewBuilder failed,
                          qreal radius = 12, NetworkImageLoader* loader = nullptr,
                          QWidget* parent = nullptr);

  void setSource(const QUrl& source);
  void setLoader(NetworkImageLoader* loader);
  std::optional<qreal> aspectRatio() const { return ratio_; }
  bool hasFailed() const { return failed_; }

  bool hasHeightForWidth() const override { return ratio_.has_value(); }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void listen();
  void onImage(const QImage& image);
  void onError();
  void showState();

  QUrl source_;
  QUrl listening_;
  ViewBuilder loadingBuilder_;
  ViewBuilder failedBuilder_;
  qreal radius_;
  QPointer<NetworkImageLoader> loader_;
  std::optional<qreal> ratio_;
  bool failed_ = false;
  QImage image_;
  QPointer<QWidget> stateView_;
  quint64 generation_ = 0;
};

} // namespace yorb::core
