/*
 * Three small widgets around message content. The video overlay lays a mouse-transparent layer of
 * marks over a child widget and sizes both by hand. The plain-text view puts a styled text view
 * into a selection wrapper and exposes both. The status pill centres a painted box with pending
 * dots and a label, and caps its width by the window.
 */
#include "chat/ui/MessageContentViews.h"

#include "agentrun/ui/StreamingPendingIndicator.h"
#include "chat/ui/MessageTextView.h"
#include "chat/ui/SelectableMessageText.h"
#include "core/theme/AppIcons.h"
#include "core/ui/IconView.h"
#include "core/ui/SoftShadow.h"
#include "richtext/ChatMarkdownStyleSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace yorb::chat {

// The play button and the video mark, above the child and transparent for the mouse.
class VideoPlayOverlay::Marks : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is 56 across and centred: in an area of 200 by 120 it starts at 72, 32.
    const QRectF circle(width() / 2.0 - 28, height() / 2.0 - 28, 56, 56);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(0.55 * 255)));
    p.drawEllipse(circle);
    core::paintIcon(p, circle, theme::AppIcon::playArrow, 34, Qt::white);
    QColor mark = Qt::white;
    mark.setAlphaF(0.7);
    core::paintIcon(p, QRectF(width() - 8 - 18, 8, 18, 18), theme::AppIcon::videocam, 18, mark);
  }
};

VideoPlayOverlay::VideoPlayOverlay(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), marks_(new Marks(this)) {
  child_->setParent(this);
  marks_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The marks were created before the child was moved in, which put the child on top of them.
  // Raising them restores the order, so this must follow setParent.
  marks_->raise();
}

// There is no layout here, so both layers get their geometry only from this handler.
void VideoPlayOverlay::resizeEvent(QResizeEvent*) {
  child_->setGeometry(rect());
  marks_->setGeometry(rect());
}

MarkdownPlainTextView::MarkdownPlainTextView(const QString& text,
                                             const richtext::ChatMarkdownStyleSheet& sheet,
                                             bool selectionEnabled,
                                             std::function<void()> onSelectionCleared,
                                             QWidget* parent)
    : QWidget(parent), text_(new MessageTextView(text)) {
  // The paragraph style wins where it is set; otherwise the sheet's text colour and a line height
  // of 1.42 are used.
  text_->setTextStyle(sheet.body.font(), sheet.body.color.value_or(sheet.textColor),
                      sheet.body.lineHeight.value_or(1.42));
  selection_ = new SelectableMessageText(text_, selectionEnabled, std::move(onSelectionCleared));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(selection_);
}

// The rounded white pill with its faint shadow.
class ActivityStatusPill::Pill : public QWidget {
public:
  explicit Pill(const QString& text) {
    auto* row = new QHBoxLayout(this);
    // Room around the box for its shadow.
    row->setContentsMargins(14, 7, 14, 9);
    row->setSpacing(10);
    row->addWidget(new agentrun::StreamingPendingIndicator(QColor(0x4C, 0xAF, 0x50), 6, 4), 0,
                   Qt::AlignVCenter);
    label = new QLabel(text);
    label->setWordWrap(true);
    // Markup in the status text is shown as typed, not interpreted.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    label->setFont(f);
    QPalette pal = label->palette();
    QColor c(0x2A, 0x22, 0x14);
    c.setAlphaF(0.76);
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
    row->addWidget(label, 1);
  }
  QLabel* label;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The painted box is smaller than the widget, which leaves space for the shadow. Against the
    // row's margins of 14, 7, 14 and 9 the content keeps 12 pixels at the sides and 6 above and
    // below.
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -3);
    core::paintSoftShadow(p, box, 12, QColor(0, 0, 0, int(0.05 * 255)), 1, 2);
    p.setPen(QPen(QColor(0, 0, 0, 0x1F), 0.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 12, 12);
  }
};

ActivityStatusPill::ActivityStatusPill(const QString& text, QWidget* parent)
    : QWidget(parent), pill_(new Pill(text)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  layout->addWidget(pill_);
  layout->addStretch(1);
}

void ActivityStatusPill::setText(const QString& text) {
  pill_->label->setText(text);
}

QString ActivityStatusPill::text() const {
  return pill_->label->text();
}

void ActivityStatusPill::resizeEvent(QResizeEvent*) {
  const QWidget* top = window();
  // In a window 500 wide the pill stops at 400, and a longer text wraps in its label.
  pill_->setMaximumWidth(int((top ? top->width() : width()) * 0.8));
}

} // namespace yorb::chat
