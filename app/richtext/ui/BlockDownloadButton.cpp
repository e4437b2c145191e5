#include "richtext/ui/BlockDownloadButton.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/theme/AppIcons.h"
#include "core/ui/CustomToast.h"
#include "core/ui/ToastOverlay.h"
#include "richtext/OutputDirectory.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace yorb::richtext {

namespace {

constexpr int kButtonSize = 24;
constexpr int kIconSize = 14;
// The icon font's "file_download" glyph.
constexpr char16_t kDownloadGlyph = 0xE2C4;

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
  ink.setAlphaF(ink.alphaF() * 0.86f);
  button->setIcon(downloadIcon(ink));
  button->setIconSize(QSize(kIconSize, kIconSize));
  button->setStyleSheet(QStringLiteral("QToolButton{padding:0;border:none;border-radius:12px;}"
                                       "QToolButton:hover{background:rgba(127,127,127,40);}"));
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

} // namespace yorb::richtext
