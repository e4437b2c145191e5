/*
 * Lists recent directories as clickable rows over a browse button and runs the bind that either of
 * them starts. The constructor starts a timer and the load together, and whichever ends last shows
 * the card through maybeReveal(). A row click goes straight to bindDirectory(), the button goes
 * there by way of the picker, and binding_ lets one bind run at a time while applyBinding()
 * mirrors it in the controls. Sizes are computed by hand: layoutAt() and the paint code measure
 * the same wrapped texts, so the two must change together.
 */
#include "chat/ui/QuickBindDirectoryPanel.h"

#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QEnterEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace yorb::chat {

namespace {

constexpr int kMaxWidth = 360;
constexpr int kMaxListHeight = 240;
constexpr int kPad = 16;
constexpr int kRowPadH = 10;
constexpr int kRowPadV = 8;

struct Fonts {
  QFont title, subtitle, label, path, button;
};

// The values fill Fonts by position, so their order must stay that of its fields: title, subtitle,
// label, path, button.
Fonts fontsFor(const theme::Theme& t, double scale) {
  return {t.font(theme::TextStyle{}.withSize(15 * scale).withWeight(600)),
          t.font(theme::TextStyle{}.withSize(13 * scale)),
          t.font(theme::TextStyle{}.withSize(14 * scale).withWeight(500)),
          t.font(theme::TextStyle{}.withSize(11.5 * scale)),
          t.font(theme::TextStyle{}.withSize(14 * scale).withWeight(500))};
}

// The text wrapped at `width` into at most `maxLines` lines, the last cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines) {
  // Lines are taken from the layout until one slot is left; that slot gets all the remaining text,
  // elided to the width. With maxLines 2, a text needing three lines gives its first line as
  // wrapped and the rest cut with an ellipsis, while a rest that fits is kept whole. The result
  // has at least one entry, so callers that turn its size into a height reserve a line even for an
  // empty text.
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(width, 1));
    if (lines.size() == maxLines - 1) {
      lines << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight,
                                             std::max(width, 1));
      break;
    }
    lines << text.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  if (lines.isEmpty()) lines << QString();
  return lines;
}

int linesHeight(const QFont& font, int lines) {
  return lines * QFontMetrics(font).lineSpacing();
}

void paintLines(QPainter& p, const QStringList& lines, const QFont& font, const QColor& color,
                int x, int y, int width) {
  p.setFont(font);
  p.setPen(color);
  const int lh = QFontMetrics(font).lineSpacing();
  for (const QString& line : lines) {
    p.drawText(QRect(x, y, width, lh), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += lh;
  }
}

// One recent directory: a folder, its name and the full path below it.
class QuickBindEntryRow : public QAbstractButton {
public:
  // The spinner is created hidden but its room is set aside in textWidthAt() all the time, so
  // turning it on does not wrap the texts anew.
  QuickBindEntryRow(QString path, double scale, QWidget* parent)
      : QAbstractButton(parent), path_(std::move(path)), scale_(scale),
        spinner_(new core::CircularProgressIndicator(16, 2, this)) {
    setObjectName(QStringLiteral("chat_quick_bind_entry_") + path_);
    setText(quickBindDirectoryLabel(path_));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    spinner_->hide();
  }
  const QString& path() const { return path_; }
  void setBusy(bool busy) {
    spinner_->setVisible(busy);
    update();
  }
  // Adds up the padding, up to two label lines, a gap of 2 and up to two path lines. paintEvent()
  // places the texts by the same sums, so a change here needs the same change there.
  int heightAt(int width) const {
    const Fonts f = fontsFor(core::themeOf(this), scale_);
    const int w = textWidthAt(width);
    return kRowPadV * 2 + linesHeight(f.label, int(wrapped(text(), f.label, w, 2).size())) + 2 +
           linesHeight(f.path, int(wrapped(path_, f.path, w, 2).size()));
  }

protected:
  void resizeEvent(QResizeEvent*) override {
    spinner_->move(width() - kRowPadH - spinner_->width(), (height() - spinner_->height()) / 2);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    const Fonts f = fontsFor(t, scale_);
    // A disabled row gets no hover or press tint, which matters during a bind, when the pointer
    // usually still rests on the clicked row.
    if ((underMouse() || isDown()) && isEnabled()) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme::withOpacity(t.colors.primary, isDown() ? 0.12 : 0.06));
      p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const qreal icon = 20 * scale_;
    const QColor ink =
        isEnabled() ? t.colors.onSurface : theme::withOpacity(t.colors.onSurface, 0.5);
    core::paintIcon(p, QRectF(kRowPadH, kRowPadV, icon, icon), theme::AppIcon::folder, icon,
                    isEnabled() ? t.colors.primary : ink);
    const int x = kRowPadH + int(std::ceil(icon)) + 10;
    const int w = textWidthAt(width());
    const QStringList label = wrapped(text(), f.label, w, 2);
    paintLines(p, label, f.label, ink, x, kRowPadV, w);
    paintLines(p, wrapped(path_, f.path, w, 2), f.path, t.colors.onSurfaceVariant, x,
               kRowPadV + linesHeight(f.label, int(label.size())) + 2, w);
  }

private:
  // Takes off both side paddings, the icon and its gap of 10, then 16 for the spinner and 6 before
  // it. At scale 1 a row of 346 leaves 274: the text runs from 40 to 314 and the spinner starts at
  // 320. The icon is rounded up here as in paintEvent(), so both agree at fractional scales.
  int textWidthAt(int width) const {
    return width - 2 * kRowPadH - int(std::ceil(20 * scale_)) - 10 - 16 - 6;
  }

  QString path_;
  double scale_;
  QWidget* spinner_;
};

// An outlined button with an icon in front of its text.
class OutlinedIconButton : public QAbstractButton {
public:
  OutlinedIconButton(theme::AppIcon icon, const QString& text, double scale, QWidget* parent)
      : QAbstractButton(parent), icon_(icon), scale_(scale) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }
  int heightHint() const { return int(std::ceil(36 * scale_)); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    const QColor ink =
        isEnabled() ? t.colors.primary : theme::withOpacity(t.colors.onSurface, 0.38);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(
        QPen(isEnabled() ? t.colors.outline : theme::withOpacity(t.colors.onSurface, 0.12), 1));
    p.setBrush((underMouse() || isDown()) && isEnabled()
                   ? theme::withOpacity(t.colors.primary, isDown() ? 0.12 : 0.06)
                   : QColor(Qt::transparent));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QFont font = fontsFor(t, scale_).button;
    const qreal icon = 18 * scale_;
    const QFontMetricsF fm(font);
    // Caps the text so that icon and text stay inside the outline, then the pair is centred as one
    // block. At scale 1 a button 328 wide allows 270 for the text. The extra pixel when drawing
    // keeps a text that just fits from being elided through rounding.
    const qreal textW = std::min(fm.horizontalAdvance(text()), width() - icon - 40.0);
    const qreal total = icon + 8 + textW;
    qreal x = (width() - total) / 2;
    core::paintIcon(p, QRectF(x, (height() - icon) / 2, icon, icon), icon_, icon, ink);
    x += icon + 8;
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(), Qt::ElideRight, textW + 1));
  }

private:
  theme::AppIcon icon_;
  double scale_;
};

} // namespace

// Walks the pieces from the end, so a trailing separator does no harm: "C:\work\app\" splits into
// "C:", "work", "app" and an empty piece, and gives "app". A path of separators alone, such as
// "/", has no usable piece and comes back unchanged.
QString quickBindDirectoryLabel(const QString& path) {
  QString normalized = path;
  normalized.replace(u'\\', u'/');
  const QStringList pieces = normalized.split(u'/');
  for (auto it = pieces.crbegin(); it != pieces.crend(); ++it)
    if (!it->trimmed().isEmpty()) return *it;
  return path;
}

// The initialisers rely on the order of the members: inputs_ takes over the argument first, then
// the clock is chosen, then the timer is built on it. ownClock_ is declared before revealTimer_,
// so it is also destroyed after it. The initialisers after that must read inputs_, as the argument
// has been moved from.
QuickBindDirectoryPanel::QuickBindDirectoryPanel(QuickBindDirectoryInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)),
      ownClock_(inputs_.scheduler ? nullptr : im::ImScheduler::system()),
      revealTimer_(inputs_.scheduler ? *inputs_.scheduler : *ownClock_),
      scroll_(new QScrollArea(this)), list_(new QWidget),
      pick_(new OutlinedIconButton(theme::AppIcon::folderOpen,
                                   i18n::tr(u"chat_message_card_agent_open_session_browse"),
                                   inputs_.fontScale, this)) {
  setObjectName(QStringLiteral("chat_quick_bind_directory_panel"));
  pick_->setObjectName(QStringLiteral("chat_quick_bind_pick_button"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(list_);
  scroll_->setWidgetResizable(false);
  // QScrollArea::setWidget() turns on background filling for its widget, so this has to follow it;
  // otherwise the list would cover the card colour painted by the panel.
  scroll_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  connect(pick_, &QAbstractButton::clicked, this, [this] {
    auto picking = pickAndBind();
    Q_UNUSED(picking);
  });
  hide();
  // A negative delay counts as zero. The timer only notes that the delay is over; the card stays
  // hidden if the load is still running.
  revealTimer_.startOnce(std::max<qint64>(0, inputs_.revealDelayMs), [this] {
    delayPassed_ = true;
    maybeReveal();
  });
  auto loading = loadRecentDirectories();
  Q_UNUSED(loading);
}

QuickBindDirectoryPanel::~QuickBindDirectoryPanel() = default;

QStringList QuickBindDirectoryPanel::entries() const {
  QStringList paths;
  for (const RecentBoundDirectory& e : entries_)
    paths << e.path;
  return paths;
}

// Without a loader the list is simply empty, and the card still appears with its browse button.
// The rows are rebuilt and laid out before maybeReveal(), so the card has its final height when
// revealed() is emitted.
core::Task<void> QuickBindDirectoryPanel::loadRecentDirectories() {
  co_await core::bindTo(this);
  loading_ = true;
  QList<RecentBoundDirectory> found;
  if (inputs_.loadRecent) {
    auto load = inputs_.loadRecent();
    found = co_await std::move(load);
  }
  entries_ = std::move(found);
  loading_ = false;
  rebuildRows();
  maybeReveal();
}

// Called from both the timer and the load, in whichever order they end. revealed_ is set once and
// not reset, so a later reload refreshes the rows without emitting the signal again.
void QuickBindDirectoryPanel::maybeReveal() {
  if (revealed_ || loading_ || !delayPassed_) return;
  revealed_ = true;
  show();
  Q_EMIT revealed();
}

core::Task<void> QuickBindDirectoryPanel::pickAndBind() {
  if (binding_ || !inputs_.pickDirectory) co_return;
  co_await core::bindTo(this);
  auto picking = inputs_.pickDirectory();
  const std::optional<QString> picked = co_await std::move(picking);
  // No choice and a blank path both end up as an empty string here, and nothing is bound.
  // bindDirectory() checks binding_ again, because another bind may have begun while the picker
  // was open.
  const QString path = picked.value_or(QString()).trimmed();
  if (path.isEmpty()) co_return;
  auto binding = bindDirectory(path);
  co_await std::move(binding);
}

// The path is taken by value, so the coroutine keeps its own copy across the wait. binding_ and
// bindingPath_ are set before the controls are refreshed and cleared before they are refreshed
// again, since applyBinding() reads both.
core::Task<bool> QuickBindDirectoryPanel::bindDirectory(QString path) {
  if (binding_ || !inputs_.bind) co_return false;
  co_await core::bindTo(this);
  binding_ = true;
  bindingPath_ = path;
  applyBinding();
  auto bind = inputs_.bind(path);
  const bool bound = co_await std::move(bind);
  binding_ = false;
  bindingPath_.clear();
  applyBinding();
  co_return bound;
}

// The spinner is matched by path, so entries with an equal path would all show it. The casts hold
// because rebuildRows() is the one place that fills rows_.
void QuickBindDirectoryPanel::applyBinding() {
  for (QAbstractButton* row : std::as_const(rows_)) {
    auto* entry = static_cast<QuickBindEntryRow*>(row);
    entry->setBusy(binding_ && entry->path() == bindingPath_);
    entry->setEnabled(!binding_);
  }
  pick_->setEnabled(!binding_);
}

// The old rows are deleted at once, so pointers taken earlier from entryRows() dangle afterwards.
void QuickBindDirectoryPanel::rebuildRows() {
  qDeleteAll(rows_);
  rows_.clear();
  for (const RecentBoundDirectory& e : std::as_const(entries_)) {
    auto* row = new QuickBindEntryRow(e.path, inputs_.fontScale, list_);
    // The handler outlives this loop and may outlive the entry in entries_, so it carries its own
    // copy of the path.
    connect(row, &QAbstractButton::clicked, this, [this, path = e.path] {
      if (binding_) return;
      auto binding = bindDirectory(path);
      Q_UNUSED(binding);
    });
    // A child added to a parent that is already visible stays hidden until shown, as happens on a
    // reload after the reveal.
    row->show();
    rows_ << row;
  }
  // New rows start enabled; this gives them the state of a bind that was running when the list was
  // reloaded.
  applyBinding();
  layoutAt(width_);
}

int QuickBindDirectoryPanel::textWidth() const {
  return width_ - 2 * kPad;
}

int QuickBindDirectoryPanel::layoutAt(int width) {
  // A width of 400 becomes 360 and one of 50 becomes 120. The result is kept, so rebuildRows() can
  // lay out again at the last width.
  width_ = std::clamp(width, 120, kMaxWidth);
  const Fonts f = fontsFor(core::themeOf(this), inputs_.fontScale);
  const int icon = int(std::ceil(22 * inputs_.fontScale));
  const int titleW = textWidth() - icon - 10;
  const int titleH = std::max(
      icon,
      linesHeight(f.title,
                  int(wrapped(i18n::tr(u"chat_quick_bind_title"), f.title, titleW, 2).size())));
  const int subtitleH = linesHeight(
      f.subtitle,
      int(wrapped(i18n::tr(u"chat_quick_bind_subtitle"), f.subtitle, textWidth(), 3).size()));
  headerHeight_ = kPad + titleH + 4 + subtitleH;
  int y = headerHeight_ + 12;
  if (!rows_.isEmpty()) {
    // The list starts at 6 rather than 16, so that the rows' own padding of 10 brings their icons
    // in line with the header. For a card of 360 the rows are 346 wide.
    const int rowW = width_ - 2 * (kPad - kRowPadH) - 2;
    int listH = 0;
    for (QAbstractButton* row : std::as_const(rows_)) {
      const int h = static_cast<QuickBindEntryRow*>(row)->heightAt(rowW);
      row->setGeometry(0, listH, rowW, h);
      listH += h;
    }
    const bool scrolls = listH > kMaxListHeight;
    list_->resize(rowW, listH);
    // Room for the scroll bar is added beside the rows, bounded by the card's right edge: 346 plus
    // 10 is cut to 354 in a card of 360.
    const int shownW = rowW + (scrolls ? 10 : 0);
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroll_->setGeometry(kPad - kRowPadH, y, std::min(shownW, width_ - (kPad - kRowPadH)),
                         std::min(listH, kMaxListHeight));
    scroll_->show();
    y += scroll_->height() + 12;
  } else {
    scroll_->hide();
  }
  const int buttonH = static_cast<OutlinedIconButton*>(pick_)->heightHint();
  pick_->setGeometry(kPad, y, textWidth(), buttonH);
  y += buttonH + kPad;
  setFixedSize(width_, y);
  update();
  return y;
}

void QuickBindDirectoryPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const Fonts f = fontsFor(t, inputs_.fontScale);
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(t.colors.outlineVariant, 1));
  p.setBrush(t.colors.surfaceContainer);
  p.drawRoundedRect(card, t.radii.card, t.radii.card);

  // These measures repeat those of layoutAt(), down to the limits of two title and three subtitle
  // lines. The taller of icon and title sets the row height and the other is centred in it: an
  // icon of 22 beside a single line of 18 moves the title down by 2.
  const int icon = int(std::ceil(22 * inputs_.fontScale));
  const int titleW = textWidth() - icon - 10;
  const QStringList title = wrapped(i18n::tr(u"chat_quick_bind_title"), f.title, titleW, 2);
  const int titleH = std::max(icon, linesHeight(f.title, int(title.size())));
  core::paintIcon(p, QRectF(kPad, kPad + (titleH - icon) / 2.0, icon, icon), theme::AppIcon::link,
                  icon, t.colors.primary);
  paintLines(p, title, f.title, t.colors.onSurface, kPad + icon + 10,
             kPad + (titleH - linesHeight(f.title, int(title.size()))) / 2, titleW);
  paintLines(p, wrapped(i18n::tr(u"chat_quick_bind_subtitle"), f.subtitle, textWidth(), 3),
             f.subtitle, t.colors.onSurfaceVariant, kPad, kPad + titleH + 4, textWidth());
}

} // namespace yorb::chat
