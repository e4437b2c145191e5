#pragma once

// An image captcha of the service, 120 x 44, filling the box (what overflows is cropped). The
// previous image stays while a new text is decoded; a text that does not decode shows
// captcha_unavailable in the box instead.

#include <QImage>
#include <QWidget>

namespace yorb::auth {

class CaptchaImage : public QWidget {
  Q_OBJECT
public:
  explicit CaptchaImage(QWidget* parent = nullptr);

  void setImageText(const QString& text);
  bool hasImage() const { return !image_.isNull(); }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QImage image_;
};

} // namespace yorb::auth
