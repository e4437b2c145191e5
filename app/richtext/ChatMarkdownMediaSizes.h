#pragma once

#include <QSizeF>

#include <optional>

namespace yorb::richtext {

// A video block of a message text: `width` (280 when absent) clamped to 120..640, 16:9.
constexpr double kVideoDefaultWidth = 280;
constexpr double kVideoMinWidth = 120;
constexpr double kVideoMaxWidth = 640;
QSizeF chatMarkdownVideoSize(std::optional<double> width);

} // namespace yorb::richtext
