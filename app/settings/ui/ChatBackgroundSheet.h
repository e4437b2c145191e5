#pragma once

// The chat background's pieces on the settings page: the palette, the swatch that shows a
// colour, the palette sheet and the picture upload.

#include "core/async/Task.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace yorb::core {
class ChatBackgroundService;
}

namespace yorb::settings {

// The twelve palette colours of the chat background, the default first.
const QList<quint32>& chatBackgroundPalette();
// "#" and the red, green and blue parts as six upper-case hexadecimal digits.
QString chatBackgroundColorLabel(quint32 argb);

// A small round swatch of a colour with a thin border; a selected one has a thick primary ring
// and a tick.
class ColorDot : public QWidget {
  Q_OBJECT
public:
  ColorDot(quint32 argb, int size, bool selected, QWidget* parent = nullptr);
  void setSelected(bool selected);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor color_;
  bool selected_;
};

// The palette sheet: its title and the twelve swatches, six to a line; a tap sets the colour and
// closes it. Completes when it has closed.
core::Task<void> openBackgroundColorSheet(const QWidget* page, core::ChatBackgroundService* bg);
// Picks and uploads a background picture, through the picker the start-up installed.
void uploadChatBackground(core::ChatBackgroundService* bg);

} // namespace yorb::settings
