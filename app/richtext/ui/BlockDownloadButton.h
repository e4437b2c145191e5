#pragma once

#include <QColor>
#include <QString>

class QToolButton;
class QWidget;

namespace yorb::richtext {

// The download button in the header line of a table or formula block: a 14-pixel download icon
// in `ink` at 86 %, in a round 24 × 24 button without padding.
QToolButton* makeBlockDownloadButton(QColor ink, const QString& toolTip, QWidget* parent);

} // namespace yorb::richtext
