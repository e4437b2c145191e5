/*
 * Gives a composer's text field its theme look and carries text and selection between the field
 * and a TextEditingValue.
 */
#include "chat/composer/ui/ComposerFieldLook.h"

#include "core/ui/ThemeScope.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace yorb::chat {

void applyComposerFieldLook(QPlainTextEdit* field, qreal pixelSize) {
  const theme::Theme& t = core::themeOf(field);
  const QFont f = t.font(theme::TextStyle{}.withSize(pixelSize));
  field->setFont(f);
  field->document()->setDefaultFont(f);
  field->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0; "
                     "color: %1; }")
          .arg(t.colors.onSurface.name(QColor::HexArgb)));
  QPalette p = field->palette();
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, t.colors.onSurface);
  p.setColor(QPalette::PlaceholderText, theme::withOpacity(t.colors.onSurfaceVariant, 0.7));
  field->setPalette(p);
  field->viewport()->setAutoFillBackground(false);
}

core::TextEditingValue composerFieldValue(const QPlainTextEdit* field,
                                          core::TextEditingValue value) {
  // `value` comes in as a copy, so whatever else it holds is passed through. Anchor and position
  // keep the direction of the selection.
  const QTextCursor cursor = field->textCursor();
  value.text = field->toPlainText();
  value.selectionBase = cursor.anchor();
  value.selectionExtent = cursor.position();
  return value;
}

void showComposerFieldValue(QPlainTextEdit* field, const core::TextEditingValue& value) {
  // setPlainText() resets the cursor and the undo history, so it is skipped when the text is
  // already the same.
  if (field->toPlainText() != value.text) field->setPlainText(value.text);
  QTextCursor cursor = field->textCursor();
  const int length = int(value.text.size());
  // For "hello" an extent of 9 becomes 5 and one of -1 becomes 0; QTextCursor would refuse such
  // positions.
  const int base = std::clamp(value.selectionBase, 0, length);
  const int extent = std::clamp(value.selectionExtent, 0, length);
  if (cursor.anchor() != base || cursor.position() != extent) {
    // The anchor is set first and then the position is moved away from it, so a backward selection
    // from 5 to 2 stays backward.
    cursor.setPosition(base);
    cursor.setPosition(extent, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
  }
}

} // namespace yorb::chat
