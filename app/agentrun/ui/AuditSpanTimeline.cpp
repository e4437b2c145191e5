/*
 * Builds the span timeline and the content references out of one shared AuditDetailState and keeps
 * them in step with it. The constructors lay out the fixed widgets once; after that sync() adds
 * rows or passes load states on to the tiles, and otherwise only switches what is visible. A tap
 * changes nothing here by itself: it calls the state to load a page, open a span or load a chunk,
 * and the result shows when sync() next runs. The state is held through QPointer, so these widgets
 * may outlive it and then simply stop following.
 */
#include "agentrun/ui/AuditSpanTimeline.h"

#include "agentrun/ui/AuditReportViews.h"
#include "agentrun/ui/AuditTokenChart.h"
#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace yorb::agentrun {

namespace {

using json::Json;

// The badge is painted, not a child widget, so the row's layout has to leave room for it: its left
// margin is 36 + 40 + 12 = 88 px. The connector uses the 28 px left of the badge.
constexpr int kBadgeLeft = 36;
constexpr int kBadgeSize = 40;

QLabel* plainLabel(const QString& text, const theme::TextStyle& style, QWidget* parent) {
  auto* label = core::plainLabel(text, parent);
  core::applyTextStyle(label, style);
  return label;
}

// A range of 0 to 0 puts QProgressBar in its busy mode, which suits a chunk load that reports no
// percentage.
QProgressBar* thinBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(3);
  return bar;
}

} // namespace

// ---- AuditSpanRow

AuditSpanRow::AuditSpanRow(const Json& span, bool first, bool last, QWidget* parent)
    : AuditTapArea(parent), first_(first), last_(last) {
  const theme::Theme& t = core::themeOf(this);
  const QString kind = json::textForm(json::field(span, "kind"));
  // The icon is worked out once and kept as a dynamic property, since the span itself is not
  // stored; paintEvent() reads it back under the same name.
  setProperty("kindIcon", QVariant::fromValue(uint(auditSpanKindIcon(kind))));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kBadgeLeft + kBadgeSize + 12, 10, 10, 10);
  row->setSpacing(8);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  title_ = plainLabel(auditSpanTitle(span), t.text.titleSmall.withWeight(600), this);
  title_->setObjectName(QStringLiteral("audit-span-title"));
  title_->setWordWrap(true);
  column->addWidget(title_);
  const QString usage = auditSpanUsageLine(span);
  if (!usage.isEmpty()) {
    QLabel* line = auditMutedLabel(usage, this);
    line->setObjectName(QStringLiteral("audit-span-usage"));
    column->addWidget(line);
  }
  auto* chipsBox = new QWidget(this);
  auto* chips = new AuditWrapLayout(6, 6, chipsBox);
  if (!kind.isEmpty()) chips->addWidget(new AuditChip(kind, {}, chipsBox));
  chips->addWidget(new AuditStatusChip(json::field(span, "status"), true, chipsBox));
  QLabel* duration = auditMutedLabel(auditSpanDurationText(span), chipsBox);
  duration->setWordWrap(false);
  duration->setObjectName(QStringLiteral("audit-span-duration"));
  chips->addWidget(duration);
  // The chips can take more than one line in a narrow row, so the box's height is marked as
  // depending on its width. The row does the same for itself below.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  chipsBox->setSizePolicy(policy);
  column->addWidget(chipsBox);
  row->addLayout(column, 1);
  auto* chevron = new core::IconView(auditIcon(0xE15F), 20, this);
  chevron->setColor(t.palette.secondaryText);
  row->addWidget(chevron, 0, Qt::AlignVCenter);
  QSizePolicy own(QSizePolicy::Expanding, QSizePolicy::Preferred);
  own.setHeightForWidth(true);
  setSizePolicy(own);
}

// Changes only which halves of the connector are painted, so a repaint is enough and the layout is
// left alone.
void AuditSpanRow::setEnds(bool first, bool last) {
  first_ = first;
  last_ = last;
  update();
}

QString AuditSpanRow::title() const {
  return title_->text();
}

// The layout knows nothing of the painted badge, so the height is kept to at least 40 + 20 = 60
// px, which gives the badge 10 px above and below. The width is the layout's own.
QSize AuditSpanRow::sizeHint() const {
  return layout()->sizeHint().expandedTo({0, kBadgeSize + 20});
}

// The title wraps, so the height follows from the width given. It has the same floor of 60 px as
// sizeHint(), or a one-line row could cut into its badge.
int AuditSpanRow::heightForWidth(int width) const {
  const QLayout* l = layout();
  const int h =
      l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
  return qMax(h, kBadgeSize + 20);
}

void AuditSpanRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // A pressed row gets the stronger tint even while hovered, because isDown() decides the opacity.
  if (isHovered() || isDown()) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 14, 14);
    p.fillPath(clip, theme::withOpacity(t.colors.onSurface, isDown() ? 0.08 : 0.04));
  }
  // The connector gets the full row height. Rows are stacked with no spacing, so the lower half of
  // one row's line meets the upper half of the next.
  paintAuditTimelineConnector(p, QSizeF(28, height()), t.colors.primary, first_, last_);
  // Centred on the row's height: a row 80 px high puts the top of the badge at (80 - 40) / 2 = 20.
  const QRectF badge(kBadgeLeft, (height() - kBadgeSize) / 2.0, kBadgeSize, kBadgeSize);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::withOpacity(t.colors.primary, 0.10));
  p.drawRoundedRect(badge, 12, 12);
  core::paintIcon(p, badge, auditIcon(char32_t(property("kindIcon").toUInt())), 21,
                  t.colors.primary);
}

// ---- AuditSpanTimeline

AuditSpanTimeline::AuditSpanTimeline(AuditDetailState* state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("audit-span-timeline"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  spinner_ = new QWidget(this);
  auto* spin = new QVBoxLayout(spinner_);
  spin->setContentsMargins(0, 28, 0, 28);
  spin->addWidget(new core::CircularProgressIndicator(24, 2.5, spinner_), 0, Qt::AlignCenter);
  column->addWidget(spinner_);

  box_ = new AuditTintBox(AuditTintBox::Tint::neutral, 0, 1, 14, this);
  auto* boxColumn = new QVBoxLayout(box_);
  boxColumn->setContentsMargins(4, 6, 4, 6);
  boxColumn->setSpacing(0);
  // The rows have a column of their own inside the box, so that rows appended later still land
  // above the load-more button.
  rowsColumn_ = new QVBoxLayout;
  rowsColumn_->setSpacing(0);
  boxColumn->addLayout(rowsColumn_);
  loadMore_ = new AuditTextButton(0xE246, i18n::tr(u"chat_audit_detail_load_more_spans"), box_);
  loadMore_->setObjectName(QStringLiteral("audit-span-load-more"));
  boxColumn->addWidget(loadMore_, 0, Qt::AlignHCenter);
  column->addWidget(box_);

  emptyBox_ = new AuditTintBox(AuditTintBox::Tint::neutral, 0, 1, 14, this);
  auto* emptyColumn = new QVBoxLayout(emptyBox_);
  emptyColumn->setContentsMargins(16, 16, 16, 16);
  empty_ = auditMutedLabel(i18n::tr(u"chat_audit_detail_no_spans"), emptyBox_);
  empty_->setObjectName(QStringLiteral("audit-span-empty"));
  emptyColumn->addWidget(empty_);
  column->addWidget(emptyBox_);

  connect(loadMore_, &QAbstractButton::clicked, this, [this] {
    if (!state_) return;
    core::Task<void> more = state_->loadMoreSpans();
  });
  sync();
}

// Rows are matched to spans by position and count alone, and existing rows are never refilled, so
// the span list has to grow at its end. Can be called at any time; with the state gone it leaves
// everything as it was.
void AuditSpanTimeline::sync() {
  if (!state_) return;
  const QList<Json>& spans = state_->spans();
  // Fewer spans than rows means the list was started over, so all rows are dropped and built anew
  // below. Deleting a widget also takes it out of its layout.
  if (spans.size() < rows_.size()) {
    qDeleteAll(rows_);
    rows_.clear();
  }
  const qsizetype before = rows_.size();
  // Only the spans without a row get one. Going from 3 rows to 5 spans makes rows 3 and 4, row 4
  // as the last, and row 2 then gives up its end below.
  for (qsizetype i = before; i < spans.size(); ++i) {
    auto* row = new AuditSpanRow(spans[i], i == 0, i + 1 == spans.size(), box_);
    row->setObjectName(QStringLiteral("audit-span-row-%1").arg(i));
    // The handler keeps its own copy, as a reference into the state's list could dangle once that
    // list changes.
    const Json span = spans[i];
    connect(row, &AuditTapArea::clicked, this, [this, span] {
      if (state_) state_->openSpan(span);
    });
    rowsColumn_->addWidget(row);
    rows_ << row;
  }
  // The row that was last is no longer when a page was appended.
  if (before > 0 && before < rows_.size()) rows_[before - 1]->setEnds(before - 1 == 0, false);

  const bool loadingMore = state_->loadingMore();
  // The spinner stands alone only while the first spans are loading; later pages show their
  // progress on the button instead.
  const bool onlySpinner = loadingMore && spans.isEmpty();
  const bool emptyLoaded = state_->spansLoaded() && spans.isEmpty() && !loadingMore;
  spinner_->setVisible(onlySpinner);
  box_->setVisible(!onlySpinner && !emptyLoaded);
  emptyBox_->setVisible(emptyLoaded && !state_->hasMore());
  // An empty page with more to come still needs the button, which lives inside the box, so the box
  // is shown again and the empty text stays away.
  if (emptyLoaded && state_->hasMore()) box_->setVisible(true);
  loadMore_->setVisible(state_->hasMore());
  loadMore_->setBusy(loadingMore);
}

// ---- AuditContentRefTile

AuditContentRefTile::AuditContentRefTile(const Json& item, AuditDetailState* state, QWidget* parent)
    : QWidget(parent), contentId_(json::textForm(json::field(item, "content_id"))) {
  // Without an id there is nothing to load. The tile stays hidden even when its parent is shown,
  // and its child pointers stay null, which is why follow() returns early for it.
  if (contentId_.isEmpty()) {
    setFixedHeight(0);
    hide();
    return;
  }
  setObjectName(QStringLiteral("audit-content-tile-") + contentId_);
  const theme::Theme& t = core::themeOf(this);
  auto* card = new AuditTintBox(AuditTintBox::Tint::neutral, 0, 1, 12, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 10);
  column->setSpacing(8);
  const Json& kind = json::field(item, "kind");
  const Json& bytes = json::field(item, "bytes");
  // A missing kind falls back to a translated word and a missing size to 0, so a kind "prompt"
  // with 2048 bytes reads "prompt · 2048" and then the translated unit.
  const QString first =
      (kind.is_null() ? i18n::tr(u"chat_audit_detail_content_fallback") : json::textForm(kind)) +
      QStringLiteral(" · ") + (bytes.is_null() ? QStringLiteral("0") : json::textForm(bytes)) +
      QLatin1Char(' ') + i18n::tr(u"chat_audit_detail_bytes");
  QLabel* head = plainLabel(first, t.text.bodyMedium.withWeight(600), card);
  head->setObjectName(QStringLiteral("audit-content-tile-title"));
  column->addWidget(head);
  text_ = plainLabel(QString(), theme::TextStyle(t.text.bodySmall), card);
  text_->setObjectName(QStringLiteral("audit-content-tile-text"));
  text_->setWordWrap(true);
  // Contents are shown literally: without this, QLabel could take text that looks like markup for
  // rich text.
  text_->setTextFormat(Qt::PlainText);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->hide();
  column->addWidget(text_);
  progress_ = thinBar(card);
  column->addWidget(progress_);
  loaded_ = auditMutedLabel(i18n::tr(u"chat_audit_detail_content_loaded"), card);
  loaded_->setObjectName(QStringLiteral("audit-content-tile-loaded"));
  column->addWidget(loaded_);
  load_ = new AuditTextButton(0xEFF2, i18n::tr(u"chat_audit_detail_load_text"), card);
  load_->setObjectName(QStringLiteral("audit-content-tile-load"));
  column->addWidget(load_, 0, Qt::AlignLeft);
  // The handler holds a guarded pointer of its own, so a click after the state is destroyed does
  // nothing.
  QPointer<AuditDetailState> detail(state);
  connect(load_, &QAbstractButton::clicked, this, [detail, id = contentId_] {
    if (detail) core::Task<void> chunk = detail->loadContentChunk(id);
  });
  // Shows at once whatever the state has already loaded for this id; without a state the tile
  // starts from an empty load.
  follow(state ? state->contentLoad(contentId_) : AuditContentLoad{});
}

// Exactly one of three things is shown below the text: the bar while loading, the note once the
// end is reached, or the button while more can be fetched.
void AuditContentRefTile::follow(const AuditContentLoad& load) {
  if (contentId_.isEmpty()) return;
  // The text is set again only when it grew: a long one costs a layout.
  if (load.loadedBytes != shownBytes_) {
    // shownBytes_ starts at -1, so the first call passes this check even for a load of 0 bytes.
    shownBytes_ = load.loadedBytes;
    text_->setText(load.text);
    text_->setVisible(!load.text.isEmpty());
  }
  progress_->setVisible(load.loading);
  loaded_->setVisible(!load.loading && load.eof);
  load_->setVisible(!load.loading && !load.eof);
  load_->setGlyph(0xEFF2, i18n::tr(load.text.isEmpty() ? u"chat_audit_detail_load_text"
                                                       : u"chat_audit_detail_load_next_text"));
}

// ---- AuditContentSection

namespace {

// The whole header is the tap target; the arrow only mirrors the state that setOpen() is given.
class SectionHeader : public AuditTapArea {
public:
  explicit SectionHeader(QWidget* parent) : AuditTapArea(parent) {
    const theme::Theme& t = core::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(auditSectionTitle(i18n::tr(u"chat_audit_detail_content_section"), this));
    column->addWidget(
        auditMutedLabel(i18n::tr(u"chat_audit_detail_content_section_subtitle"), this));
    row->addLayout(column, 1);
    arrow_ = new core::IconView(theme::AppIcon::expandMore, 22, this);
    arrow_->setColor(t.palette.secondaryText);
    row->addWidget(arrow_);
  }
  void setOpen(bool open) {
    arrow_->setIcon(open ? theme::AppIcon::expandLess : theme::AppIcon::expandMore);
  }

private:
  core::IconView* arrow_;
};

} // namespace

// Makes only the header and a hidden, empty body. The references are copied because the tiles are
// built from them later, on first expansion.
AuditContentSection::AuditContentSection(const QList<Json>& refs, AuditDetailState* state,
                                         QWidget* parent)
    : QWidget(parent), state_(state), refs_(refs) {
  setObjectName(QStringLiteral("audit-content-section"));
  auto* frame = new AuditTintBox(AuditTintBox::Tint::neutral, 0, 1, 14, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new SectionHeader(frame);
  header_ = header;
  header_->setObjectName(QStringLiteral("audit-content-section-header"));
  column->addWidget(header_);
  body_ = new QWidget(frame);
  auto* tiles = new QVBoxLayout(body_);
  tiles->setContentsMargins(12, 0, 12, 12);
  tiles->setSpacing(10);
  column->addWidget(body_);
  body_->hide();
  connect(header, &AuditTapArea::clicked, this, [this] { setExpanded(!expanded_); });
}

void AuditContentSection::setExpanded(bool expanded) {
  expanded_ = expanded;
  // The cast holds because the constructor puts a SectionHeader in header_ and nothing replaces
  // it.
  static_cast<SectionHeader*>(header_)->setOpen(expanded);
  // The tiles are made when first shown.
  if (expanded && tiles_.isEmpty())
    for (const Json& item : refs_) {
      // state_ may be null by now; the tile accepts that and shows an empty load.
      auto* tile = new AuditContentRefTile(item, state_, body_);
      body_->layout()->addWidget(tile);
      tiles_ << tile;
    }
  body_->setVisible(expanded);
  // Brings the tiles up to date with loads that moved on while the section was closed. It relies
  // on expanded_ being set above, since sync() does nothing for a closed section.
  sync();
}

// Skips a closed section to spare the text layouts; setExpanded() catches up on opening.
void AuditContentSection::sync() {
  if (!state_ || !expanded_) return;
  for (AuditContentRefTile* tile : tiles_)
    tile->follow(state_->contentLoad(tile->contentId()));
}

} // namespace yorb::agentrun
