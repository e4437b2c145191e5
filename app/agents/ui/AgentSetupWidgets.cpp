/*
 * Draws and lays out the building blocks of the agent pages: two kinds of card, a value row with a
 * copy button, a picker field and a modal choice sheet. The step card, value row and picker field
 * take their content in the constructor and have no setters, so a changed state means building a
 * new widget. The hand-painted parts look the theme up on each paint instead of storing its
 * colours. The choice sheet is a coroutine: it opens a route, waits for it to close and hands back
 * the value the tapped row closed it with.
 */
#include "agents/ui/AgentSetupWidgets.h"

#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::agents {

// An invalid tint, which is the default, selects the plain look in paintEvent(). The column is the
// card's own layout, so widgets added through column() become children of the card and are deleted
// with it.
AgentSurfaceCard::AgentSurfaceCard(const QString& name, QWidget* parent, QColor tint, int spacing)
    : QFrame(parent), tint_(tint) {
  setObjectName(name);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 14, 16, 14);
  column_->setSpacing(spacing);
}

// Paints the whole card without calling QFrame, so a frame shape set on it would not show. With a
// valid tint both the border and the much fainter fill derive from that one colour.
void AgentSurfaceCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.setPen(QPen(tint_.isValid() ? theme::withOpacity(tint_, 0.45) : t.colors.outlineVariant, 1));
  p.setBrush(tint_.isValid() ? theme::withOpacity(tint_, 0.08) : QColor(t.colors.surface));
  // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the stroke inside the
  // widget and on whole pixels: at a width of 100 the path runs from 0.5 to 99.5 and the stroke
  // covers 0 to 1 and 99 to 100.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

namespace {

constexpr int kNumberSize = 28;
constexpr qreal kCardRadius = 12;

// The numbered circle of a step.
class StepNumber : public QWidget {
public:
  StepNumber(int number, bool done, QWidget* parent)
      : QWidget(parent), number_(number), done_(done) {
    // The ellipse is drawn into rect(), so the size has to stay square; a layout that stretched
    // the widget would turn the circle into an oval.
    setFixedSize(kNumberSize, kNumberSize);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const theme::Theme& t = core::themeOf(this);
    const QColor fill = done_ ? t.colors.primary : theme::withOpacity(t.colors.onSurface, 0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
    QFont font = t.font(t.text.labelLarge);
    font.setBold(true);
    p.setFont(font);
    // The digit's colour has to follow the same done_ test as the fill, because onPrimary is meant
    // to be read on primary and onSurface on the faint grey.
    p.setPen(done_ ? t.colors.onPrimary : t.colors.onSurface);
    p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
  }

private:
  int number_;
  bool done_;
};

// The box shared by the step card and the value row. It opens its own QPainter on w, so call it
// from w's paintEvent() and with no other painter active on w.
void paintBox(QWidget* w, const QColor& border, const QColor& fill) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

constexpr int kChoiceIcon = 22;

// A row of a choice sheet: icon, title, the subtitle under it, the check mark on the right.
class ChoiceRow : public QAbstractButton {
public:
  // The title is painted by hand and the button's text is never set, so the accessible name is
  // what gives a screen reader something to read. Strong focus lets Tab reach the row;
  // paintEvent() then tints it like a hovered one.
  ChoiceRow(SheetChoice choice, QWidget* parent) : QAbstractButton(parent), c_(std::move(choice)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(c_.title);
    setObjectName(c_.objectName);
  }
  // The heights match the fixed bands in paintEvent(): 52 holds one centred title, 68 holds the
  // title at 8 to 32 and two subtitle lines at 32 to 48 and 48 to 64. Change both places together.
  QSize sizeHint() const override { return {320, c_.subtitle.isEmpty() ? 52 : 68}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const theme::Theme& t = core::themeOf(this);
    if (isDown() || underMouse() || hasFocus())
      p.fillRect(rect(), theme::withOpacity(t.colors.onSurface, isDown() ? 0.12 : 0.06));
    // x moves right as parts are placed. With an indent of 16 the icon starts at 36 and the text
    // at 36 + 22 + 14 = 72; without an icon the text itself starts at 36.
    int x = 20 + c_.indent;
    if (c_.icon) {
      core::paintIcon(p, QRectF(x, (height() - kChoiceIcon) / 2.0, kChoiceIcon, kChoiceIcon),
                      *c_.icon, kChoiceIcon, t.colors.onSurfaceVariant);
      x += kChoiceIcon + 14;
    }
    // The check mark spans width - 42 to width - 20, so a checked row ends its text 10 pixels
    // before it. In a row 320 wide the text stops at 268, or at 300 when unchecked.
    const int right = width() - (c_.checked ? 52 : 20);
    const theme::TextStyle titleStyle = t.text.bodyLarge;
    p.setFont(t.font(titleStyle));
    p.setPen(titleStyle.color);
    const QFontMetrics titleMetrics = p.fontMetrics();
    if (c_.subtitle.isEmpty()) {
      p.drawText(QRect(x, 0, right - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                 titleMetrics.elidedText(c_.title, Qt::ElideRight, right - x));
    } else {
      p.drawText(QRect(x, 8, right - x, 24), Qt::AlignLeft | Qt::AlignVCenter,
                 titleMetrics.elidedText(c_.title, Qt::ElideRight, right - x));
      const theme::TextStyle sub = t.text.bodySmall.withColor(t.palette.secondaryText);
      p.setFont(t.font(sub));
      p.setPen(sub.color);
      const QFontMetrics m = p.fontMetrics();
      // Two lines at most, the second cut with an ellipsis.
      QString first = c_.subtitle;
      QString second;
      if (m.horizontalAdvance(first) > right - x) {
        // Finds the longest prefix that fits by dropping one character at a time. The count can
        // reach 0 in a very narrow row; the first line is then empty and the whole subtitle goes
        // to the second.
        int cut = int(first.size());
        while (cut > 0 && m.horizontalAdvance(first.left(cut)) > right - x)
          --cut;
        // The search runs backwards from index cut itself, so a word ending exactly at the limit
        // stays on the first line. If 10 characters of "Install on server" fit, index 10 is the
        // space and the lines are "Install on" and "server"; if 12 fit, the result is the same.
        // With no space after index 0 the text is split inside a word.
        const int space = int(first.lastIndexOf(QLatin1Char(' '), cut));
        if (space > 0) cut = space;
        second = first.mid(cut).trimmed();
        first = first.left(cut);
      }
      p.drawText(QRect(x, 32, right - x, 16), Qt::AlignLeft | Qt::AlignVCenter, first);
      if (!second.isEmpty())
        p.drawText(QRect(x, 48, right - x, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   m.elidedText(second, Qt::ElideRight, right - x));
    }
    if (c_.checked)
      core::paintIcon(
          p, QRectF(width() - 42, (height() - kChoiceIcon) / 2.0, kChoiceIcon, kChoiceIcon),
          theme::AppIcon::check, kChoiceIcon, t.colors.primary);
  }

private:
  SheetChoice c_;
};

} // namespace

core::Task<std::optional<QString>> pickFromSheet(const QWidget* context, const QString& title,
                                                 QList<SheetChoice> choices,
                                                 qreal maxHeightFraction,
                                                 const QString& sheetName) {
  // The builder captures copies. title and sheetName are references to the caller's strings, and a
  // suspended coroutine does not keep those alive.
  core::DialogBuilder builder = [title, choices, maxHeightFraction,
                                 sheetName](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(core::buildSheetDragHandle(route));
    auto* heading = new core::ThemedLabel(
        title,
        [](const theme::Theme& t) {
          theme::TextStyle s = t.text.titleMedium;
          s.weight = 700;
          return s;
        },
        body);
    heading->setContentsMargins(20, 0, 20, 8);
    column->addWidget(heading);
    auto addDivider = [&] {
      auto* line = new QFrame(body);
      line->setFrameShape(QFrame::HLine);
      line->setObjectName(QStringLiteral("sheetDivider"));
      column->addWidget(line);
    };
    addDivider();
    auto* list = new QWidget(body);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const SheetChoice& choice : choices) {
      auto* row = new ChoiceRow(choice, list);
      const QString value = choice.value;
      // The route is the context object, so the connection ends with it. The value travels as a
      // QString inside std::any because the result is read back as a QString at the end; the two
      // types have to stay the same.
      QObject::connect(row, &QAbstractButton::clicked, route,
                       [route, value] { route->pop(std::any(value)); });
      rows->addWidget(row);
      if (choice.dividerAfter) {
        // This line belongs to the scrolled list and moves with the rows, unlike the divider under
        // the heading, which stays in place.
        auto* line = new QFrame(list);
        line->setFrameShape(QFrame::HLine);
        rows->addWidget(line);
      }
    }
    auto* scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so a long title is elided by its row and no sideways
    // scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto* panel = new core::BottomSheetPanel(body, scroll);
    panel->setObjectName(sheetName);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(core::buildBottomSheetFrame(route, body, maxHeightFraction));
    return panel;
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  // Without a route there is nothing to wait for. The caller gets the same empty result as after a
  // dismissal and cannot tell the two apart.
  if (!route) co_return std::nullopt;
  auto closing = core::awaitRouteResult(route);
  const std::optional<std::any> result = co_await std::move(closing);
  co_return core::routeResultAs<QString>(result);
}

// The state picks the number circle and the mark here and, through state_, the box in
// paintEvent(). An open step gets no mark at all.
AgentStepCard::AgentStepCard(int number, const QString& title, const QString& subtitle, State state,
                             QWidget* child, QWidget* parent)
    : QFrame(parent), state_(state) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(new StepNumber(number, state == State::done, this), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = new core::ThemedLabel(
      title,
      [](const theme::Theme& t) {
        theme::TextStyle s = t.text.titleSmall;
        s.weight = 700;
        return s;
      },
      this);
  titleLabel->setWordWrap(true);
  texts->addWidget(titleLabel);
  subtitle_ = new core::ThemedLabel(
      subtitle,
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      this);
  subtitle_->setWordWrap(true);
  texts->addWidget(subtitle_);
  // The stretch gives the wrapping labels the spare width and pushes the mark, if there is one, to
  // the right edge.
  row->addLayout(texts, 1);
  if (state != State::open) {
    const theme::Theme& t = core::themeOf(this);
    auto* mark = new core::IconView(
        state == State::done ? theme::AppIcon::checkCircle : theme::AppIcon::block, 22, this);
    mark->setObjectName(QStringLiteral("agentStepMark"));
    mark->setColor(state == State::done ? t.colors.primary : t.palette.secondaryText);
    row->addWidget(mark, 0, Qt::AlignTop);
  }
  column->addLayout(row);
  if (child) {
    // The card takes ownership of the child, whatever parent it had before, and deletes it along
    // with itself.
    child->setParent(this);
    column->addWidget(child);
  }
}

QString AgentStepCard::subtitle() const {
  return subtitle_->text();
}

void AgentStepCard::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  // Open and locked steps share the plain box; the mark is what tells them apart.
  if (state_ == State::done)
    paintBox(this, t.colors.primary, theme::withOpacity(t.colors.primary, 0.05));
  else
    paintBox(this, t.colors.outlineVariant, t.colors.surface);
}

// shownValue and copyValue are independent: a row may show "ab***yz" and copy the full text, or
// show a value and have nothing to copy. An empty label adds no line above the value.
CopyableValueRow::CopyableValueRow(const QString& label, const QString& shownValue,
                                   const QString& copyValue, Copy copy, QWidget* parent)
    : QFrame(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 4, 8);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  if (!label.isEmpty())
    texts->addWidget(new core::ThemedLabel(
        label,
        [](const theme::Theme& t) { return t.text.labelSmall.withColor(t.palette.secondaryText); },
        this));
  value_ = new core::ThemedLabel(
      shownValue.isEmpty() ? QStringLiteral("-") : shownValue,
      [](const theme::Theme& t) { return t.text.bodyMedium; }, this);
  value_->setObjectName(QStringLiteral("copyableValue"));
  value_->setWordWrap(true);
  // Plain text keeps QLabel from reading markup in the value, so "<b>x</b>" appears exactly as
  // written.
  value_->setTextFormat(Qt::PlainText);
  value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  texts->addWidget(value_);
  row->addLayout(texts, 1);
  copy_ = new core::IconButton(theme::AppIcon::copy, i18n::tr(u"common_copy"), this);
  copy_->setObjectName(QStringLiteral("copyableValueCopy"));
  copy_->setEnabled(!copyValue.isEmpty());
  // The lambda holds its own copies of the callback and the value, so the caller's objects may go
  // away. Calling an empty std::function throws, hence the test on copy.
  connect(copy_, &QAbstractButton::clicked, this, [copy, copyValue] {
    if (copy && !copyValue.isEmpty()) copy(copyValue);
  });
  row->addWidget(copy_, 0, Qt::AlignVCenter);
}

// Returns the text on screen, so a row built with an empty value gives "-" and not an empty
// string.
QString CopyableValueRow::shownText() const {
  return value_->text();
}

void CopyableValueRow::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  paintBox(this, t.colors.outlineVariant, t.colors.surface);
}

// The field only reports clicks, from the mouse or from Space while focused; opening the chooser
// is up to whoever connects to clicked().
PickerField::PickerField(const QString& label, const QString& value, const QString& hint,
                         theme::AppIcon trailing, QWidget* parent)
    : QAbstractButton(parent), label_(label), value_(value), hint_(hint), trailing_(trailing) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(label);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PickerField::sizeHint() const {
  // The height fits the bands painted below: the label at 8 to 24 and the value at 26 to 50, which
  // leaves 8 pixels under it as above the label.
  return {240, 58};
}

void PickerField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = core::themeOf(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(hasFocus() ? t.colors.primary : t.colors.outlineVariant, hasFocus() ? 1.5 : 1));
  p.setBrush(isDown() || underMouse() ? theme::withOpacity(t.colors.onSurface, 0.04)
                                      : QColor(t.palette.inputFill));
  p.drawRoundedRect(box, t.input.radius, t.input.radius);
  const int left = 14;
  // The text ends 6 pixels before the icon, which spans width - 34 to width - 14. At a width of
  // 240 the text runs from 14 to 200, so it is elided beyond 186 pixels.
  const int right = width() - 40;
  const theme::TextStyle labelStyle = t.text.labelSmall.withColor(t.palette.secondaryText);
  p.setFont(t.font(labelStyle));
  p.setPen(labelStyle.color);
  p.drawText(QRect(left, 8, right - left, 16), Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(label_, Qt::ElideRight, right - left));
  const bool empty = value_.isEmpty();
  const theme::TextStyle valueStyle =
      empty ? t.text.bodyMedium.withColor(t.palette.secondaryText) : t.text.bodyLarge;
  // Set the font before fontMetrics() is read below: the hint and the value use different styles,
  // and the eliding must measure the one being drawn.
  p.setFont(t.font(valueStyle));
  p.setPen(valueStyle.color);
  p.drawText(QRect(left, 26, right - left, 24), Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(empty ? hint_ : value_, Qt::ElideRight, right - left));
  core::paintIcon(p, QRectF(width() - 34, (height() - 20) / 2.0, 20, 20), trailing_, 20,
                  t.palette.secondaryText);
}

} // namespace yorb::agents
