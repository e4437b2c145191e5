/*
 * Draws a card with a QR sign-in code and mirrors a controller's values into its widgets. The
 * constructor builds the column once, then hooks change notifiers for the five watched values to
 * follow(), which rereads them together, so the order in which they change doesn't matter. A
 * stacked layout holds the three faces of the square, and its page index is the shared state that
 * follow() sets and squareContent() reads back. Input goes the other way through the refresh
 * button, which calls the controller. Colours come from the theme, and the error label and the
 * card are redone when it changes.
 */
#include "auth/ui/QrLoginPanel.h"

#include "auth/QrLoginController.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/QrCodeView.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>

namespace yorb::auth {

namespace {

using theme::Theme;

constexpr int kPadding = 20;
constexpr qreal kSquareRadius = 12;
constexpr int kPlaceholderSide = 96;

// The white square the code lies on, whatever the theme.
class QrSquare : public QWidget {
public:
  // The fixed size keeps the panel from jumping when the content changes from ring to code to
  // placeholder.
  explicit QrSquare(QWidget* parent) : QWidget(parent) {
    setFixedSize(kQrSquareSide, kQrSquareSide);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = core::themeOf(this);
    painter.setPen(QPen(t.palette.divider, 1));
    painter.setBrush(Qt::white);
    // A 1 px pen is centred on its path, so the half-pixel inset puts the whole stroke inside the
    // widget and on full pixels. Without it the outer half of the border would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSquareRadius,
                            kSquareRadius);
  }
};

// Where no code is shown: the outline of a code (three finder squares and a few modules) in a
// quiet grey.
class QrPlaceholder : public QWidget {
public:
  explicit QrPlaceholder(QWidget* parent) : QWidget(parent) {
    setFixedSize(kPlaceholderSide, kPlaceholderSide);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xBD, 0xBD, 0xBD);
    // The drawing uses a grid of 12 by 12 modules, so one unit is 96 / 12 = 8 px and the picture
    // scales with kPlaceholderSide.
    const qreal unit = kPlaceholderSide / 12.0;
    const auto finder = [&](qreal x, qreal y) {
      painter.setPen(QPen(ink, unit * 0.9));
      painter.setBrush(Qt::NoBrush);
      // The ring is a thick stroke, so its path is inset by half the pen width. With unit 8 the
      // pen is 7.2 px and the path runs from 3.6 to 36.4, which makes the painted ring cover
      // exactly 0 to 40, or five modules.
      painter.drawRoundedRect(QRectF(x + unit * 0.45, y + unit * 0.45, unit * 4.1, unit * 4.1),
                              unit * 0.8, unit * 0.8);
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      // The core is 1.5 modules wide and starts at 1.75, so its middle is at 2.5, the middle of
      // the five-module ring.
      painter.drawRoundedRect(QRectF(x + unit * 1.75, y + unit * 1.75, unit * 1.5, unit * 1.5),
                              unit * 0.3, unit * 0.3);
    };
    finder(0, 0);
    // Offset 7 plus the five modules of a finder ends at 12, flush with the far edge.
    finder(unit * 7, 0);
    finder(0, unit * 7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Module positions in grid units, all in the quarter that the three finders leave free. The
    // largest index is 11, whose square ends at 12 * 8 = 96 px, the edge of the widget.
    for (const QPoint& m : {QPoint(7, 7), QPoint(9, 7), QPoint(8, 8), QPoint(10, 9), QPoint(7, 10),
                            QPoint(9, 10), QPoint(11, 11), QPoint(11, 7)})
      painter.drawRoundedRect(QRectF(m.x() * unit, m.y() * unit, unit, unit), unit * 0.25,
                              unit * 0.25);
  }
};

// The label starts without text; callers set it afterwards. Word wrap lets long translations grow
// downwards instead of widening the panel.
core::ThemedLabel* centred(core::ThemedLabel::StylePicker style, QWidget* parent) {
  auto* label = new core::ThemedLabel(QString(), std::move(style), parent);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

} // namespace

// The panel keeps a reference to the controller and uses it on each change and on each refresh
// click, so the controller must outlive the panel.
QrLoginPanel::QrLoginPanel(QrLoginController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("qrLoginPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(0);

  auto* title = centred([](const Theme& t) { return t.text.titleMedium.withWeight(600); }, this);
  title->setText(i18n::tr(u"login_qr_title"));
  auto* hint = centred(
      [](const Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); }, this);
  hint->setText(i18n::tr(u"login_qr_hint"));
  column->addWidget(title);
  column->addSpacing(4);
  column->addWidget(hint);
  column->addSpacing(16);

  auto* square = new QrSquare(this);
  square_ = new QStackedLayout(square);
  progress_ = new core::CircularProgressIndicator(24, 2.5, square);
  code_ = new core::QrCodeView(kQrCodeSide, square);
  placeholder_ = new QrPlaceholder(square);
  // The order of this list fixes the page indexes: 0 progress, 1 code, 2 placeholder. follow() and
  // squareContent() use these numbers directly, so a change here must be made there too.
  for (QWidget* child :
       {static_cast<QWidget*>(progress_), static_cast<QWidget*>(code_), placeholder_}) {
    // Each sits centred in the square.
    auto* cell = new QWidget(square);
    // A stacked layout gives its page the full area, so each child gets a wrapper cell whose
    // layout centres it at its own size.
    auto* centre = new QVBoxLayout(cell);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(child, 0, Qt::AlignCenter);
    square_->addWidget(cell);
  }
  column->addWidget(square, 0, Qt::AlignHCenter);
  column->addSpacing(12);

  status_ = centred([](const Theme& t) { return t.text.bodyMedium.withWeight(500); }, this);
  scanner_ = centred(
      [](const Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); }, this);
  message_ = core::plainLabel({}, this);
  message_->setAlignment(Qt::AlignHCenter);
  message_->setWordWrap(true);
  column->addWidget(status_);
  column->addSpacing(4);
  column->addWidget(scanner_);
  column->addSpacing(4);
  column->addWidget(message_);
  column->addSpacing(12);

  refresh_ = new QPushButton(i18n::tr(u"login_qr_refresh"), this);
  refresh_->setObjectName(QStringLiteral("qrRefreshButton"));
  refresh_->setCursor(Qt::PointingHandCursor);
  connect(refresh_, &QPushButton::clicked, this, [this] { controller_.refresh(); });
  column->addWidget(refresh_, 0, Qt::AlignHCenter);

  // A QPropertyNotifier unsubscribes when it is destroyed, so the handles are kept in notifiers_
  // for as long as the panel lives.
  const auto onChange = [this] { follow(); };
  notifiers_.push_back(controller_.bindableIsLoading().addNotifier(onChange));
  notifiers_.push_back(controller_.bindableQrText().addNotifier(onChange));
  notifiers_.push_back(controller_.bindableStatus().addNotifier(onChange));
  notifiers_.push_back(controller_.bindableScannerName().addNotifier(onChange));
  notifiers_.push_back(controller_.bindableMessage().addNotifier(onChange));
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &QrLoginPanel::restyle);
  // Notifiers report later changes, not the present values, so both are called once here to give
  // the first picture.
  restyle();
  follow();
}

QString QrLoginPanel::squareContent() const {
  switch (square_->currentIndex()) {
  case 0:
    return QStringLiteral("progress");
  case 1:
    return QStringLiteral("code");
  default:
    return QStringLiteral("placeholder");
  }
}

// isHidden() looks at the label's own hide flag, not at whether it is on screen, so the text can
// be read before the panel itself is shown.
QString QrLoginPanel::statusText() const {
  return status_->isHidden() ? QString() : status_->text();
}

QString QrLoginPanel::scannerText() const {
  return scanner_->isHidden() ? QString() : scanner_->text();
}

QString QrLoginPanel::messageText() const {
  return message_->isHidden() ? QString() : message_->text();
}

// Each optional text is trimmed and an absent one counts as empty, so a value of blanks hides its
// label just as no value does.
void QrLoginPanel::follow() {
  const QString code = text::trimmed(controller_.qrText().value_or(QString()));
  // Loading wins over a code that is still held, so an old code is not displayed while a new one
  // is being requested.
  if (controller_.isLoading()) {
    square_->setCurrentIndex(0);
  } else if (!code.isEmpty()) {
    code_->setText(code);
    square_->setCurrentIndex(1);
  } else {
    square_->setCurrentIndex(2);
  }
  const QString status = text::trimmed(controller_.status().value_or(QString()));
  // The status is translated only when there is one; an empty status leaves the label blank and
  // hidden.
  status_->setText(status.isEmpty() ? QString() : qrLoginStatusText(status));
  status_->setHidden(status.isEmpty());
  const QString scanner = text::trimmed(controller_.scannerName().value_or(QString()));
  scanner_->setText(scanner.isEmpty()
                        ? QString()
                        : i18n::tr(u"login_qr_scanned_by", {{QStringLiteral("name"), scanner}}));
  scanner_->setHidden(scanner.isEmpty());
  const QString message = text::trimmed(controller_.message().value_or(QString()));
  message_->setText(message);
  message_->setHidden(message.isEmpty());
  // Disabled while loading, so a click can't start a second request on top of the running one.
  refresh_->setEnabled(!controller_.isLoading());
}

// The message label gets its colour applied by hand here, so it has to be styled again after each
// theme change. update() repaints the card, whose colours are read in paintEvent().
void QrLoginPanel::restyle() {
  const Theme& t = core::themeOf(this);
  core::applyTextStyle(message_, t.text.bodySmall.withColor(t.colors.error));
  update();
}

void QrLoginPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Theme& t = core::themeOf(this);
  painter.setPen(QPen(t.palette.divider, 1));
  painter.setBrush(t.palette.surface);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.card,
                          t.radii.card);
}

} // namespace yorb::auth
