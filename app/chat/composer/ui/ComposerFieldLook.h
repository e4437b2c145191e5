#pragma once

// What both composers' text fields share: their look (the theme's text in `pixelSize`, on the
// input area's own fill; the application's field rules of fill, border and padding are not
// theirs) and the copying of the composer's text and selection to and from the field.

#include "core/views/DigitsOnlyInputFormatter.h"

#include <QtGlobal>

class QPlainTextEdit;

namespace yorb::chat {

void applyComposerFieldLook(QPlainTextEdit* field, qreal pixelSize);

// `value` with the field's text and selection.
core::TextEditingValue composerFieldValue(const QPlainTextEdit* field,
                                          core::TextEditingValue value);
// Shows `value` in the field: its text where it differs, then its selection, clamped to the text.
void showComposerFieldValue(QPlainTextEdit* field, const core::TextEditingValue& value);

} // namespace yorb::chat
