#pragma once

// A QR code of a text, dark modules on white, scaled to whole device pixels per module and
// centred in the widget inside an optional white margin; nothing is drawn for a text that cannot
// be encoded.

#include "core/qr/QrCodeMatrix.h"

#include <QWidget>

#include <optional>

namespace yorb::core {

class QrCodeView : public QWidget {
  Q_OBJECT
public:
  explicit QrCodeView(int side, QWidget* parent = nullptr);
  QrCodeView(int side, int margin, QrErrorLevel level, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  bool hasCode() const { return matrix_.has_value(); }
  int margin() const { return margin_; }
  QSize sizeHint() const override { return {side_, side_}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int side_;
  int margin_ = 0;
  QrErrorLevel level_ = QrErrorLevel::medium;
  QString text_;
  std::optional<QrCodeMatrix> matrix_;
};

} // namespace yorb::core
