#pragma once

#include "core/async/Task.h"
#include "richtext/ExportBoundary.h"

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

// `prefix` + milliseconds + ".png": the file name of a block picture saved at that time.
QString blockImageFileName(const QString& prefix, qint64 msecsSinceEpoch);

// The background the full-screen preview shows a block picture on.
QColor blockPreviewBackground();

// The contrast ratio of two colours (1 to 21) by their relative luminance: whether a block's ink
// reads on a fill it keeps in both themes.
qreal colorContrast(const QColor& a, const QColor& b);

// What a block's download names and says: the file prefix and save texts of its picture, and
// the toast keys for a picture that cannot be drawn and for a preview that did not open.
struct BlockImageExportTexts {
  QString filePrefix;
  BlockImageSaveTexts save;
  QString previewFailedKey;
  QString downloadFailedKey;
};

// A block's download: the boundary `key` names, exported as PNG into the full-screen preview,
// from which it is saved with saveBlockImage. Ends when the preview closes; bound to `block`.
core::Task<void> previewBlockImage(QWidget* block, const ExportKey& key,
                                   BlockImageExportTexts texts);

} // namespace yorb::richtext
