#pragma once

#include <QColor>

class QLabel;

namespace yorb::core {

// Gives a label its text colour in its own style sheet, set again only when the colour changes.
// A colour put into the label's palette after it was polished is undone when the application's
// style sheet is applied again (a change of look puts back the palette of the last polish); the
// label's own style sheet outlives that.
void setLabelTextColour(QLabel* label, const QColor& colour);

} // namespace yorb::core
