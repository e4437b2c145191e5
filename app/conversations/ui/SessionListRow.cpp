#include "conversations/ui/SessionListRow.h"

#include "core/theme/Theme.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace yorb::conversations {

namespace {

constexpr int kPadH = 16;
constexpr int kPadV = 12;
constexpr int kGap = 12;
constexpr int kLongPressMs = 500;

QFont styled(qreal size, int weight) {
  theme::TextStyle style;
  style.size = size;
  style.weight = weight;
  return theme::fontFor(style);
}

} // namespace

SessionListRow::SessionListRow(Content content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)),
      avatar_(new core::LetterAvatar(content_.avatar, this)), longPress_(new QTimer(this)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  avatar_->setFixedSize(int(content_.avatar.size), int(content_.avatar.size));
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    longPressed_ = true;
    Q_EMIT longPressed();
  });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SessionListRow::sizeHint() const {
  const int nameH = int(QFontMetricsF(styled(15, 600)).height());
  const int subH = content_.subtitle.isEmpty()
                       ? 0
                       : 2 + content_.subtitleLines * int(QFontMetricsF(styled(12, 400)).height());
  return {320, qMax(int(content_.avatar.size), nameH + subH) + 2 * kPadV};
}

void SessionListRow::resizeEvent(QResizeEvent*) {
  avatar_->move(core::Mirror(this).x(kPadH, avatar_->width()), (height() - avatar_->height()) / 2);
}

void SessionListRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  longPressed_ = false;
  longPress_->start();
}

void SessionListRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    Q_EMIT longPressed();
    return;
  }
  const bool wasLong = longPressed_ || !longPress_->isActive();
  longPress_->stop();
  if (wasLong || !rect().contains(event->position().toPoint())) return;
  if (avatar_->geometry().contains(event->position().toPoint()))
    Q_EMIT avatarTapped();
  else
    Q_EMIT tapped();
}

void SessionListRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = core::themeOf(this);
  if (underMouse()) p.fillRect(rect(), theme::withOpacity(t.colors.onSurface, 0.04));
  const QColor text = t.colors.onSurface;
  // Laid out from the leading edge; `m` mirrors it in a right-to-left interface.
  const core::Mirror m(this);
  const qreal left = kPadH + content_.avatar.size + kGap;
  qreal right = width() - kPadH;
  if (content_.chevron) {
    core::paintIcon(p, m.rect(QRectF(right - 20, 0, 20, height())), theme::AppIcon::chevronRight,
                    20, theme::withOpacity(text, 0.4));
    right -= 28;
  }
  const QFont nameFont = styled(15, 600), subFont = styled(12, 400);
  const QFontMetricsF nameFm(nameFont), subFm(subFont);
  const qreal subH = content_.subtitle.isEmpty() ? 0 : 2 + content_.subtitleLines * subFm.height();
  qreal y = (height() - nameFm.height() - subH) / 2;
  const qreal markW = content_.groupMark ? 13 + 6 : 0;
  const QString name =
      nameFm.elidedText(content_.name, Qt::ElideRight, qMax<qreal>(0, right - left - markW));
  p.setFont(nameFont);
  p.setPen(text);
  p.drawText(m.rect(QRectF(left, y, right - left, nameFm.height())),
             Qt::AlignLeft | Qt::AlignVCenter, name);
  if (content_.groupMark)
    core::paintIcon(
        p, m.rect(QRectF(left + nameFm.horizontalAdvance(name) + 6, y, 13, nameFm.height())),
        theme::AppIcon::group, 13, theme::withOpacity(text, 0.6));
  if (content_.subtitle.isEmpty()) return;
  y += nameFm.height() + 2;
  p.setFont(subFont);
  p.setPen(theme::withOpacity(text, 0.6));
  // Up to subtitleLines lines, the last one cut with an ellipsis.
  QTextLayout layout(content_.subtitle, subFont);
  layout.beginLayout();
  const qreal width = qMax<qreal>(0, right - left);
  for (int i = 0; i < content_.subtitleLines; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const QString piece = content_.subtitle.mid(line.textStart());
    const bool last = i == content_.subtitleLines - 1;
    const QString shown = last ? subFm.elidedText(piece.simplified(), Qt::ElideRight, width)
                               : content_.subtitle.mid(line.textStart(), line.textLength());
    p.drawText(m.rect(QRectF(left, y + i * subFm.height(), width, subFm.height())),
               Qt::AlignLeft | Qt::AlignVCenter, shown);
  }
  layout.endLayout();
}

} // namespace yorb::conversations
