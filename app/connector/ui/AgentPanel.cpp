/*
 * Draws one chip per coding-agent client type and runs the dialogs a chip leads to, as a card with
 * a header or as a scrolling strip; the form is fixed at construction. Changes to the controller's
 * properties call rebuild(), which regroups its data and replaces the chips only when they would
 * show something else. A chip click starts a coroutine that shows the type dialog and goes on to
 * install or add. Adding raises a creating flag that turns away a second add. The panel and the
 * controller can go away during a wait, so callbacks reach them through guarded pointers.
 */
#include "connector/ui/AgentPanel.h"

#include "connector/local/ConnectorController.h"
#include "connector/ui/AgentClientInstallDialog.h"
#include "connector/ui/AgentClientTypeDialog.h"
#include "connector/ui/RelayGatewayDialogs.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/theme/TextStyles.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <type_traits>

namespace yorb::connector {

namespace {

using theme::Theme;

constexpr int kPanelChipIcon = 34;
constexpr int kStripChipIcon = 36;
constexpr int kPanelChipWidth = 188;
constexpr qreal kFramedIconScale = 0.62;

// The rendered icon of an asset at a pixel size, kept per asset, size and tint.
QImage clientIconImage(const AgentClientType& type, int pixels, const QColor& tint) {
  // Shared by every icon drawn through this function and without a lock, so calls must stay on the
  // one thread that paints widgets.
  static QHash<QString, QImage> cache;
  // The tint joins the key for tinted icons only: an untinted icon keeps one entry across theme
  // colours, while a tinted one is rendered again for each colour.
  const QString key = type.iconAsset + u'@' + QString::number(pixels) + u'#' +
                      (type.tintedIcon ? tint.name(QColor::HexArgb) : QString());
  const auto found = cache.constFind(key);
  if (found != cache.constEnd()) return *found;
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it is cleared before anything is blended onto it.
  image.fill(Qt::transparent);
  const QString path = QStringLiteral(":/") + type.iconAsset;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The file suffix picks the renderer. An asset that cannot be loaded leaves the image
  // transparent, and that blank is cached too, so it is not tried again on each paint.
  if (type.iconAsset.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    QSvgRenderer svg(path);
    if (svg.isValid()) {
      QSizeF size = svg.defaultSize();
      // An SVG without a usable size of its own is treated as a square.
      if (size.isEmpty()) size = QSizeF(pixels, pixels);
      // The drawing keeps its proportions and is centred: a 24 x 12 SVG at 34 pixels becomes 34 x
      // 17 with 8.5 pixels free above and below.
      const QSizeF fit = size.scaled(pixels, pixels, Qt::KeepAspectRatio);
      svg.render(&p, QRectF(QPointF((pixels - fit.width()) / 2, (pixels - fit.height()) / 2), fit));
    }
  } else {
    const QImage raster(path);
    if (!raster.isNull())
      p.drawImage(QRect(0, 0, pixels, pixels),
                  raster.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  // SourceIn keeps the alpha already drawn and replaces the colour, so the icon serves as a mask
  // for the tint. It has to come after the drawing.
  if (type.tintedIcon) {
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), tint);
  }
  // Ended before the copies below, because a QImage copied while a painter is active on it is
  // deep-copied instead of shared.
  p.end();
  // The test runs before the insert, so the cache peaks at 257 entries and then starts over.
  // Images already handed out keep their own reference to the pixels.
  if (cache.size() > 256) cache.clear();
  cache.insert(key, image);
  return image;
}

void paintStatusDot(QPainter& p, const QPointF& centre, qreal radius, const QColor& color,
                    const QColor& ring) {
  // The pen is centred on the outline, so half of the ring lies outside the radius: a dot of
  // radius 4.5 covers 5.25. The ring sets the dot off from the icon beneath it.
  p.setPen(QPen(ring, 1.5));
  p.setBrush(color);
  p.drawEllipse(centre, radius, radius);
}

// Text drawn in at most two lines of `rect`, the second elided.
void drawTwoLines(QPainter& p, const QRectF& rect, const QString& text) {
  // Measures with the painter's current font, so callers set the font before calling.
  const QFontMetricsF fm(p.font());
  const qreal line = fm.height();
  const QStringList words = text.split(u' ');
  QString first;
  int used = 0;
  // Fills the first line word by word. With room for 10 characters of equal width, "Agent Tool
  // Kit" gives "Agent Tool" and leaves "Kit", with used at 2. The first word is taken even when it
  // is too wide; the branch below deals with that.
  for (; used < words.size(); ++used) {
    const QString next = first.isEmpty() ? words[used] : first + u' ' + words[used];
    if (fm.horizontalAdvance(next) > rect.width() && !first.isEmpty()) break;
    first = next;
  }
  if (fm.horizontalAdvance(first) > rect.width()) {
    // One long word (or a language without blanks): break where the width runs out.
    int cut = first.size();
    // Stops at one character, so the first line gets some text even in a very narrow rect.
    while (cut > 1 && fm.horizontalAdvance(first.left(cut)) > rect.width())
      --cut;
    // Taken before `first` is shortened, as it needs the cut-off tail. With room for 8 characters,
    // "Configuration tool" draws "Configur" and leaves "ation tool" for the second line.
    const QString rest =
        first.mid(cut) + (used < words.size() ? u' ' + words.mid(used).join(u' ') : QString());
    first = first.left(cut);
    p.drawText(QRectF(rect.left(), rect.top(), rect.width(), line), Qt::AlignLeft, first);
    p.drawText(QRectF(rect.left(), rect.top() + line, rect.width(), line), Qt::AlignLeft,
               fm.elidedText(rest, Qt::ElideRight, rect.width()));
    return;
  }
  p.drawText(QRectF(rect.left(), rect.top(), rect.width(), line), Qt::AlignLeft, first);
  if (used < words.size())
    p.drawText(QRectF(rect.left(), rect.top() + line, rect.width(), line), Qt::AlignLeft,
               fm.elidedText(words.mid(used).join(u' '), Qt::ElideRight, rect.width()));
}

// Completes at once. It gives a plain function that must return a task something to return when
// there is nothing to do.
core::Task<void> nothingToOpen() {
  co_return;
}

qint64 systemNowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// Decides what counts as a visible change. A difference in a field that is not compared here
// leaves the old chip in place, so a newly displayed field needs its comparison added.
bool sameGroup(const AgentClientGroup& a, const AgentClientGroup& b) {
  return a.type.id == b.type.id && a.type.label == b.type.label && a.probes == b.probes &&
         a.status == b.status && a.installedClient == b.installedClient;
}

// Whether `chips` show exactly `groups` (and, for the panel's chips, `subtitles`).
template <class Chip>
bool chipsShow(const QList<QAbstractButton*>& chips, const QList<AgentClientGroup>& groups,
               const QStringList* subtitles = nullptr) {
  // Equal sizes make the indexing below valid. Order matters too, since chips and groups are
  // compared position by position.
  if (chips.size() != groups.size()) return false;
  for (qsizetype i = 0; i < chips.size(); ++i) {
    // The unchecked cast relies on a panel filling its chip list with one chip class only, the one
    // of its form.
    const auto* chip = static_cast<const Chip*>(chips[i]);
    if (!sameGroup(chip->group(), groups[i])) return false;
    // Resolved at compile time because AgentStripChip has no subtitle(). For panel chips the
    // caller must pass the subtitles, one per group.
    if constexpr (std::is_same_v<Chip, AgentPanelChip>)
      if (chip->subtitle() != subtitles->at(i)) return false;
  }
  return true;
}

} // namespace

// --- icons ---

void paintAgentClientIcon(QPainter& p, const QRectF& box, const AgentClientType& type,
                          const Theme& t, bool framed) {
  QRectF iconBox = box;
  if (framed) {
    p.setPen(QPen(theme::withOpacity(t.colors.outlineVariant, 0.8), 1));
    p.setBrush(t.colors.surface);
    // The half-pixel inset keeps the 1 px outline inside the box and on whole pixels.
    p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    // A 34 px frame gives an icon of 21.08 px, with 6.46 px around it on each side.
    const qreal side = box.width() * kFramedIconScale;
    iconBox = QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  }
  // The image is rendered in device pixels to stay sharp on dense screens: 21.08 px at a ratio of
  // 2 becomes 42 pixels, drawn back into the 21.08 px box. The minimum of 1 avoids a null image
  // for an empty box.
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const int pixels = qMax(1, qRound(iconBox.width() * dpr));
  p.drawImage(iconBox, clientIconImage(type, pixels, t.colors.onSurface));
}

AgentClientIconView::AgentClientIconView(AgentClientType type, int size, bool framed,
                                         QWidget* parent)
    : QWidget(parent), type_(std::move(type)), size_(size), framed_(framed) {
  setFixedSize(size, size);
}

void AgentClientIconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The rendered image has a whole number of pixels while its box can be fractional, so drawing it
  // resamples slightly.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  paintAgentClientIcon(p, QRectF(0, 0, size_, size_), type_, core::themeOf(this), framed_);
}

// --- panel chip ---

AgentPanelChip::AgentPanelChip(AgentClientGroup group, QString subtitle, QWidget* parent)
    : QAbstractButton(parent), group_(std::move(group)), subtitle_(std::move(subtitle)) {
  // The chip holds a snapshot of its group and subtitle and has no setters for them; the panel
  // replaces the chip when either changes.
  setObjectName(QStringLiteral("agentPanelChip_") + group_.type.id);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(group_.type.label);
  setText(group_.type.label);
}

// Reserves two lines for the label and two for the subtitle whatever their length, so the chips of
// a panel are equally high. Line heights of 16 and 13 give 62 for the text and 82 with the
// padding. The fonts must match those in paintEvent.
QSize AgentPanelChip::sizeHint() const {
  const Theme& t = core::themeOf(this);
  const QFontMetricsF label(t.font(t.text.labelLarge.withSize(13).withWeight(600)));
  const QFontMetricsF small(t.font(t.text.bodySmall.withSize(11)));
  const int text = qCeil(label.height() * 2 + small.height() * 2 + 4);
  return {kPanelChipWidth, qMax(kPanelChipIcon, text) + 20};
}

void AgentPanelChip::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void AgentPanelChip::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void AgentPanelChip::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(t.colors.outlineVariant, 1));
  p.setBrush(hovered_ || hasFocus() ? t.selection() : QColor(Qt::transparent));
  p.drawRoundedRect(r, 10, 10);

  // Icon and texts from the leading side.
  const core::Mirror m(this);
  // Laid out as if left to right; the mirror turns each rect when it is used.
  const QRectF icon(10, (height() - kPanelChipIcon) / 2.0, kPanelChipIcon, kPanelChipIcon);
  const QRectF shownIcon = m.rect(icon);
  paintAgentClientIcon(p, shownIcon, group_.type, t, true);
  paintStatusDot(p, QPointF(shownIcon.right() - 4, shownIcon.bottom() - 4), 4.5,
                 agentStatusColor(group_.status), t.colors.surface);

  // Starts from the unmirrored icon, as the text rects are mirrored on their own below. At the
  // hinted width this is 10 + 34 + 10 = 54, which leaves 188 - 54 - 10 = 124 px for text.
  const qreal left = icon.right() + 10;
  const qreal width = this->width() - left - 10;
  const QFont labelFont = t.font(t.text.labelLarge.withSize(13).withWeight(600));
  const QFont smallFont = t.font(t.text.bodySmall.withSize(11));
  const qreal labelLine = QFontMetricsF(labelFont).height();
  const qreal smallLine = QFontMetricsF(smallFont).height();
  // The label takes a second line only when it needs one.
  const bool labelWraps = QFontMetricsF(labelFont).horizontalAdvance(group_.type.label) > width;
  // Both wrap tests must agree with drawTwoLines, which goes to a second line under the same
  // condition: the whole text is wider than one line. Otherwise the block would be off centre or
  // the texts would overlap.
  const bool subtitleWraps = QFontMetricsF(smallFont).horizontalAdvance(subtitle_) > width;
  const qreal textHeight =
      labelLine * (labelWraps ? 2 : 1) + 2 + smallLine * (subtitleWraps ? 2 : 1);
  qreal y = (height() - textHeight) / 2;
  p.setFont(labelFont);
  p.setPen(t.colors.onSurface);
  drawTwoLines(p, m.rect(QRectF(left, y, width, labelLine * 2)), group_.type.label);
  // Moves on by the lines really used, although the rect above offers two, so a short label leaves
  // no gap before the subtitle.
  y += labelLine * (labelWraps ? 2 : 1) + 2;
  p.setFont(smallFont);
  p.setPen(t.colors.onSurfaceVariant);
  drawTwoLines(p, m.rect(QRectF(left, y, width, smallLine * 2)), subtitle_);
}

// --- strip chip ---

AgentStripChip::AgentStripChip(AgentClientGroup group, QWidget* parent)
    : QAbstractButton(parent), group_(std::move(group)) {
  setObjectName(QStringLiteral("agentStripChip_") + group_.type.id);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(40, 40);
  setToolTip(group_.type.label);
  setAccessibleName(group_.type.label);
}

QString AgentStripChip::badgeText() const {
  return group_.probes.isEmpty() ? QString() : stripBadgeText(int(group_.probes.size()));
}

// Has no case for zero probes; paintEvent asks for it only once badgeText() has returned some
// text.
int AgentStripChip::badgePointSize() const {
  return stripBadgePointSize(int(group_.probes.size()));
}

void AgentStripChip::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void AgentStripChip::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void AgentStripChip::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (hovered_ || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.selection());
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  // 2 px from the size difference plus 4 px of padding make an inset of 6, so the icon is drawn 28
  // px wide in the 40 px chip.
  const qreal inset = (40 - kStripChipIcon) / 2.0 + 4;
  paintAgentClientIcon(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), group_.type, t,
                       false);
  const QString badge = badgeText();
  if (badge.isEmpty()) return;
  QFont font = t.font(t.text.labelSmall.withSize(badgePointSize()).withWeight(700));
  const QFontMetricsF fm(font);
  // Never narrower than it is high, so a short count sits in a circle. Text 14 px wide widens the
  // pill to 20 px, growing leftwards from the right edge.
  const qreal side = qMax(15.0, fm.horizontalAdvance(badge) + 6);
  const QRectF pill(width() - side, 0, side, 15);
  p.setPen(QPen(t.colors.surface, 1.5));
  p.setBrush(t.colors.primary);
  p.drawRoundedRect(pill, 7.5, 7.5);
  p.setFont(font);
  p.setPen(t.colors.onPrimary);
  p.drawText(pill, Qt::AlignCenter, badge);
}

// --- the panel ---

AgentPanel::AgentPanel(ConnectorController* controller, bool asStrip, AgentPanelActions actions,
                       QWidget* parent)
    : QWidget(parent), controller_(controller), asStrip_(asStrip), actions_(std::move(actions)) {
  setObjectName(asStrip ? QStringLiteral("agentPanelStrip") : QStringLiteral("agentPanel"));
  if (asStrip_) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("agentStripScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the row grow to the viewport's width, which gives the stretch after the chips room to
    // work.
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The 40 px chips plus the row's margins of 4 px above and below.
    scroll_->setFixedHeight(48);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    stripRow_ = new QWidget;
    stripRow_->setObjectName(QStringLiteral("agentStripRow"));
    stripRow_->setAutoFillBackground(false);
    stripLayout_ = new QHBoxLayout(stripRow_);
    stripLayout_->setContentsMargins(12, 4, 12, 4);
    stripLayout_->setSpacing(6);
    scroll_->setWidget(stripRow_);
    scroll_->viewport()->setAutoFillBackground(false);
    row->addWidget(scroll_);
  } else {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 14, 16, 16);
    column_->setSpacing(12);
    column_->addWidget(buildHeader());
    emptyLine_ = new core::ThemedLabel(
        QString(),
        [](const Theme& t) { return t.text.bodyMedium.withColor(t.colors.onSurfaceVariant); },
        this);
    emptyLine_->setObjectName(QStringLiteral("agentPanelEmpty"));
    emptyLine_->setWordWrap(true);
    column_->addWidget(emptyLine_);
  }
  if (controller_) {
    // Runs rebuild() directly from the property change; nothing is queued, despite the name.
    const auto later = [this] { rebuild(); };
    // A notifier works only as long as its object lives, hence the vector. Agents feed the
    // subtitle counts, probe rows and installed clients the groups, probing the spinner, and
    // running the wording of the empty line.
    notifiers_.push_back(controller_->agents.addNotifier(later));
    notifiers_.push_back(controller_->probeRows.addNotifier(later));
    notifiers_.push_back(controller_->installedClients.addNotifier(later));
    notifiers_.push_back(controller_->probing.addNotifier(later));
    notifiers_.push_back(controller_->running.addNotifier(later));
  }
  rebuild();
}

// Ends the subscriptions first, so that no property change can call rebuild() on a panel that is
// being torn down.
AgentPanel::~AgentPanel() {
  notifiers_.clear();
}

ConnectorController* AgentPanel::controller() const {
  return controller_.data();
}

QWidget* AgentPanel::buildHeader() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* icon = new core::IconView(theme::AppIcon::smartToy, 20, header);
  row->addWidget(icon);
  auto* title = new core::ThemedLabel(
      i18n::tr(u"system_agent_toolbar"),
      [](const Theme& t) {
        return t.text.titleSmall.withSize(14).withWeight(600).withColor(t.colors.onSurface);
      },
      header);
  title->setObjectName(QStringLiteral("agentPanelTitle"));
  row->addWidget(title, 1);
  spinner_ = new core::CircularProgressIndicator(18, 2, header);
  spinner_->setObjectName(QStringLiteral("agentPanelProbing"));
  row->addWidget(spinner_);
  reprobe_ = new core::IconButton(theme::AppIcon::refresh, i18n::tr(u"system_re_probe"), header);
  reprobe_->setObjectName(QStringLiteral("agentPanelReprobe"));
  // Nothing waits for this probe; what it finds reaches the panel through the property notifiers.
  connect(reprobe_, &core::IconButton::clicked, this, [this] {
    if (!controller_) return;
    auto probing = controller_->probeAll(true);
    Q_UNUSED(probing);
  });
  row->addWidget(reprobe_);
  return header;
}

void AgentPanel::rebuild() {
  // A missing controller counts as having no clients: the strip then hides and the card shows its
  // not-running line.
  groups_ = controller_ ? groupAgentClients(controller_->probeRows.value(),
                                            controller_->installedClients.value())
                        : QList<AgentClientGroup>();
  if (asStrip_)
    rebuildStrip();
  else
    rebuildPanel();
}

void AgentPanel::rebuildPanel() {
  const bool probing = controller_ && controller_->probing.value();
  // Spinner and re-probe button take turns in the header, so a probe cannot be started from here
  // while one is running.
  spinner_->setVisible(probing);
  reprobe_->setVisible(!probing);
  QStringList subtitles;
  for (const AgentClientGroup& group : std::as_const(groups_))
    subtitles << agentChipSubtitle(group, int(deployedAgentsOfType(group.type.id).size()));
  // Chips that would show the same stay: a probe's start or end must not replace the chip a
  // press is on, which would lose the click.
  if (!chipRow_ || !chipsShow<AgentPanelChip>(chips_, groups_, &subtitles)) {
    chips_.clear();
    // A fresh row each time: the wrap row keeps no way to take items out.
    if (chipRow_) {
      column_->removeWidget(chipRow_);
      delete chipRow_;
    }
    chipRow_ = new RelayWrapRow(this);
    chipRow_->setObjectName(QStringLiteral("agentPanelChips"));
    // Index 1 puts the row between the header and the empty line, also when it replaces an earlier
    // row.
    column_->insertWidget(1, chipRow_);
    for (qsizetype i = 0; i < groups_.size(); ++i) {
      auto* chip = new AgentPanelChip(groups_[i], subtitles[i]);
      // Copied for the lambda, because groups_ is replaced by the next rebuild while the chip may
      // stay.
      const AgentClientType type = groups_[i].type;
      connect(chip, &QAbstractButton::clicked, this, [this, type] {
        auto opening = openClientTypeDialog(type);
        Q_UNUSED(opening);
      });
      chipRow_->addItem(chip);
      // Qt does not by itself show a widget that joins a parent which is already visible.
      chip->show();
      chips_ << chip;
    }
  }
  chipRow_->setVisible(!groups_.isEmpty());
  // With no groups during a probe neither chips nor the empty line appear, only the spinner, as
  // the answer is not known yet.
  const bool showEmpty = groups_.isEmpty() && !probing;
  emptyLine_->setVisible(showEmpty);
  if (showEmpty)
    emptyLine_->setText(i18n::tr(controller_ && controller_->running.value()
                                     ? u"system_no_agent_commands"
                                     : u"system_connector_not_running"));
  updateGeometry();
}

void AgentPanel::rebuildStrip() {
  // As in the panel: chips that would show the same stay.
  if (chips_.isEmpty() || !chipsShow<AgentStripChip>(chips_, groups_)) {
    for (QAbstractButton* chip : std::as_const(chips_)) {
      stripLayout_->removeWidget(chip);
      delete chip;
    }
    chips_.clear();
    // With the chips taken out, the stretch of the previous build is the only item left; the first
    // build finds none. removeItem() hands the item over without deleting it. Left in place, old
    // stretches would pile up ahead of the chips.
    if (QLayoutItem* stretch = stripLayout_->count() ? stripLayout_->itemAt(0) : nullptr) {
      stripLayout_->removeItem(stretch);
      delete stretch;
    }
    for (const AgentClientGroup& group : std::as_const(groups_)) {
      auto* chip = new AgentStripChip(group, stripRow_);
      const AgentClientType type = group.type;
      connect(chip, &QAbstractButton::clicked, this, [this, type] {
        auto opening = openClientTypeDialog(type);
        Q_UNUSED(opening);
      });
      stripLayout_->addWidget(chip);
      chips_ << chip;
    }
    // Takes up the spare width, so the chips stay together at the leading side.
    stripLayout_->addStretch(1);
  }
  // Nothing at all without a group.
  setVisible(!groups_.isEmpty());
}

void AgentPanel::paintEvent(QPaintEvent*) {
  if (asStrip_) return;
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(theme::withOpacity(t.colors.outlineVariant, 0.6), 1));
  p.setBrush(t.palette.surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.card, t.radii.card);
}

void AgentPanel::setCreating(bool creating) {
  // Setting the same value again emits nothing. The field changes before the signal, so a listener
  // that reads creating() sees the new value.
  if (creating_ == creating) return;
  creating_ = creating;
  Q_EMIT creatingChanged(creating);
  rebuild();
}

QList<json::Json> AgentPanel::deployedAgentsOfType(const QString& typeId) const {
  if (!controller_) return {};
  // The namespace is needed: inside the class the plain name finds this member, which hides the
  // free function.
  return connector::deployedAgentsOfType(controller_->agents.value(),
                                         controller_->probeRows.value(), typeId);
}

QList<ConnectorAgentProbe> AgentPanel::probesOfType(const QString& typeId) const {
  if (!controller_) return {};
  return connector::probesOfType(controller_->probeRows.value(), typeId);
}

std::optional<ConnectorInstalledClient>
AgentPanel::installedClientOfType(const QString& typeId) const {
  if (!controller_) return std::nullopt;
  return connector::installedClientOfType(controller_->installedClients.value(), typeId);
}

QString AgentPanel::defaultAgentName(const QString& typeId) const {
  const qint64 now = actions_.nowMs ? actions_.nowMs() : systemNowMs();
  // A name can be suggested without a controller too, from empty lists and the time.
  if (!controller_) return connector::defaultAgentName({}, {}, typeId, now);
  return connector::defaultAgentName(controller_->agents.value(), controller_->probeRows.value(),
                                     typeId, now);
}

core::Task<void> AgentPanel::openClientTypeDialog(AgentClientType type) {
  co_await core::bindTo(this);
  if (!controller_) co_return;
  ClientTypeDialogHooks hooks;
  // The hooks are handed to the dialog and may be called after the panel is gone, so they hold a
  // guarded pointer and test it on each call.
  QPointer<AgentPanel> self = this;
  hooks.restart = [self](QString name) {
    if (!self || !self->controller_) return;
    auto restarting = self->controller_->restartLocalAgent(std::move(name));
    Q_UNUSED(restarting);
  };
  hooks.remove = [self](QString name) {
    if (!self) return;
    auto removing = self->confirmRemoveAgent(std::move(name));
    Q_UNUSED(removing);
  };
  core::Task<ClientTypeDialogChoice> asking =
      showClientTypeDialog(this, controller_.data(), type, creating_, std::move(hooks));
  // A choice of close matches neither branch below and ends the task.
  const ClientTypeDialogChoice choice = co_await asking;
  if (choice == ClientTypeDialogChoice::install) {
    // The callback holds the controller and not the panel, so an install that finishes after the
    // panel is gone still triggers a probe.
    QPointer<ConnectorController> controller = controller_;
    auto onInstalled = [controller] {
      if (!controller) return;
      auto probing = controller->probeAll(true);
      Q_UNUSED(probing);
    };
    core::Task<void> installing =
        showAgentClientInstallDialog(this, controller_.data(), type.id, type.label, onInstalled);
    co_await installing;
  } else if (choice == ClientTypeDialogChoice::add) {
    // The type dialog is gone before the add dialog opens.
    co_await core::delay(kAddDialogDelayMs);
    core::Task<void> adding = openAddAgentDialog(type);
    co_await adding;
  }
}

core::Task<void> AgentPanel::openAddAgentDialog(AgentClientType type) {
  co_await core::bindTo(this);
  core::Task<std::optional<QString>> asking =
      showAddAgentDialog(this, type, defaultAgentName(type.id));
  const std::optional<QString> name = co_await asking;
  // The flag is read again because another add may have begun while the dialog was open. A name of
  // blanks counts as none, and "  dev " is added as "dev".
  if (!name || name->trimmed().isEmpty() || creating_) co_return;
  core::Task<void> adding = addLocalAgent(name->trimmed(), type.id);
  co_await adding;
}

core::Task<void> AgentPanel::addLocalAgent(QString name, QString typeId) {
  if (creating_ || !controller_) co_return;
  // No wait lies between the check above and this call, so two adds cannot both get past it.
  setCreating(true);
  QPointer<AgentPanel> self = this;
  LocalAgentAddPanel panel;
  panel.panel = this;
  // Copied out of actions_, so that the callback below does not read a member of a panel that may
  // be gone.
  const auto openChat = actions_.openChat;
  panel.openChat = [self, openChat](QString agentId, QString title) -> core::Task<void> {
    if (!self || !openChat) return nothingToOpen();
    return openChat(std::move(agentId), std::move(title));
  };
  LocalAgentAddServices services =
      actions_.services ? actions_.services() : LocalAgentAddServices();
  // The flow runs on the controller; this coroutine only waits for it and is not bound to the
  // panel, so the flag below is cleared through the guard.
  core::Task<void> flow = addLocalAgentOn(controller_.data(), std::move(services), std::move(panel),
                                          std::move(name), std::move(typeId));
  co_await flow;
  // Reads the guard and not `this`, since the panel may have been destroyed during the wait.
  if (self) self->setCreating(false);
}

core::Task<void> AgentPanel::confirmRemoveAgent(QString name) {
  // After the question this coroutine uses only its own copies of the controller pointer and the
  // name, so it can go on without the panel.
  QPointer<ConnectorController> controller = controller_;
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"system_remove");
  core::Task<bool> asking = core::showConfirmDialog(
      this, i18n::tr(u"system_confirm_remove_agent", {{QStringLiteral("name"), name}}),
      i18n::tr(u"system_remove_agent"), options);
  const bool confirmed = co_await asking;
  // The null test has to come before binding to the controller, which may have gone while the
  // question was open.
  if (!confirmed || !controller) co_return;
  // The connector addresses its agents by name; the probe afterwards shows the result.
  co_await core::bindTo(controller.data());
  // The result is not read: the probe runs after a failed removal as well, so the chips follow
  // what is really there.
  core::Task<bool> removing = controller->removeLocalAgent(name);
  co_await removing;
  core::Task<void> probing = controller->probeAll(true);
  co_await probing;
}

} // namespace yorb::connector
