/*
 * Builds the download button of a rich text block and carries a block's picture from export to the
 * output folder. previewBlockImage() exports the boundary as PNG, opens the full-screen preview
 * and hands it a save action, which calls saveBlockImage(). The save can run after the block's
 * widget is gone, so it holds the block through a QPointer and checks it before showing a toast.
 * The colour and file name helpers keep no state.
 */
#include "richtext/ui/BlockDownloadButton.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/theme/AppIcons.h"
#include "core/ui/CustomToast.h"
#include "core/ui/ToastOverlay.h"
#include "richtext/OutputDirectory.h"
#include "richtext/ui/ExportBoundaryPng.h"
#include "richtext/ui/FullScreenPreviewDialog.h"

#include <QDateTime>

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace yorb::richtext {

namespace {

constexpr int kButtonSize = 24;
constexpr int kIconSize = 14;
// The icon font's "file_download" glyph.
constexpr char16_t kDownloadGlyph = 0xE2C4;

// The pixmap has 28 × 28 pixels at a device pixel ratio of 2, so the painter still works in 14 ×
// 14 units and the glyph stays sharp on dense screens.
QIcon downloadIcon(const QColor& color) {
  QPixmap pm(kIconSize * 2, kIconSize * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(theme::iconFont(kIconSize));
  p.setPen(color);
  p.drawText(QRectF(0, 0, kIconSize, kIconSize), Qt::AlignCenter, QString(QChar(kDownloadGlyph)));
  return QIcon(pm);
}

} // namespace

QToolButton* makeBlockDownloadButton(QColor ink, const QString& toolTip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setFixedSize(kButtonSize, kButtonSize);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setToolTip(toolTip);
  // Scales the ink's own alpha instead of replacing it: an ink at 0.5 ends at 0.43.
  ink.setAlphaF(ink.alphaF() * 0.86f);
  button->setIcon(downloadIcon(ink));
  button->setIconSize(QSize(kIconSize, kIconSize));
  // Its look comes from the application's style sheet: one of its own would cost each block a
  // new style and a polish.
  button->setProperty("blockDownload", true);
  return button;
}

core::Task<bool> saveBlockImage(QPointer<QWidget> block, QByteArray bytes, QString fileName,
                                BlockImageSaveTexts texts) {
  const core::Outcome<SavedFileResult> saved = writeToOutputDirectory(bytes, fileName);
  if (!saved.ok()) {
    core::writeLog(QStringLiteral("Failed to save ") + texts.logSubject + QStringLiteral(": ") +
                   saved.error().message);
    if (block) core::showToast(i18n::tr(texts.failedKey), true);
    co_return false;
  }
  if (!block) co_return false;
  core::showToast(i18n::tr(texts.savedKey, {{QStringLiteral("path"), saved.value().path}}), false);
  co_return true;
}

QString blockImageFileName(const QString& prefix, qint64 msecsSinceEpoch) {
  return prefix + QString::number(msecsSinceEpoch) + QStringLiteral(".png");
}

QColor blockPreviewBackground() {
  return QColor(0xFF, 0xFC, 0xF5);
}

// The lighter colour always goes on top, so the order of the arguments does not matter. Black and
// white give (1 + 0.05) / (0 + 0.05) = 21, two equal colours give 1. Alpha is not considered.
qreal colorContrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](qreal v) {
      // Undoes the sRGB curve, since the weights below hold for linear light only.
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const qreal x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

core::Task<void> previewBlockImage(QWidget* block, const ExportKey& key,
                                   BlockImageExportTexts texts) {
  co_await core::bindTo(block);
  const QPointer<QWidget> self(block);
  const BlockImageSaveTexts saveTexts = texts.save;
  const QString prefix = texts.filePrefix;
  // Captures copies, so the action does not depend on this coroutine's frame. The time is read
  // when the action runs, not when the preview opens: saving twice from one preview gives two
  // names unless both fall in the same millisecond.
  const PreviewSaveAction save = [self, saveTexts, prefix](QByteArray bytes) {
    return saveBlockImage(self, std::move(bytes),
                          blockImageFileName(prefix, QDateTime::currentMSecsSinceEpoch()),
                          saveTexts);
  };
  const core::Task<bool> preview =
      showFullScreenPreviewDialog(block, blockPreviewBackground(), exportBoundaryToPng(block, key),
                                  i18n::tr(texts.previewFailedKey), save);
  const bool opened = co_await preview;
  if (!opened) core::showToast(i18n::tr(texts.downloadFailedKey), true);
}

} // namespace yorb::richtext
