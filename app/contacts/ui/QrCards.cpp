/*
 * Builds a page whose stack shows a progress ring, a failure with a retry button, or the card with
 * the QR code. QrCardState holds the loading, downloading and code values; a notifier on each of
 * them calls refresh, which sets the widgets from the state again. Clicks go only to the state, so
 * the view changes through those notifiers. The constructor subscribes and refreshes before it
 * starts the load. captureImage turns the white box into PNG bytes and serves as the state's
 * capture function unless the caller brings one.
 */
#include "contacts/ui/QrCards.h"

#include "contacts/ui/ContactLabels.h"
#include "contacts/ui/ContactWidgets.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/LabelTextColour.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/QrCodeView.h"
#include "core/ui/ThemeScope.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace yorb::contacts {

using theme::AppIcon;
using theme::Theme;

namespace {

constexpr int kCardWidth = 400;
constexpr int kButtonIcon = 18;

// The white rounded box the code sits in, whatever the theme: scanners want dark on light.
class QrBox : public QWidget {
public:
  // The corners outside the rounded shape stay unpainted, which also leaves them transparent in
  // the captured PNG.
  QrBox() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(shape, Qt::white);
  }
};

// A button with an icon and a label; while busy a small ring stands in for the icon.
QPushButton* iconButton(const QString& name, AppIcon icon, const QString& label, bool filled,
                        QWidget** busy) {
  auto* button = new QPushButton(label);
  button->setObjectName(name);
  button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("text"));
  button->setMinimumHeight(44);
  button->setCursor(Qt::PointingHandCursor);
  // One ink serves both the icon and the ring, so swapping them while busy does not change the
  // colour.
  const Theme& t = core::themeOf(button);
  const QColor ink = filled ? t.colors.onPrimary : t.palette.accent;
  button->setIcon(core::glyphIcon(icon, kButtonIcon, ink));
  button->setIconSize(QSize(kButtonIcon, kButtonIcon));
  // refresh replaces the icon with a blank one while busy and reads the real one back from this
  // property.
  button->setProperty("glyphIcon", QVariant::fromValue(button->icon()));
  // The copy button passes null here and gets no ring; the download button receives its ring
  // through this pointer.
  if (busy) {
    auto* spinner = new core::CircularProgressIndicator(kButtonIcon - 2, 2, button);
    spinner->setColor(ink);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner->hide();
    *busy = spinner;
  }
  return button;
}

// Where the button draws its icon: left of the centred label.
QPoint iconSpot(const QPushButton* button) {
  // Repeats the button's centring by hand: icon, a gap of 4 and the text count as one block. For a
  // button of 200 by 44 with a text 82 wide, the block is 104 and the icon starts at (48, 13).
  const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
  const int content = kButtonIcon + 4 + textWidth;
  return {(button->width() - content) / 2, (button->height() - kButtonIcon) / 2};
}

} // namespace

QrCardPage::QrCardPage(QrCardState::Kind kind, QrCardState::Environment environment,
                       QString sessionId, QString groupName, QWidget* parent)
    : QWidget(parent) {
  const bool group = kind == QrCardState::Kind::group;
  setObjectName(group ? QStringLiteral("groupQrCard") : QStringLiteral("myQrCard"));
  // The capture function is stored away from the page, so it holds a QPointer: once the page is
  // gone it returns no image and does not touch a dead object.
  QPointer<QrCardPage> self = this;
  if (!environment.capture)
    environment.capture = [self]() -> std::optional<QByteArray> {
      if (!self) return std::nullopt;
      return self->captureImage();
    };
  // The default capture has to be in place before this line, because the environment is moved into
  // the state here. The same goes for groupName, which is read back from the state below.
  state_ = new QrCardState(kind, std::move(environment), std::move(sessionId), std::move(groupName),
                           this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new core::PageAppBar(
      group ? i18n::tr(u"chat_group_qr_title") : i18n::tr(u"conversations_my_qr_title"), true);
  layout->addWidget(bar_);
  stack_ = new QStackedWidget;
  layout->addWidget(stack_, 1);

  progress_ = new QWidget;
  progress_->setObjectName(QStringLiteral("qrCardProgress"));
  {
    auto* centre = new QVBoxLayout(progress_);
    centre->addStretch(1);
    centre->addWidget(new core::CircularProgressIndicator(32, 3), 0, Qt::AlignHCenter);
    centre->addStretch(1);
  }
  // The order of the three addWidget calls on the stack matters: this page gets index 0, the
  // failure 1 and the card 2, and refresh selects the card by that number.
  stack_->addWidget(progress_);

  failed_ = new QWidget;
  failed_->setObjectName(QStringLiteral("qrCardFailure"));
  {
    auto* centre = new QVBoxLayout(failed_);
    centre->setSpacing(14);
    centre->addStretch(1);
    auto* text = contactLabel(group ? i18n::tr(u"chat_group_qr_load_failed")
                                    : i18n::tr(u"conversations_my_qr_load_failed"),
                              15, 400, 0.75);
    text->setObjectName(QStringLiteral("qrCardFailureText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    centre->addWidget(text);
    retry_ = new QPushButton(i18n::tr(u"common_retry"));
    retry_->setObjectName(QStringLiteral("qrCardRetry"));
    retry_->setProperty("variant", QStringLiteral("filled"));
    retry_->setMinimumSize(140, 40);
    retry_->setCursor(Qt::PointingHandCursor);
    connect(retry_, &QPushButton::clicked, this, [this] { state_->retry(); });
    centre->addWidget(retry_, 0, Qt::AlignHCenter);
    centre->addStretch(2);
  }
  stack_->addWidget(failed_);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("qrCardScroll"));
  // The inner widget follows the viewport's width, which lets the fixed card stay centred. With
  // the side margins the card needs 432 pixels; in a narrower view the area scrolls sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget;
  auto* around = new QVBoxLayout(outer);
  around->setContentsMargins(16, 28, 16, 24);
  auto* card = new SurfaceCard;
  card->setObjectName(QStringLiteral("qrCardContent"));
  card->setFixedWidth(kCardWidth);
  around->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);
  around->addStretch(1);
  content_ = card;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  if (group) {
    // A name that is empty after trimming adds no title, so no blank row appears above the hint.
    const QString name = text::trimmed(state_->groupName());
    if (!name.isEmpty()) {
      auto* title = contactLabel(name, 17, 600);
      title->setObjectName(QStringLiteral("qrCardGroupName"));
      title->setAlignment(Qt::AlignCenter);
      title->setWordWrap(true);
      column->addWidget(title);
    }
  }
  auto* hint =
      contactLabel(group ? i18n::tr(u"chat_group_qr_hint") : i18n::tr(u"conversations_my_qr_hint"),
                   13, 400, 0.6);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  column->addWidget(hint);
  column->addSpacing(6);
  box_ = new QrBox;
  box_->setObjectName(QStringLiteral("qrCardBox"));
  auto* boxLayout = new QVBoxLayout(box_);
  boxLayout->setContentsMargins(kQrCardBoxPadding, kQrCardBoxPadding, kQrCardBoxPadding,
                                kQrCardBoxPadding);
  qr_ = new core::QrCodeView(kQrCardCodeSide, kQrCardCodeMargin, core::QrErrorLevel::low);
  qr_->setObjectName(QStringLiteral("qrCardCode"));
  boxLayout->addWidget(qr_);
  // The code's side plus the padding on both edges. captureImage derives its pixel size from this
  // box, so a change here also changes the saved picture.
  box_->setFixedSize(kQrCardCodeSide + 2 * kQrCardBoxPadding,
                     kQrCardCodeSide + 2 * kQrCardBoxPadding);
  column->addWidget(box_, 0, Qt::AlignHCenter);
  if (group) {
    // Created for a group only. On the personal card code_ stays null, which is why refresh and
    // codeText test it first.
    code_ = core::plainLabel();
    code_->setObjectName(QStringLiteral("qrCardCodeValue"));
    code_->setAlignment(Qt::AlignCenter);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = code_->font();
    f.setPixelSize(13);
    code_->setFont(f);
    column->addWidget(code_);
  }
  column->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  if (group) {
    copy_ = iconButton(QStringLiteral("qrCardCopy"), AppIcon::copy,
                       i18n::tr(u"chat_group_qr_copy_link"), false, nullptr);
    connect(copy_, &QPushButton::clicked, this, [this] { state_->copyLink(); });
    // Equal stretch shares the row between the two buttons; on the personal card the download
    // button has it to itself.
    buttons->addWidget(copy_, 1);
  }
  download_ = iconButton(QStringLiteral("qrCardDownload"), AppIcon::download,
                         group ? i18n::tr(u"chat_group_qr_download")
                               : i18n::tr(u"conversations_my_qr_download"),
                         true, &downloadBusy_);
  connect(download_, &QPushButton::clicked, this, [this] { state_->downloadImage(); });
  buttons->addWidget(download_, 1);
  column->addLayout(buttons);
  scroll->setWidget(outer);
  stack_->addWidget(scroll);

  // The notifiers are stored because a QPropertyNotifier unsubscribes when it is destroyed. They
  // are registered before loadQrCode so that a change made during that very call already reaches
  // refresh.
  const auto onChange = [this] { refresh(); };
  notifiers_.push_back(state_->loading.addNotifier(onChange));
  notifiers_.push_back(state_->downloading.addNotifier(onChange));
  notifiers_.push_back(state_->code.addNotifier(onChange));
  refresh();
  state_->loadQrCode();
}

// The members go first, and with them the notifiers; the QWidget base deletes the child objects
// after that. A state change during teardown therefore cannot call refresh on a half-destroyed
// page.
QrCardPage::~QrCardPage() = default;

QString QrCardPage::codeText() const {
  // isHidden tells only whether the label itself was hidden, so the text is also returned while
  // the page is not on screen yet; isVisible would be false then.
  return code_ && !code_->isHidden() ? code_->text() : QString();
}

// Loading is tested first, so a missing share link counts as a failure only when no load is
// running.
void QrCardPage::refresh() {
  if (state_->loading.value())
    stack_->setCurrentWidget(progress_);
  else if (!state_->hasShareUrl())
    stack_->setCurrentWidget(failed_);
  else
    stack_->setCurrentIndex(2);
  qr_->setText(state_->shareUrl());
  if (code_) {
    // A code that is absent or blank after trimming hides the line, label text included.
    const std::optional<QrCardCode>& loaded = state_->code.value();
    const QString value = loaded ? text::trimmed(loaded->code) : QString();
    code_->setText(value.isEmpty()
                       ? QString()
                       : i18n::tr(u"chat_group_qr_code_value", {{QStringLiteral("code"), value}}));
    code_->setVisible(!value.isEmpty());
    core::setLabelTextColour(code_, fadedColor(core::themeOf(this).palette.text, 0.7));
  }
  const bool busy = state_->downloading.value();
  download_->setEnabled(!busy);
  if (downloadBusy_) {
    if (busy) {
      // An empty icon of the same size keeps the label where it was, leaving a free spot for the
      // ring. With no icon at all the text would move to the centre.
      QPixmap blank(kButtonIcon, kButtonIcon);
      blank.fill(Qt::transparent);
      download_->setIcon(QIcon(blank));
      // The ring is two pixels smaller than the icon, so one pixel right and down centres it: an
      // icon spot of (48, 13) puts the ring at (49, 14).
      downloadBusy_->move(iconSpot(download_) + QPoint(1, 1));
    } else {
      download_->setIcon(download_->property("glyphIcon").value<QIcon>());
    }
    downloadBusy_->setVisible(busy);
  }
}

std::optional<QByteArray> QrCardPage::captureImage(std::optional<qreal> ratio) const {
  if (!box_ || box_->size().isEmpty()) return std::nullopt;
  qreal screenRatio = 1.0;
  // A ratio from the caller wins, then that of the native window. A widget that has no native
  // window yet falls back to its own ratio.
  if (ratio)
    screenRatio = *ratio;
  else if (const QWindow* window = box_->window() ? box_->window()->windowHandle() : nullptr)
    screenRatio = window->devicePixelRatio();
  else
    screenRatio = box_->devicePixelRatioF();
  const qreal scale = qrCaptureRatio(screenRatio);
  // Pixels are the box size times the scale: a side of 200 at scale 2 gives 400. The image is null
  // if it cannot be allocated.
  QImage image(box_->size() * scale, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  // Has to come before render: it lets the painter work in the box's logical units, so the drawing
  // fills the larger pixel area and not just its top left part.
  image.setDevicePixelRatio(scale);
  // A new QImage holds undefined pixels, and the box does not paint its corners.
  image.fill(Qt::transparent);
  // Without the DrawWindowBackground flag the widget's background is not drawn into the
  // transparent corners; DrawChildren is needed for the code itself.
  box_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return bytes;
}

GroupQrCard::GroupQrCard(QString sessionId, QString groupName, QrCardState::Environment environment,
                         QWidget* parent)
    : QrCardPage(QrCardState::Kind::group, std::move(environment), std::move(sessionId),
                 std::move(groupName), parent) {}

// The personal kind makes the base constructor leave out the title, the code line and the copy
// button.
MyQrCard::MyQrCard(QrCardState::Environment environment, QWidget* parent)
    : QrCardPage(QrCardState::Kind::personal, std::move(environment), QString(), QString(),
                 parent) {}

} // namespace yorb::contacts
