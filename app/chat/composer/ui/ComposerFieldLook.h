#pragma once

// The look both composers' text fields share: the theme's text in `pixelSize`, on the input
// area's own fill (the application's field rules of fill, border and padding are not theirs).

#include <QtGlobal>

class QPlainTextEdit;

namespace yorb::chat {

void applyComposerFieldLook(QPlainTextEdit* field, qreal pixelSize);

} // namespace yorb::chat
