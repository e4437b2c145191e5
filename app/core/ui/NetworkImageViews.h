#pragma once

// Network images on screen: UserNetworkImage (also known as NetworkImageWithFallback) for avatars
// and pictures (decoded at the displayed size, a fallback while loading, on failure and without a
// URL) and AspectRatioNetworkImage, which learns the picture's aspect ratio and then shows it at
// that ratio over a checkerboard.

#include "core/images/NetworkImageSlot.h"
#include "core/views/ImagePainting.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace yorb::core {

class CheckerboardBackdrop;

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
  // Cover (the default) crops the picture to the view; contain fits it inside.
  void setFit(ImageFit fit);
  void setFilterQuality(ImageFilterQuality quality);
  // The corner radius of the picture (half the size for a round avatar).
  void setCornerRadius(qreal radius);
  void setLoader(NetworkImageLoader* loader);

  // The in-memory decode size for the window's device pixel ratio.
  ImageDecodeSize decodeSize() const;
  bool isShowingFallback() const;
  const QImage& image() const { return slot_.image(); }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void reload();
  void showImageOrFallback();

  QString url_;
  QPointer<QWidget> fallback_;
  std::optional<qreal> width_;
  std::optional<qreal> height_;
  ImageFit fit_ = ImageFit::cover;
  ImageFilterQuality quality_ = ImageFilterQuality::low;
  qreal radius_ = 0;
  QPointer<NetworkImageLoader> loader_;
  NetworkImageSlot slot_;
};

// The network image with a fallback view that lists, tiles and headers show.
using NetworkImageWithFallback = UserNetworkImage;

class AspectRatioNetworkImage : public QWidget {
  Q_OBJECT
public:
  using ViewBuilder = std::function<QWidget*()>;
  // `loading` and `failed` build the views of those two states (without a loading builder the
  // view is empty and has no size until the ratio is known); `backdropCell` is the cell of the
  // checkerboard that shows through transparent pictures.
  AspectRatioNetworkImage(const QUrl& source, ViewBuilder loading, ViewBuilder failed,
                          qreal backdropCell = 12.0, NetworkImageLoader* loader = nullptr,
                          QWidget* parent = nullptr);

  void setSource(const QUrl& source);
  void setLoader(NetworkImageLoader* loader);
  std::optional<qreal> aspectRatio() const { return ratio_; }
  bool hasFailed() const { return failed_; }
  // The view the error or loading builder made for the state shown now, if any.
  QWidget* stateView() const { return stateView_; }
  // The box the picture fills: the largest of its ratio in the view, centred; empty without one.
  QRect pictureBox() const;

  bool hasHeightForWidth() const override { return ratio_.has_value() && !failed_; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  class PictureLayer;

  void listen();
  void onImage(const QImage& image);
  void onError();
  void showState();
  void placeChildren();

  QUrl source_;
  QUrl listening_;
  ViewBuilder loadingBuilder_;
  ViewBuilder failedBuilder_;
  QPointer<NetworkImageLoader> loader_;
  std::optional<qreal> ratio_;
  bool failed_ = false;
  QImage image_;
  QPointer<QWidget> stateView_;
  CheckerboardBackdrop* backdrop_;
  PictureLayer* picture_;
  quint64 generation_ = 0;
};

} // namespace yorb::core
