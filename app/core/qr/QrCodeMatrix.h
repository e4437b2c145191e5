#pragma once

// A QR code as a square of modules, encoded with libqrencode: the smallest version that holds
// the text at the error-correction level asked for (M unless told), 8-bit mode, without the quiet
// zone (the view draws it).

#include <QByteArray>
#include <QString>

#include <optional>

namespace yorb::core {

enum class QrErrorLevel { low, medium };

class QrCodeMatrix {
public:
  // None for an empty text or one the format cannot hold (over about 2.3 KB at level M).
  static std::optional<QrCodeMatrix> encode(const QString& text,
                                            QrErrorLevel level = QrErrorLevel::medium);

  int size() const { return size_; } // modules per side
  bool isDark(int x, int y) const;

private:
  QrCodeMatrix(int size, QByteArray modules) : size_(size), modules_(std::move(modules)) {}
  int size_ = 0;
  QByteArray modules_; // one byte per module, row by row; 1: dark
};

} // namespace yorb::core
