#pragma once

#include "core/images/NetworkImageSlot.h"

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace yorb::richtext {

// A picture of a message text: loaded only from http and https addresses through the signed-in
// user's image cache, fitted inside its box with rounded corners, at most 280 px high as a block
// of its own and 120 px inside a line. A placeholder stands in while it loads and an error box
// when it fails; any other address shows its alternative text (or the address).
class ChatMarkdownImage : public QWidget {
  Q_OBJECT
public:
  static constexpr int kBlockMaxHeight = 280;
  static constexpr int kInlineMaxHeight = 120;
  static constexpr int kBlockBoxHeight = 150;
  static constexpr int kInlineBoxHeight = 96;
  static constexpr int kInlineBoxWidth = 120;
  static constexpr qreal kRadius = 8;

  ChatMarkdownImage(const QString& src, const QString& alt, bool isInline,
                    core::NetworkImageLoader* loader = nullptr, QWidget* parent = nullptr);

  bool isInline() const { return inline_; }
  int maxHeight() const { return inline_ ? kInlineMaxHeight : kBlockMaxHeight; }
  core::NetworkImageSlot::State state() const { return slot_.state(); }
  // Shown as text: no address it may load.
  bool showsText() const { return text_ != nullptr; }
  QString shownText() const;
  // Shows this picture as if it had loaded (previews and tests).
  void setImage(const QImage& image);
  // Opens the picture full screen in ChatImageView, with its save action; nothing for a text.
  void openPreview();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

private:
  const QImage& currentImage() const;
  QSizeF pictureSize(qreal width) const;
  void settled();
  void updatePolicy();

  QUrl url_;
  QString alt_;
  core::NetworkImageLoader* loader_ = nullptr;
  bool pressed_ = false;
  bool inline_ = false;
  QLabel* text_ = nullptr;
  core::NetworkImageSlot slot_;
  QImage preview_;
};

} // namespace yorb::richtext
