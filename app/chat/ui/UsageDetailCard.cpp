/*
 * Builds the usage card from labels and two painted bars, and shows it in a bottom sheet. The
 * text, value and colour are fixed at construction; a theme change only runs the styling again
 * over the same labels. The sheet function hands a builder to the root route and then waits for
 * that route to finish, so its caller resumes after the sheet is gone.
 */
#include "chat/ui/UsageDetailCard.h"

#include "chat/UsageRingMath.h"
#include "core/theme/Theme.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

// Used for the sides and the bottom; the top margin is smaller because the handle sits there.
constexpr int kPadding = 24;

// The short bar at the top of the card.
class CardHandle : public QWidget {
public:
  explicit CardHandle(QWidget* parent) : QWidget(parent) { setFixedSize(36, 4); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::themeOf(this).colors.outlineVariant);
    p.drawRoundedRect(QRectF(rect()), 2, 2);
  }
};

// The bar filled to the percentage over the colour at 12 %.
class UsageBar : public QWidget {
public:
  // The value goes through clampPercent before it is stored, and painting relies on it being a
  // percentage from 0 to 100.
  UsageBar(qreal value, QColor color, QWidget* parent)
      : QWidget(parent), value_(clampPercent(value)), color_(color) {
    setObjectName(QStringLiteral("usageDetailBar"));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF all(rect());
    p.setBrush(theme::withOpacity(color_, 0.12));
    p.drawRoundedRect(all, 3, 3);
    // Nothing to fill at zero: the pale track already drawn is the whole bar.
    if (value_ <= 0) return;
    // The fill is clipped to the rounded track, so a short fill keeps the track's left end.
    QPainterPath track;
    track.addRoundedRect(all, 3, 3);
    p.setClipPath(track);
    p.setBrush(color_);
    // The width is the value's share of the track: at 25 in a bar 200 wide the fill is 50 wide.
    p.drawRoundedRect(QRectF(0, 0, all.width() * value_ / 100, all.height()), 3, 3);
  }

private:
  qreal value_;
  QColor color_;
};

} // namespace

UsageDetailCard::UsageDetailCard(QString title, qreal value, QString description, QColor color,
                                 QWidget* parent)
    : QWidget(parent), titleText_(std::move(title)), value_(clampPercent(value)),
      descriptionText_(std::move(description)), color_(color) {
  setObjectName(QStringLiteral("usageDetailCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, 12, kPadding, kPadding);
  column->setSpacing(0);
  column->addWidget(new CardHandle(this), 0, Qt::AlignHCenter);
  column->addSpacing(16);

  title_ = new QLabel(titleText_, this);
  title_->setObjectName(QStringLiteral("usageDetailTitle"));
  // Plain text keeps a title that contains markup characters from being read as rich text.
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  column->addWidget(title_);
  column->addSpacing(12);

  auto* figureRow = new QHBoxLayout;
  figureRow->setSpacing(2);
  figure_ = new QLabel(formatUsagePercent(value_), this);
  figure_->setObjectName(QStringLiteral("usageDetailFigure"));
  percent_ = new QLabel(QStringLiteral("%"), this);
  percent_->setObjectName(QStringLiteral("usageDetailPercent"));
  // Both labels are aligned to the bottom of the row, so this margin of 4 lifts the smaller sign a
  // little above the figure's foot.
  percent_->setContentsMargins(0, 0, 0, 4);
  figureRow->addWidget(figure_, 0, Qt::AlignBottom);
  figureRow->addWidget(percent_, 0, Qt::AlignBottom);
  figureRow->addStretch(1);
  column->addLayout(figureRow);
  column->addSpacing(12);
  column->addWidget(new UsageBar(value_, color_, this));

  // Without a description neither the gap nor the label is made, and description_ stays null,
  // which restyle tests for.
  if (!descriptionText_.isEmpty()) {
    column->addSpacing(16);
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("usageDetailDescription"));
    description_->setWordWrap(true);
    description_->setTextFormat(Qt::RichText);
    column->addWidget(description_);
  }
  // Has to come after the labels are made, since restyle uses the title, figure and percent labels
  // without a check.
  restyle();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &UsageDetailCard::restyle);
}

QString UsageDetailCard::figureText() const {
  return figure_->text();
}

// Reads the theme anew and sets the style of each label. The title and description take their
// colour from the theme, the figure and its sign keep the card's own. The description's HTML is
// also set here, so its text first appears through this call.
void UsageDetailCard::restyle() {
  const theme::Theme& t = core::themeOf(this);
  core::applyTextStyle(title_, t.text.bodyMedium.withSize(14).withWeight(400).withColor(
                                   theme::withOpacity(t.colors.onSurface, 0.7)));
  theme::TextStyle figure = t.text.displaySmall.withSize(36).withWeight(700).withColor(color_);
  figure.lineHeight = 1.0;
  core::applyTextStyle(figure_, figure);
  // A line exactly one size high: the figure's foot sits on the row's bottom.
  figure_->setFixedHeight(36);
  core::applyTextStyle(percent_, t.text.titleMedium.withSize(16).withWeight(600).withColor(color_));
  if (description_) {
    const QColor c = theme::withOpacity(t.colors.onSurface, 0.6);
    // Escaping comes before the line breaks are put in, otherwise the inserted tags would be
    // escaped too: "a<b", a newline and "c" become "a&lt;b<br>c".
    core::applyTextStyle(description_, t.text.bodyMedium.withSize(13).withColor(c));
    // Rich text only for the line height; the description itself is escaped.
    description_->setText(
        QStringLiteral("<div style=\"line-height:160%\">%1</div>")
            .arg(descriptionText_.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
  }
}

core::Task<void> showUsageDetailSheet(const QWidget* context, QString title, qreal value,
                                      QString description, QColor color) {
  // The builder holds copies of the values, so it does not depend on this function's parameters
  // when it is called.
  core::DialogBuilder builder = [title, value, description,
                                 color](core::DialogContext& ctx) -> QWidget* {
    auto* card = new UsageDetailCard(title, value, description, color);
    auto* panel = new core::BottomSheetPanel(card, nullptr);
    panel->setObjectName(QStringLiteral("usageDetailSheet"));
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    // The frame around the card goes into the panel's own layout with no margins, so it fills the
    // panel.
    outer->addWidget(core::buildBottomSheetFrame(ctx.route(), card, 1.0));
    return panel;
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  // When no route was opened there is nothing to wait for, and the task ends at once.
  if (!route) co_return;
  // The route's result is not used; awaiting it serves only to learn that the sheet has closed.
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  co_await closing;
}

} // namespace yorb::chat
