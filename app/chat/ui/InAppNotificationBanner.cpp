/*
 * Shows a notification as a card with a title and a body of at most two lines each, and turns a
 * tap into onOpen_ and a drag into onDismiss_. setNotification hands the texts to two labels that
 * cut them to their width, while heightForWidth measures the uncut texts, so a layout can ask for
 * a height before the labels are resized. The card sits inside margins that hold its shadow;
 * painting and pointer handling both go by cardRect(). Press, move and release share pressAt_ and
 * swiping_, and a release without a recorded press does nothing.
 */
#include "chat/ui/InAppNotificationBanner.h"

#include "core/theme/Theme.h"
#include "core/ui/IconView.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/ThemeScope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::chat {

namespace {

constexpr int kShadowBlur = 12;
constexpr int kShadowOffset = 4;
constexpr int kPadH = 14;
constexpr int kPadV = 12;
constexpr int kIcon = 18;

// A label of at most two lines, the second cut with an ellipsis.
class TwoLineLabel : public QLabel {
public:
  explicit TwoLineLabel(QWidget* parent) : QLabel(parent) {
    // Plain text shows markup characters as they are. The ignored width policy below keeps a long
    // text from asking for a wider banner.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

  void setFullText(const QString& text) {
    // Kept uncut, because the label's own text may be shortened and a wider label has to be fitted
    // from the whole text again.
    full_ = text;
    refit();
  }
  const QString& fullText() const { return full_; }

  // The height of at most two lines at `width`.
  int linesHeight(int width) const {
    // Rounded up once for the whole block: two lines of 15.6 give 31.2 and so 32.
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * lineCount(width)));
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    refit();
  }
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) refit();
  }

private:
  int lineCount(int width) const {
    // Without a usable width a text counts as one line, and an empty text takes none.
    if (full_.isEmpty() || width <= 0) return full_.isEmpty() ? 0 : 1;
    QTextLayout layout(full_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (lines < 3) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      ++lines;
    }
    layout.endLayout();
    return qMin(lines, 2);
  }

  void refit() {
    // Nothing to fit: the banner is built empty at start, before it has anything to show.
    if (full_.isEmpty()) {
      setText(QString());
      return;
    }
    const int width = qMax(1, contentsRect().width());
    QTextLayout layout(full_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
      layout.endLayout();
      setText(full_);
      return;
    }
    first.setLineWidth(width);
    QTextLine second = layout.createLine();
    if (second.isValid()) second.setLineWidth(width);
    layout.endLayout();
    if (!second.isValid()) {
      setText(full_);
      return;
    }
    // The text is split where the second line begins. With "Meeting moved to Friday afternoon"
    // broken at position 17, the head is "Meeting moved to " and the rest is elided to one line.
    // simplified() folds line breaks in the rest, which could otherwise start a third line.
    const QString head = full_.left(second.textStart());
    const QString rest = full_.mid(second.textStart()).simplified();
    const QString tail = QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width);
    setText(head + tail);
  }

  QString full_;
};

// There is no check at run time: the cast holds because the constructor puts a TwoLineLabel in
// both title_ and body_.
TwoLineLabel* twoLines(QLabel* label) {
  return static_cast<TwoLineLabel*>(label);
}

// The forward chevron, mirrored when the text runs from right to left.
class ForwardChevron : public QWidget {
public:
  explicit ForwardChevron(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inAppNotificationChevron"));
    setFixedSize(kIcon, kIcon);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    core::paintIcon(p, QRectF(rect()), theme::AppIcon::chevronRight, kIcon,
                    theme::withOpacity(Qt::white, 0.7));
  }
};

} // namespace

InAppNotificationBanner::InAppNotificationBanner(std::function<void()> onOpen,
                                                 std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)), onDismiss_(std::move(onDismiss)) {
  setObjectName(QStringLiteral("inAppNotificationBanner"));
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const QMargins shadow = shadowMargins();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(shadow.left() + kPadH, shadow.top() + kPadV, shadow.right() + kPadH,
                          shadow.bottom() + kPadV);
  row->setSpacing(0);
  icon_ = new core::IconView(theme::AppIcon::chatBubbleOutline, kIcon, this);
  icon_->setObjectName(QStringLiteral("inAppNotificationIcon"));
  icon_->setColor(Qt::white);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new TwoLineLabel(this);
  title_->setObjectName(QStringLiteral("inAppNotificationTitle"));
  body_ = new TwoLineLabel(this);
  body_->setObjectName(QStringLiteral("inAppNotificationBody"));
  texts->addWidget(title_);
  texts->addWidget(body_);
  row->addLayout(texts, 1);
  row->addSpacing(8);
  chevron_ = new ForwardChevron(this);
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  // The labels take no pointer events: a press anywhere on the card is the banner's.
  for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(title_),
                     static_cast<QWidget*>(body_), static_cast<QWidget*>(chevron_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Styles both labels, so it has to come after they are made.
  restyle();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &InAppNotificationBanner::restyle);
}

void InAppNotificationBanner::restyle() {
  const theme::Theme& t = core::themeOf(this);
  core::applyTextStyle(title_, t.text.titleSmall.withSize(13).withWeight(600).withColor(Qt::white));
  core::applyTextStyle(body_, t.text.bodySmall.withSize(11).withWeight(400).withColor(
                                  theme::withOpacity(Qt::white, 0.7)));
}

void InAppNotificationBanner::setNotification(const cards::InAppNotification& notification) {
  twoLines(title_)->setFullText(notification.title);
  twoLines(body_)->setFullText(notification.body);
  // A hidden body also gives up the layout's gap of 2, matching heightForWidth(), which adds that
  // gap only for a body with text.
  body_->setVisible(!notification.body.isEmpty());
  updateGeometry();
}

int InAppNotificationBanner::heightForWidth(int width) const {
  const QMargins shadow = shadowMargins();
  // Mirrors the constructor's row: at width 400, 24 of shadow, 28 of padding, two icons of 18 and
  // gaps of 10 and 8 leave 294 for the texts. A change to those gaps has to be made in both
  // places.
  const int textWidth =
      qMax(1, width - shadow.left() - shadow.right() - 2 * kPadH - kIcon - 10 - 8 - kIcon);
  int texts = twoLines(title_)->linesHeight(textWidth);
  if (!twoLines(body_)->fullText().isEmpty()) texts += 2 + twoLines(body_)->linesHeight(textWidth);
  // A title 16 tall without a body gives 12 + 16 + 24 + 18 = 70, the icon being the taller.
  return shadow.top() + shadow.bottom() + 2 * kPadV + qMax(kIcon, texts);
}

QSize InAppNotificationBanner::sizeHint() const {
  return {400, heightForWidth(400)};
}

QMargins InAppNotificationBanner::shadowMargins() {
  // The shadow is shifted down by 4, so the bottom needs 16 where the other sides need 12.
  return QMargins(kShadowBlur, kShadowBlur, kShadowBlur, kShadowBlur + kShadowOffset);
}

QRect InAppNotificationBanner::cardRect() const {
  return rect().marginsRemoved(shadowMargins());
}

void InAppNotificationBanner::mousePressEvent(QMouseEvent* event) {
  // A press of another button during a drag resets the gesture too, so the left release that
  // follows neither opens nor dismisses.
  swiping_ = false;
  pressAt_.reset();
  if (event->button() == Qt::LeftButton && cardRect().contains(event->position().toPoint()))
    pressAt_ = event->position();
}

void InAppNotificationBanner::mouseMoveEvent(QMouseEvent* event) {
  // manhattanLength() adds both axes, so 6 across and 8 down count as 14, whatever the direction.
  // Once set, swiping_ stays set even if the pointer comes back, and the release dismisses.
  if (pressAt_ && (event->position() - *pressAt_).manhattanLength() > kSwipeDistance)
    swiping_ = true;
}

void InAppNotificationBanner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressAt_) return;
  // The gesture is cleared before a callback runs, so code called from here finds none in
  // progress.
  pressAt_.reset();
  if (swiping_) {
    swiping_ = false;
    if (onDismiss_) onDismiss_();
    return;
  }
  if (cardRect().contains(event->position().toPoint()) && onOpen_) onOpen_();
}

void InAppNotificationBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = cardRect();
  core::paintSoftShadow(p, card, kRadius, QColor(0, 0, 0, int(0.2 * 255)), kShadowOffset,
                        kShadowBlur);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kCardBlue));
  p.drawRoundedRect(card, kRadius, kRadius);
}

} // namespace yorb::chat
