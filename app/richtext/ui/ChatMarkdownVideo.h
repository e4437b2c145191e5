#pragma once

#include "core/images/NetworkImageSlot.h"

#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace yorb::richtext {

// A video of a message text: a 16:9 poster (the poster image when one loads, else a dark box)
// with a play button, rounded at 8; a click opens the video page full screen. An empty address
// takes no room; one that is not http or https shows as its text.
class ChatMarkdownVideo : public QWidget {
  Q_OBJECT
public:
  static constexpr qreal kRadius = 8;

  ChatMarkdownVideo(const QString& src, std::optional<double> width, const QString& poster,
                    QWidget* parent = nullptr);

  // How a click opens the video page; set at startup by whoever has the player.
  using PageOpener = std::function<void(QWidget* from, const QUrl& url)>;
  static void setPageOpener(PageOpener opener);

  const QUrl& url() const { return url_; }
  bool showsText() const { return text_ != nullptr; }
  QString shownText() const;
  QSizeF posterSize() const { return size_; }
  core::NetworkImageSlot::State posterState() const { return slot_.state(); }
  // Opens the video page as a click does; false when there is nothing to open.
  bool openPage();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QUrl url_;
  QSizeF size_;
  QLabel* text_ = nullptr;
  core::NetworkImageSlot slot_;
  bool pressed_ = false;
};

} // namespace yorb::richtext
