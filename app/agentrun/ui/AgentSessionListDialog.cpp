/*
 * Lists an agent's working sessions by directory and opens the chat of the one picked, binding it
 * to a chat first if it has none. The view is always in one state; each change of state or chosen
 * directory goes through rebuild(), which discards the body and builds a new one, while markBusy()
 * adjusts the widgets already there. A loaded list goes into a cache that outlives the view, so
 * the next view with the same key starts from it instead of loading. A successful bind drops that
 * cached list, closes the dialog and then opens the chat. The caches are plain statics without a
 * lock, so everything here belongs on the GUI thread.
 */
#include "agentrun/ui/AgentSessionListDialog.h"

#include "core/i18n/Translations.h"
#include "core/theme/ThemePalette.h"
#include "core/toast/SnackbarSink.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace yorb::agentrun {

namespace {

// Upper bound for the content's width and for its height; a smaller window shrinks it further.
constexpr int kContentMax = 560;
constexpr int kErrorMs = 2000;
constexpr int kRowPadH = 16;
constexpr int kRowPadV = 10;
constexpr int kRowIcon = 22;
constexpr int kChipHeight = 32;

// Holds the last list loaded for each cacheKey(). It is a function-local static, created on first
// use and kept until the program ends.
QHash<QString, QList<AgentSessionBinding>>& sessionListCache() {
  static QHash<QString, QList<AgentSessionBinding>> cache;
  return cache;
}

// The directory last picked by chip, under the same key as the list cache. clearCache() leaves it
// alone, and it may name a directory that a later list no longer has.
QHash<QString, QString>& lastDirectoryByKey() {
  static QHash<QString, QString> dirs;
  return dirs;
}

// Gives 0 for a group without entries, so such a group would sort as the oldest.
qint64 newestOf(const AgentSessionGroup& g) {
  qint64 newest = 0;
  for (const AgentSessionBinding& b : g.entries)
    newest = std::max(newest, b.updatedAt);
  return newest;
}

QColor disabledColor(const theme::Theme& t) {
  return theme::withOpacity(t.colors.onSurface, 0.38);
}

// A line that separates the header from the body and the group header from its entries.
class Divider : public QWidget {
public:
  Divider() { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), core::themeOf(this).colors.outlineVariant);
  }
};

// A choice chip: rounded, outlined; the chosen one filled with a check in front.
class DirectoryChip : public QAbstractButton {
public:
  // The width is fixed here for the given checked state: 12 padding, 24 for the check and its gap
  // when selected, the text, 12 padding. A label 50.3 wide gives 51 + 2 = 53, so the chip is 77
  // wide, or 101 when selected. The text part stops at 220. A click toggles the chip without
  // widening it, which is fine because selectGroup() then replaces the chips.
  DirectoryChip(const QString& label, bool selected)
      : font_(core::currentDialogTheme().font(core::currentDialogTheme().text.labelLarge)) {
    setText(label);
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kChipHeight);
    const int textWidth =
        std::min(int(std::ceil(QFontMetricsF(font_).horizontalAdvance(label))) + 2, 220);
    setFixedWidth(12 + (selected ? 24 : 0) + textWidth + 12);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    // Half a pixel inwards, so the 1 px outline falls on whole pixels and is not cut off at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(isChecked() ? Qt::NoPen : QPen(t.colors.outline, 1));
    p.setBrush(isChecked() ? t.colors.primaryContainer : QColor(Qt::transparent));
    p.drawRoundedRect(box, 8, 8);
    const QColor ink = isChecked() ? t.colors.onPrimaryContainer : t.colors.onSurfaceVariant;
    qreal x = 12;
    if (isChecked()) {
      core::paintIcon(p, QRectF(x, (height() - 18) / 2.0, 18, 18), theme::AppIcon::check, 18, ink);
      x += 24;
    }
    p.setFont(font_);
    p.setPen(ink);
    const QRectF textBox(x, 0, width() - x - 12, height());
    // The 2 px of slack keep rounding from eliding a label that fits. A label over the 220 limit
    // loses its middle, so both its ends stay readable.
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font_).elidedText(text(), Qt::ElideMiddle, int(textBox.width()) + 2));
  }

private:
  QFont font_;
};

// The chosen directory in full: at most two lines; a longer one loses its beginning, so the
// directory's own name stays readable.
class DirectoryLine : public QWidget {
public:
  DirectoryLine(const QString& dir) : dir_(dir) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("agent_session_list_directory"));
  }
  // Two lines are reserved even for a short path, so the list below does not move when another
  // directory is chosen.
  QSize sizeHint() const override { return {200, 2 * QFontMetrics(font_()).lineSpacing()}; }
  QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }
  // The lines as painted at the current width.
  QStringList lines() const {
    // A widget not laid out yet can have width 0; the layout needs a positive line width.
    const int w = std::max(width(), 1);
    QString text = shownText();
    QStringList out = wrap(text, w);
    if (out.size() <= 2) return out;
    const QFontMetrics fm(font_());
    // First guess: what fits in two line widths less one M, since wrapping leaves some space
    // unused at a line's end. With a width of 200 and an M of 12 the tail may be 388 wide.
    QString tail = fm.elidedText(text, Qt::ElideLeft, 2 * w - fm.horizontalAdvance(u'M'));
    // The guess can still wrap to three lines. Each pass drops the ellipsis and the character
    // after it and puts a new ellipsis in front, so the tail gets one character shorter until two
    // lines are enough. The condition also stores the wrapped lines that are returned.
    while (tail.size() > 1 && (out = wrap(tail, w)).size() > 2)
      tail = QChar(0x2026) + tail.mid(2);
    return out;
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const theme::Theme& t = core::themeOf(this);
    p.setFont(font_());
    p.setPen(dir_.isEmpty() ? t.colors.onSurfaceVariant : t.colors.onSurface);
    const QStringList shown = lines();
    const int lh = QFontMetrics(font_()).lineSpacing();
    // Centres the lines actually shown: one line of 18 in a height of 36 starts at y = 9.
    int y = (height() - int(shown.size()) * lh) / 2;
    for (const QString& line : shown) {
      p.drawText(QRect(0, y, width(), lh), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += lh;
    }
  }

private:
  QString shownText() const {
    return dir_.isEmpty() ? i18n::tr(u"session_list_unbound_dir") : dir_;
  }
  // A path is set in the monospace font, the text for a missing directory in the normal one.
  // Measuring, wrapping and painting all take the font from here, so they agree on the widths.
  QFont font_() const {
    const theme::Theme& t = core::themeOf(this);
    return dir_.isEmpty() ? t.font(t.text.bodyMedium) : theme::monospaceFontFor(t.text.bodyMedium);
  }
  QStringList wrap(const QString& text, int w) const {
    QTextLayout layout(text, font_());
    QTextOption option;
    // Breaks at word boundaries where it can and inside a word otherwise; a long path may have no
    // spaces to break at.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width must be set before the line's length is read, because it decides how much text
      // the line takes.
      line.setLineWidth(w);
      out << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
  }

  QString dir_;
};

// An icon glyph as a button icon, drawn at twice the size for sharp edges on dense screens.
QIcon glyphIcon(theme::AppIcon icon, const QColor& color) {
  QPixmap pixmap(36, 36);
  // With a ratio of 2 the 36 x 36 pixels are addressed as 18 x 18, which is why the icon below is
  // painted at 18.
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  core::paintIcon(p, QRectF(0, 0, 18, 18), icon, 18, color);
  // Painting has to end before the pixmap is handed to the icon.
  p.end();
  return QIcon(pixmap);
}

// A large icon over a text, centred: the empty and failed views.
QWidget* notice(theme::AppIcon icon, const QString& text, QLabel** label) {
  const theme::Theme& t = core::currentDialogTheme();
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(t.spacing.xxl, t.spacing.xxl, t.spacing.xxl, t.spacing.xxl);
  column->setSpacing(t.spacing.m);
  // Only the stretch above is added here. The caller adds what belongs under the text and then the
  // matching stretch below; without that one the notice is not centred.
  column->addStretch(1);
  auto* glyph = new core::IconView(icon, 48);
  column->addWidget(glyph, 0, Qt::AlignHCenter);
  auto* words = core::plainLabel(text);
  words->setWordWrap(true);
  words->setAlignment(Qt::AlignHCenter);
  words->setFont(t.font(t.text.bodyMedium));
  column->addWidget(words);
  if (label) *label = words;
  return box;
}

} // namespace

// The last part of the path, with either kind of slash: "/work/app/" and "C:\work\app" both give
// "app". A path of separators alone, such as "/", has no parts and is returned as it is.
QString sessionDirectoryLabel(const QString& dir) {
  if (dir.isEmpty()) return i18n::tr(u"session_list_unbound_dir");
  static const QRegularExpression separators(QStringLiteral("[/\\\\]+"));
  const QStringList pieces = dir.split(separators, Qt::SkipEmptyParts);
  return pieces.isEmpty() ? dir : pieces.last();
}

// Falls back from the trimmed title to the agent's session id and then to the chat's id, so a
// title of blanks counts as none. The result is empty when all three are.
QString agentSessionEntryTitle(const AgentSessionBinding& binding) {
  const QString title = binding.title.value_or(QString()).trimmed();
  if (!title.isEmpty()) return title;
  if (!binding.agentSessionId.isEmpty()) return binding.agentSessionId;
  return binding.yorbSessionId;
}

// Directories are compared as exact strings, so "/a" and "/a/" form two groups. Entries run newest
// first and groups by their newest entry, but the group without a directory goes last whatever its
// age: with newest times "/a" 50, none 90 and "/b" 70 the order is "/b", "/a", none. Labels break
// ties, and the stable sorts keep the given order after that.
QList<AgentSessionGroup> groupByDirectory(const QList<AgentSessionBinding>& bindings) {
  QList<AgentSessionGroup> groups;
  for (const AgentSessionBinding& b : bindings) {
    auto same = std::find_if(groups.begin(), groups.end(),
                             [&](const AgentSessionGroup& g) { return g.dir == b.cwd; });
    if (same == groups.end()) {
      groups.append({b.cwd, {}});
      // append() may move the list's storage, so the iterator is taken again.
      same = groups.end() - 1;
    }
    same->entries.append(b);
  }
  for (AgentSessionGroup& g : groups)
    std::stable_sort(g.entries.begin(), g.entries.end(),
                     [](const AgentSessionBinding& a, const AgentSessionBinding& b) {
                       if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
                       return agentSessionEntryTitle(a) < agentSessionEntryTitle(b);
                     });
  std::stable_sort(groups.begin(), groups.end(),
                   [](const AgentSessionGroup& a, const AgentSessionGroup& b) {
                     // When just one of the two has no directory, the other comes first, before
                     // any time is compared.
                     if (a.dir.isEmpty() != b.dir.isEmpty()) return b.dir.isEmpty();
                     const qint64 na = newestOf(a), nb = newestOf(b);
                     if (na != nb) return na > nb;
                     return sessionDirectoryLabel(a.dir) < sessionDirectoryLabel(b.dir);
                   });
  return groups;
}

// ---- Entry row

AgentSessionEntryRow::AgentSessionEntryRow(AgentSessionBinding binding, bool cachedChat,
                                           QString time, QWidget* parent)
    : QAbstractButton(parent), binding_(std::move(binding)), cachedChat_(cachedChat),
      time_(std::move(time)), spinner_(new core::CircularProgressIndicator(18, 2, this)) {
  setObjectName(QStringLiteral("agent_session_entry_") + binding_.agentSessionId);
  setText(agentSessionEntryTitle(binding_));
  setCursor(isDeleted() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Shown by setBusy(); paintEvent() puts it in place.
  spinner_->hide();
}

// The spinner stands where the chevron is painted, so the row must also be repainted to take the
// chevron away or bring it back.
void AgentSessionEntryRow::setBusy(bool busy) {
  busy_ = busy;
  spinner_->setVisible(busy);
  update();
}

// Leaves room for two title lines and the time even if the row shows less, so rows are equally
// high. With line heights of 20 and 16 and a gap of 2 that is 20 + 40 + 2 + 16 = 78.
QSize AgentSessionEntryRow::sizeHint() const {
  const theme::Theme& t = core::themeOf(this);
  const QFontMetrics title(t.font(t.text.bodyLarge.withWeight(600)));
  const QFontMetrics small(t.font(t.text.bodySmall));
  return {320, 2 * kRowPadV + 2 * title.lineSpacing() + t.spacing.xxs + small.lineSpacing()};
}

void AgentSessionEntryRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const bool deleted = isDeleted();
  // A deleted entry gets no hover or press tint, as it cannot be opened.
  if (!deleted && (underMouse() || isDown()))
    p.fillRect(rect(), theme::withOpacity(t.colors.onSurface, isDown() ? 0.10 : 0.05));
  const bool hasChat = !binding_.yorbSessionId.isEmpty();
  const QColor iconColor = deleted ? disabledColor(t) : t.colors.onSurfaceVariant;
  core::paintIcon(p, QRectF(kRowPadH, (height() - kRowIcon) / 2.0, kRowIcon, kRowIcon),
                  hasChat ? theme::AppIcon::chatBubbleOutline : theme::AppIcon::addCircleOutline,
                  kRowIcon, iconColor);

  // The trailing mark: a chevron, green while the agent works in this session.
  const int trail = 24;
  const QRectF end(width() - kRowPadH - trail, (height() - trail) / 2.0, trail, trail);
  // Half of the spinner's size of 18 is taken off the centre. The place depends on the row's
  // width, so it is set again at each paint.
  spinner_->move(int(end.center().x()) - 9, int(end.center().y()) - 9);
  if (!busy_ && !deleted)
    core::paintIcon(p, end, theme::AppIcon::chevronRight, trail,
                    binding_.workerStatus == u"busy" ? theme::status::kToastSuccess
                                                     : t.colors.onSurfaceVariant);

  qreal x = kRowPadH + kRowIcon + t.spacing.m;
  const qreal textWidth = end.left() - t.spacing.s - x;
  const QFont titleFont = t.font(t.text.bodyLarge.withWeight(600));
  const QFontMetricsF tm(titleFont);
  const QString& time = time_;
  const QFontMetricsF sm(t.font(t.text.bodySmall));

  // Up to two lines of title, the second cut with an ellipsis.
  QStringList lines;
  qreal dot = 0;
  // The green dot marks an entry whose chat is cached. Its 8 px and the gap after it are taken
  // from the first title line only; the second starts at the left edge again.
  if (hasChat && cachedChat_) dot = 8 + t.spacing.xs;
  QTextLayout layout(text(), titleFont);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (int i = 0; i < 2; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(textWidth - (i == 0 ? dot : 0));
    QString piece = text().mid(line.textStart(), line.textLength());
    // If text remains after the second line, everything from that line's start is elided to the
    // width. With lines of 40 and 42 characters in a title of 100, characters 40 to 99 go in and
    // the end is cut.
    if (i == 1 && line.textStart() + line.textLength() < text().size())
      piece = tm.elidedText(text().mid(line.textStart()), Qt::ElideRight, textWidth);
    lines << piece;
  }
  layout.endLayout();
  // The height of what is really drawn; a row with one title line or no time is centred by it
  // within the fixed height.
  const qreal block =
      lines.size() * tm.lineSpacing() + (time.isEmpty() ? 0 : t.spacing.xxs + sm.lineSpacing());
  qreal y = (height() - block) / 2.0;
  if (dot > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme::status::kToastSuccess);
    p.drawEllipse(QRectF(x, y + (tm.lineSpacing() - 8) / 2.0, 8, 8));
  }
  p.setFont(titleFont);
  p.setPen(deleted ? disabledColor(t) : t.colors.onSurface);
  for (int i = 0; i < lines.size(); ++i) {
    const qreal left = x + (i == 0 ? dot : 0);
    p.drawText(QRectF(left, y, textWidth - (left - x), tm.lineSpacing()),
               Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
    y += tm.lineSpacing();
  }
  if (!time.isEmpty()) {
    p.setFont(t.font(t.text.bodySmall));
    p.setPen(deleted ? disabledColor(t) : t.colors.onSurfaceVariant);
    p.drawText(QRectF(x, y + t.spacing.xxs, textWidth, sm.lineSpacing()),
               Qt::AlignLeft | Qt::AlignVCenter, time);
  }
}

// ---- The dialog's content

AgentSessionListView::AgentSessionListView(QString agentId, QString clientType,
                                           AgentSessionListLoader loader, AgentSessionBinder binder,
                                           OpenBoundChat openChat, std::function<void()> close,
                                           HasCachedChat hasCachedChat, FormatTime formatTime,
                                           QWidget* parent)
    : QWidget(parent), agentId_(std::move(agentId)), clientType_(std::move(clientType)),
      loader_(std::move(loader)), binder_(std::move(binder)), openChat_(std::move(openChat)),
      closeDialog_(std::move(close)), hasCachedChat_(std::move(hasCachedChat)),
      formatTime_(std::move(formatTime)),
      reload_(new core::IconButton(theme::AppIcon::refresh, i18n::tr(u"common_refresh"))),
      close_(new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_close"))) {
  const theme::Theme& t = core::currentDialogTheme();
  setObjectName(QStringLiteral("agent_session_list"));
  reload_->setObjectName(QStringLiteral("agent_session_list_reload"));
  close_->setObjectName(QStringLiteral("agent_session_list_close"));

  auto* header = new QHBoxLayout;
  header->setContentsMargins(t.spacing.l, t.spacing.s, t.spacing.s, t.spacing.s);
  header->setSpacing(t.spacing.s);
  auto* icon = new core::IconView(theme::AppIcon::folderOpen, 22);
  icon->setColor(t.colors.primary);
  header->addWidget(icon);
  auto* title = new QLabel(i18n::tr(u"session_list_title"));
  title->setObjectName(QStringLiteral("agent_session_list_title"));
  title->setFont(t.font(t.text.titleMedium.withWeight(600)));
  header->addWidget(title, 1);
  header->addWidget(reload_);
  header->addWidget(close_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(header);
  column->addWidget(new Divider);
  // Holds a single widget, content_, which rebuild() replaces.
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(body_, 1);

  connect(reload_, &QAbstractButton::clicked, this, [this] { reload(); });
  connect(close_, &QAbstractButton::clicked, this, [this] {
    if (closeDialog_) closeDialog_();
  });

  // A cached list is shown without loading, however old it is; the refresh button fetches a new
  // one. The reference passed on points into the cache, so applySessionList() must not change that
  // cache.
  const auto cached = sessionListCache().constFind(cacheKey());
  if (cached != sessionListCache().constEnd())
    applySessionList(*cached);
  else
    reload();
}

// Forgets the lists of every agent, but not the chosen directories. A view already open keeps
// showing its own groups.
void AgentSessionListView::clearCache() {
  sessionListCache().clear();
}

// Both caches use this key. The line break keeps the two parts apart, and client types that differ
// only in surrounding blanks share a key.
QString AgentSessionListView::cacheKey() const {
  // Per agent: two agents of one client type work on hosts of their own, so one's working
  // sessions must never be offered (or bound) from the other's chat.
  return agentId_ + u'\n' + clientType_.trimmed();
}

// Nothing waits for the task: load() reports its outcome itself, through state_ and rebuild().
void AgentSessionListView::reload() {
  auto loading = load();
  Q_UNUSED(loading);
}

core::Task<void> AgentSessionListView::load() {
  // The code after the wait for the loader writes members and rebuilds the body, so the task is
  // bound to this view before anything else.
  co_await core::bindTo(this);
  if (!loader_) co_return;
  // Rebuilding in this state disables the refresh button and removes the retry button, so neither
  // can start a second load during this one.
  state_ = State::loading;
  errorText_.clear();
  rebuild();
  auto fetching = loader_(agentId_);
  const core::Outcome<QList<AgentSessionBinding>> got = co_await std::move(fetching);
  if (!got.ok()) {
    // A failure is shown in the body, with a retry button. The cache is not touched, so a list
    // loaded earlier is still there for the next view.
    errorText_ = QStringLiteral("Exception: ") + got.error().message;
    state_ = State::failed;
    rebuild();
    co_return;
  }
  // An empty list is cached too; the next view then shows the empty notice at once.
  sessionListCache().insert(cacheKey(), got.value());
  applySessionList(got.value());
}

void AgentSessionListView::applySessionList(const QList<AgentSessionBinding>& list) {
  groups_ = groupByDirectory(list);
  // Only a directory that was chosen: the group without one must not win by default.
  const auto last = lastDirectoryByKey().constFind(cacheKey());
  // The first group is the default, which is the one with the newest entry among those with a
  // directory. With "/a" and "/b" listed, a remembered "/b" gives 1, and a remembered directory
  // that has gone gives 0. The end check in the loop condition comes before *last is read, as
  // nothing may be remembered yet.
  selected_ = 0;
  for (int i = 0; last != lastDirectoryByKey().constEnd() && i < groups_.size(); ++i) {
    if (groups_.at(i).dir == *last) {
      selected_ = i;
      break;
    }
  }
  errorText_.clear();
  state_ = groups_.isEmpty() ? State::empty : State::listed;
  rebuild();
}

void AgentSessionListView::selectGroup(int index) {
  if (index < 0 || index >= groups_.size()) return;
  selected_ = index;
  // Remembered by directory and not by index, because a later list can put the groups in another
  // order.
  lastDirectoryByKey().insert(cacheKey(), groups_.at(index).dir);
  rebuild();
}

void AgentSessionListView::openEntry(const AgentSessionBinding& binding) {
  if (binding.workerStatus == u"deleted") return;
  // An entry that already has a chat is opened directly, without asking the binder.
  if (!binding.yorbSessionId.isEmpty()) {
    closeAndOpenChat(binding.yorbSessionId, agentSessionEntryTitle(binding));
    return;
  }
  // Binding an existing session takes both its directory and its id; an entry lacking either can
  // only report that it has no binding.
  if (!binding.cwd.isEmpty() && !binding.agentSessionId.isEmpty()) {
    // The "entry:" prefix and the id are what markBusy() compares to find the row that gets the
    // spinner.
    auto running = bindEntry(QStringLiteral("entry:") + binding.agentSessionId, binding.cwd,
                             agentSessionEntryTitle(binding), binding.agentSessionId);
    Q_UNUSED(running);
    return;
  }
  showError(i18n::tr(u"session_list_no_binding"));
}

void AgentSessionListView::bindGroup() {
  if (selected_ < 0 || selected_ >= groups_.size()) return;
  const QString dir = groups_.at(selected_).dir;
  if (dir.isEmpty()) {
    showError(i18n::tr(u"session_list_no_binding"));
    return;
  }
  // The empty session id is what sets this apart from binding an existing entry. The "group:" key
  // puts the spinner in the button's place.
  auto binding = bindEntry(QStringLiteral("group:") + dir, dir, sessionDirectoryLabel(dir), {});
  Q_UNUSED(binding);
}

// The arguments are taken by value because the task suspends and can outlast the caller's
// variables. bindingKey_ is set for as long as the binder runs.
core::Task<void> AgentSessionListView::bindEntry(QString key, QString cwd, QString title,
                                                 QString agentSessionId) {
  co_await core::bindTo(this);
  // One bind at a time for the whole view. No wait lies between this check and setting the key, so
  // two quick clicks cannot both get through.
  if (!bindingKey_.isEmpty() || !binder_) co_return;
  bindingKey_ = key;
  markBusy();
  auto binding = binder_(cwd, agentSessionId, title);
  const core::Outcome<AgentSessionBindResult> bound = co_await std::move(binding);
  // Cleared before the outcome is looked at, so each of the exits below leaves the rows and the
  // button usable again.
  bindingKey_.clear();
  markBusy();
  if (!bound.ok()) {
    const QString text = bound.error().message;
    // The kind of failure is recognised by words in the message. A bind still pending or timed out
    // gets its own text; other messages are shown without their "Exception: " prefix.
    if (text.contains(u"binding_pending") || text.contains(u"timeout"))
      showError(i18n::tr(u"session_list_binding_pending"));
    else
      showError(QString(text).remove(QStringLiteral("Exception: ")));
    co_return;
  }
  // Even a successful outcome can come without a session id, and then there is no chat to open.
  if (bound.value().sessionId.isEmpty()) {
    showError(i18n::tr(u"session_list_bind_failed"));
    co_return;
  }
  // The cached list still has the state from before the bind, so the next view must load a new
  // one.
  sessionListCache().remove(cacheKey());
  closeAndOpenChat(bound.value().sessionId, title.isEmpty() ? cwd : title);
}

void AgentSessionListView::closeAndOpenChat(const QString& sessionId, const QString& title) {
  // Both callbacks may end this view: take what they need first.
  const OpenBoundChat open = openChat_;
  const std::function<void()> close = closeDialog_;
  // The dialog goes before the chat opens. From here on no member may be used, as the view may be
  // gone.
  if (close) close();
  if (open) open(sessionId, title);
}

// For failed actions: a short message at the bottom while the list stays as it is. A failed load
// uses errorText_ in the body instead.
void AgentSessionListView::showError(const QString& text) {
  core::SnackbarRequest request;
  request.message = text;
  request.atBottom = true;
  request.durationMs = kErrorMs;
  core::requestSnackbar(request);
}

// Works out every row and the button from bindingKey_ alone, so it serves the start and the end of
// a bind as well as a rebuild in between. With the key "entry:s1" the row of s1 shows its spinner
// and all rows are disabled; with an empty key the rows not deleted are enabled.
void AgentSessionListView::markBusy() {
  const bool running = !bindingKey_.isEmpty();
  for (AgentSessionEntryRow* row : std::as_const(rows_)) {
    row->setBusy(bindingKey_ == QStringLiteral("entry:") + row->binding().agentSessionId);
    row->setEnabled(!running && !row->isDeleted());
  }
  // The button exists only in the listed state; rebuild() sets the pointer to null for the others.
  if (create_ && selected_ < groups_.size()) {
    const QString dir = groups_.at(selected_).dir;
    const bool mine = bindingKey_ == QStringLiteral("group:") + dir;
    create_->setVisible(!mine);
    if (createSpinner_) createSpinner_->setVisible(mine);
    // Disabled for the group without a directory, which bindGroup() would refuse.
    create_->setEnabled(!running && !dir.isEmpty());
  }
}

void AgentSessionListView::rebuild() {
  const theme::Theme& t = core::currentDialogTheme();
  reload_->setEnabled(state_ != State::loading);
  // These pointers refer to widgets inside the old content. They are cleared before it goes, so
  // that markBusy() cannot reach a deleted row or button.
  chips_.clear();
  rows_.clear();
  create_ = nullptr;
  createSpinner_ = nullptr;
  retry_ = nullptr;
  error_ = nullptr;
  if (content_) {
    // The old view may be the sender of the click that got here: it goes once that is over.
    body_->removeWidget(content_);
    // Deletion waits for the event loop; until then the old content must not show beside the new
    // one.
    content_->hide();
    content_->deleteLater();
  }
  switch (state_) {
  case State::loading: {
    content_ = new QWidget;
    auto* centre = new QVBoxLayout(content_);
    centre->addWidget(new core::CircularProgressIndicator(32, 3), 0, Qt::AlignCenter);
    break;
  }
  case State::failed: {
    content_ = notice(theme::AppIcon::errorOutline, errorText_, &error_);
    error_->setObjectName(QStringLiteral("agent_session_list_error"));
    retry_ = new QPushButton(i18n::tr(u"common_retry"));
    retry_->setObjectName(QStringLiteral("agent_session_list_retry"));
    retry_->setCursor(Qt::PointingHandCursor);
    connect(retry_, &QPushButton::clicked, this, [this] { reload(); });
    // Relies on notice() giving its box a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    column->addSpacing(t.spacing.s);
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    break;
  }
  case State::empty: {
    content_ = notice(theme::AppIcon::folderOpen, i18n::tr(u"session_list_empty"), &error_);
    static_cast<QVBoxLayout*>(content_->layout())->addStretch(1);
    break;
  }
  case State::listed:
    content_ = buildList();
    break;
  }
  body_->addWidget(content_, 1);
  // The new widgets know nothing of a running bind. Chips stay usable during one, so a switch of
  // directory can get here with bindingKey_ set.
  markBusy();
}

QWidget* AgentSessionListView::buildList() {
  const theme::Theme& t = core::currentDialogTheme();
  // Needs at least one group, since the upper bound would otherwise be -1. applySessionList()
  // ensures it by choosing the listed state only for a list with groups.
  selected_ = std::clamp(selected_, 0, int(groups_.size()) - 1);
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, t.spacing.m, 0, 0);
  column->setSpacing(0);

  // 1. The directory chips, scrolling sideways when they do not fit.
  auto* chipRow = new QWidget;
  auto* chipLine = new QHBoxLayout(chipRow);
  chipLine->setContentsMargins(t.spacing.l, 0, t.spacing.l, 0);
  chipLine->setSpacing(t.spacing.s);
  for (int i = 0; i < groups_.size(); ++i) {
    auto* chip = new DirectoryChip(sessionDirectoryLabel(groups_.at(i).dir), i == selected_);
    chip->setObjectName(QStringLiteral("agent_session_list_chip_%1").arg(i));
    // The index stays valid because new groups always come with a rebuild, which replaces the
    // chips.
    connect(chip, &QAbstractButton::clicked, this, [this, i] { selectGroup(i); });
    chipLine->addWidget(chip);
    chips_ << chip;
  }
  chipLine->addStretch(1);
  auto* chipScroll = new QScrollArea;
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setWidgetResizable(true);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->setWidget(chipRow);
  chipScroll->setFixedHeight(kChipHeight + t.spacing.m);
  chipScroll->setAutoFillBackground(false);
  chipScroll->viewport()->setAutoFillBackground(false);
  // setWidget() turns the background fill on for its widget, so this has to come after that call
  // for the dialog's surface to show through.
  chipRow->setAutoFillBackground(false);
  column->addWidget(chipScroll);

  // 2. The chosen directory and the button that starts a new working session in it.
  const AgentSessionGroup& group = groups_.at(selected_);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(t.spacing.l, t.spacing.xs, t.spacing.l, t.spacing.m);
  head->setSpacing(t.spacing.m);
  head->addWidget(new DirectoryLine(group.dir), 1);
  create_ = new QPushButton(i18n::tr(u"session_list_create"));
  create_->setIcon(glyphIcon(theme::AppIcon::add, t.colors.onSurface));
  create_->setIconSize(QSize(18, 18));
  create_->setObjectName(QStringLiteral("agent_session_list_create"));
  create_->setCursor(Qt::PointingHandCursor);
  connect(create_, &QPushButton::clicked, this, [this] { bindGroup(); });
  head->addWidget(create_, 0, Qt::AlignVCenter);
  createSpinner_ = new core::CircularProgressIndicator(18, 2);
  createSpinner_->hide();
  head->addWidget(createSpinner_, 0, Qt::AlignVCenter);
  column->addLayout(head);
  column->addWidget(new Divider);

  // 3. Its working sessions.
  auto* entries = new QWidget;
  auto* rows = new QVBoxLayout(entries);
  rows->setContentsMargins(0, t.spacing.xs, 0, t.spacing.xs);
  rows->setSpacing(0);
  for (const AgentSessionBinding& b : group.entries) {
    // Asked only for entries that have a chat; without the callback no dot is shown.
    const bool cached =
        !b.yorbSessionId.isEmpty() && hasCachedChat_ && hasCachedChat_(b.yorbSessionId);
    // A time of 0 counts as unknown. The empty string makes the row leave out its time line.
    const QString time = formatTime_ && b.updatedAt != 0 ? formatTime_(b.updatedAt) : QString();
    auto* row = new AgentSessionEntryRow(b, cached, time);
    // The binding is captured by copy, so the click does not depend on groups_, which a reload
    // replaces.
    connect(row, &QAbstractButton::clicked, this, [this, b] {
      // Opening another chat would close the dialog in the middle of a bind, so clicks are ignored
      // until it ends.
      if (bindingKey_.isEmpty()) openEntry(b);
    });
    rows->addWidget(row);
    rows_ << row;
  }
  // Takes up the spare height, so a few rows stay together at the top.
  rows->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(entries);
  column->addWidget(scroll, 1);
  return list;
}

void showAgentSessionListDialog(const QWidget* context, const QString& clientType,
                                const QString& agentId, AgentSessionBinder binder,
                                AgentSessionListLoader loader, OpenBoundChat openChat,
                                HasCachedChat hasCachedChat, FormatTime formatTime) {
  const QSize window = core::windowSizeOf(context);
  // Measured once, on opening: a window of 400 x 900 gives 400 x 560, and the content keeps that
  // size.
  const QSize box(std::min(window.width(), kContentMax), std::min(window.height(), kContentMax));
  // Captures by value, so the builder has its own copies of the callbacks and does not depend on
  // this function's arguments still existing when it runs.
  core::DialogBuilder builder = [=](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    const auto close = [route] { route->dismiss(); };
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::plain);
    panel->setObjectName(QStringLiteral("agent_session_list_dialog"));
    auto* content = new AgentSessionListView(agentId, clientType, loader, binder, openChat, close,
                                             hasCachedChat, formatTime);
    content->setFixedSize(box);
    panel->setContent(content, false);
    // The keyboard shortcuts get the same close function as the view, so both ways out dismiss the
    // same route.
    return core::dialogKeyboardShortcuts(panel, close);
  };
  core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::center);
}

} // namespace yorb::agentrun
