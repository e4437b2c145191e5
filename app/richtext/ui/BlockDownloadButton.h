#pragma once

#include "core/async/Task.h"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QString>

class QToolButton;
class QWidget;

namespace yorb::richtext {

// The download button in the header line of a table or formula block: a 14-pixel download icon
// in `ink` at 86 %, in a round 24 × 24 button without padding.
QToolButton* makeBlockDownloadButton(QColor ink, const QString& toolTip, QWidget* parent);

// What saving a block's exported picture says: the log line's subject and the two toast keys
// (the saved one takes "@path").
struct BlockImageSaveTexts {
  QString logSubject;
  QString failedKey;
  QString savedKey;
};

// Writes an exported block picture into the output folder under `fileName`. The failure toast
// shows only while the block is still shown; a block gone by then gets neither toast and false,
// though the file was written.
core::Task<bool> saveBlockImage(QPointer<QWidget> block, QByteArray bytes, QString fileName,
                                BlockImageSaveTexts texts);

} // namespace yorb::richtext
