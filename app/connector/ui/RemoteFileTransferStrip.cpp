/*
 * Lays out a line of text and an optional cancel button over a thin progress bar, then drives all
 * of them from one call. The constructor leaves the strip hidden, and showProgress both reveals it
 * and hides it again, so callers report a finished transfer through the same method as a running
 * one.
 */
#include "connector/ui/RemoteFileTransferStrip.h"

#include "connector/ui/RemoteFileBrowserParts.h"
#include "core/i18n/Translations.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::connector {

RemoteFileTransferStrip::RemoteFileTransferStrip(const QString& name, bool cancellable,
                                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(name);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(4, 2, 4, 4);
  box->setSpacing(4);
  auto* line = new QHBoxLayout;
  text_ = new core::ThemedLabel(
      QString(),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      this);
  text_->setWordWrap(true);
  // Wrapped text is held to two lines: with a line spacing of 16 the cap is 2 * 16 + 2 = 34
  // pixels.
  text_->setMaximumHeight(text_->fontMetrics().lineSpacing() * 2 + 2);
  line->addWidget(text_, 1);
  if (cancellable) {
    cancel_ = remoteTextButton(i18n::tr(u"common_cancel"), this);
    cancel_->setObjectName(name + QStringLiteral("Cancel"));
    line->addWidget(cancel_);
  }
  box->addLayout(line);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(4);
  box->addWidget(bar_);
  hide();
}

void RemoteFileTransferStrip::showProgress(bool moving, const QString& text, double fraction,
                                           bool cancelEnabled) {
  setVisible(moving);
  if (!moving) return;
  text_->setText(text);
  // A range of 0 to 0 makes Qt draw a busy bar. Otherwise the bar counts thousandths, so a
  // fraction of 0.375 sets 375 of 1000.
  bar_->setRange(0, fraction > 0 ? 1000 : 0);
  bar_->setValue(int(fraction * 1000));
  if (!cancel_) return;
  cancel_->setEnabled(cancelEnabled);
  const theme::Theme& t = core::themeOf(this);
  // The colours are written into the style sheet as fixed values, so they are read from the theme
  // again at each shown update.
  cancel_->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;"
                                        "min-height:0px;color:%1;}"
                                        "QPushButton:disabled{color:%2;}")
                             .arg(t.colors.primary.name(), t.palette.secondaryText.name()));
}

} // namespace yorb::connector
