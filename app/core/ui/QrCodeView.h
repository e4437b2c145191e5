#pragma once

// A QR code of a text, dark modules on white, scaled to whole device pixels per module and
// centred in the widget; nothing is drawn for a text that cannot be encoded.

#include "core/qr/QrCodeMatrix.h"

#include <QWidget>

#include <optional>

namespace yorb::core {

class QrCodeView : public QWidget {
  Q_OBJECT
public:
  explicit QrCodeView(int side, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  bool hasCode() const { return matrix_.has_value(); }
  QSize sizeHint() const override { return {side_, side_}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int side_;
  QString text_;
  std::optional<QrCodeMatrix> matrix_;
};

} // namespace yorb::core
