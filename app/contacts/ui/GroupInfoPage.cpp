/*
 * Shows a group's header and member lines from the properties of GroupInfoController. The
 * constructor builds the progress, error and content pages once and ties four controller
 * properties to refresh(). refresh() chooses the page and refills the header on each run, but
 * calls rebuildMembers() only when the member rows differ from the copy in shown_.
 * rebuildMembers() replaces the tiles and connects the lines of people to the controller's
 * openMember(). Retry in the error view calls the controller again, and the result returns through
 * the same properties.
 */
#include "contacts/ui/GroupInfoPage.h"

#include "contacts/ui/ContactLabels.h"
#include "contacts/ui/ContactWidgets.h"
#include "contacts/ui/GroupLoadErrorView.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace yorb::contacts {

using theme::AppIcon;
using theme::Theme;

namespace {

constexpr int kHeaderAvatar = 72;
constexpr int kMemberAvatar = 48;
// Equals the avatar's 48 plus the margins of 10 above and below it that the tile's layout sets, so
// a change to one of them calls for a change here.
constexpr int kTileHeight = 68;
constexpr int kTilePadding = 16;
constexpr int kTileGap = 12;
constexpr int kMaxContentWidth = 760;

core::ElidedLabel* elided(qreal size, int weight, qreal alpha) {
  // The style is worked out from the theme handed to the function, so the colour is not fixed
  // here. Size, weight and alpha are captured by value because the function outlives this call.
  return new core::ElidedLabel(QString(), [size, weight, alpha](const Theme& t) {
    theme::TextStyle style = t.text.bodyMedium;
    style.size = size;
    style.weight = weight;
    style.color = fadedColor(t.palette.text, alpha);
    return style;
  });
}

// The thin line between two member lines, starting after the avatar column.
class TileDivider : public QWidget {
public:
  TileDivider() { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // 16 + 48 + 12 = 76, the x at which the texts of a tile begin. In a card 700 wide the line
    // covers the remaining 624 pixels.
    const int start = kTilePadding + kMemberAvatar + kTileGap;
    p.fillRect(QRect(start, 0, width() - start, 1), core::themeOf(this).palette.divider);
  }
};

// Takes the first rows in their given order, up to kGroupHeaderAvatarMembers. The limit is tested
// before the append, so a shorter list is simply taken whole.
QList<core::SessionMember> headerMembers(const QList<GroupMemberItem>& rows) {
  QList<core::SessionMember> out;
  for (const GroupMemberItem& row : rows) {
    if (out.size() == kGroupHeaderAvatarMembers) break;
    out.append(
        core::SessionMember{row.memberId, int(row.memberType), row.displayName, row.avatarUrl});
  }
  return out;
}

} // namespace

// ---- A member line -----------------------------------------------------------------------------

GroupMemberTile::GroupMemberTile(const GroupMemberItem& item, QWidget* parent)
    : QAbstractButton(parent), item_(item) {
  setObjectName(QStringLiteral("groupMemberTile_") + item.memberId);
  setAttribute(Qt::WA_Hover);
  const bool person = item.isPerson();
  // A line that isn't a person stays enabled too. What sets it apart is the arrow cursor, the
  // missing focus, hover tint and chevron, and that rebuildMembers() connects no click to it.
  setEnabled(true);
  setCursor(person ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(person ? Qt::StrongFocus : Qt::NoFocus);
  setAccessibleName(item.displayName);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kTilePadding, 10, kTilePadding, 10);
  row->setSpacing(kTileGap);
  core::LetterAvatarConfig config;
  config.name = item.displayName;
  config.color = core::avatarColorFor(item.memberId);
  config.imageUrl = text::trimmed(item.avatarUrl);
  config.size = kMemberAvatar;
  auto* avatar = new core::LetterAvatar(config);
  avatar->setObjectName(QStringLiteral("groupMemberAvatar"));
  avatar->setFixedSize(kMemberAvatar, kMemberAvatar);
  row->addWidget(avatar);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = elided(15, 600, 1.0);
  name->setObjectName(QStringLiteral("groupMemberName"));
  name->setText(item.displayName);
  texts->addWidget(name);
  auto* subtitle = elided(12.5, 400, 0.6);
  subtitle->setObjectName(QStringLiteral("groupMemberSubtitle"));
  subtitle->setText(subtitleOf(item));
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);

  if (const QString badge = badgeOf(item); !badge.isEmpty()) {
    const Theme& t = core::themeOf(this);
    // One ink serves both the text and, at 12 percent, the fill of the chip: the accent for the
    // user, green for a friend.
    const QColor ink = item.isMe ? t.palette.accent : kContactsGreen;
    auto* chip = new StatusChip(badge, ink, fadedColor(ink, 0.12));
    chip->setObjectName(QStringLiteral("groupMemberBadge"));
    row->addWidget(chip, 0, Qt::AlignVCenter);
  }
  if (person) {
    auto* chevron = new core::IconView(AppIcon::chevronRight, 20);
    chevron->setColor(fadedColor(core::themeOf(this).palette.text, 0.35));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
  }
  // The line takes the presses, not its parts.
  for (QWidget* child : findChildren<QWidget*>())
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The username is trimmed first: " ann " gives "@ann", while a username of spaces falls through to
// the id "42" of a person or to "AI" for an agent.
QString GroupMemberTile::subtitleOf(const GroupMemberItem& item) {
  const QString username = text::trimmed(item.username);
  if (!username.isEmpty()) return u'@' + username;
  if (item.isPerson()) return item.memberId;
  return QStringLiteral("AI");
}

QString GroupMemberTile::badgeOf(const GroupMemberItem& item) {
  // The order matters: a row flagged as both the user and a friend gets the user's badge.
  if (item.isMe) return i18n::tr(u"group_info_me");
  if (item.isFriend) return i18n::tr(u"group_info_friend");
  return QString();
}

QSize GroupMemberTile::sizeHint() const {
  return {320, kTileHeight};
}

// QAbstractButton leaves painting to its subclasses. This draws just the tint behind the child
// widgets, which paint themselves, so an early return still leaves the avatar and texts on screen.
// A press gives 0.08 and hovering alone 0.04.
void GroupMemberTile::paintEvent(QPaintEvent*) {
  if (!item_.isPerson() || !(underMouse() || isDown())) return;
  QPainter p(this);
  p.fillRect(rect(), fadedColor(core::themeOf(this).palette.text, isDown() ? 0.08 : 0.04));
}

void GroupMemberTile::enterEvent(QEnterEvent* e) {
  // The tint depends on underMouse(), so entering and leaving must ask for a repaint. update()
  // only queues it, and the paint then sees the new state.
  update();
  QAbstractButton::enterEvent(e);
}

void GroupMemberTile::leaveEvent(QEvent* e) {
  update();
  QAbstractButton::leaveEvent(e);
}

// ---- The page ----------------------------------------------------------------------------------

GroupInfoPage::GroupInfoPage(GroupInfoController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("groupInfoPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new core::PageAppBar(i18n::tr(u"group_info_title"), true);
  layout->addWidget(bar_);

  stack_ = new QStackedWidget;
  layout->addWidget(stack_, 1);

  progress_ = new QWidget;
  progress_->setObjectName(QStringLiteral("groupInfoProgress"));
  auto* centre = new QVBoxLayout(progress_);
  centre->addStretch(1);
  centre->addWidget(new core::CircularProgressIndicator(32, 3), 0, Qt::AlignHCenter);
  centre->addStretch(1);
  stack_->addWidget(progress_);

  // The callback holds this page's pointer; the view belongs to the page's stack and goes with it.
  error_ = new GroupLoadErrorView([this] { controller_.loadGroupDetail(); });
  stack_->addWidget(error_);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("groupInfoScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget;
  auto* around = new QHBoxLayout(outer);
  around->setContentsMargins(16, 16, 16, 24);
  auto* body = new QWidget;
  // Keeps lines readable in a wide window: of 1000 pixels the margins take 32, the body 760, and
  // the other 208 are split into 104 on either side.
  body->setMaximumWidth(kMaxContentWidth);
  around->addWidget(body);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* header = new SurfaceCard;
  header->setObjectName(QStringLiteral("groupInfoHeader"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 16, 16, 16);
  headerRow->setSpacing(16);
  avatar_ = new core::LetterAvatar;
  avatar_->setObjectName(QStringLiteral("groupInfoAvatar"));
  avatar_->setFixedSize(kHeaderAvatar, kHeaderAvatar);
  headerRow->addWidget(avatar_);
  auto* headerTexts = new QVBoxLayout;
  headerTexts->setSpacing(6);
  headerTexts->addStretch(1);
  title_ = elided(19, 700, 1.0);
  title_->setObjectName(QStringLiteral("groupInfoTitle"));
  headerTexts->addWidget(title_);
  count_ = contactLabel(QString(), 13, 400, 0.6);
  count_->setObjectName(QStringLiteral("groupInfoCount"));
  headerTexts->addWidget(count_);
  headerTexts->addStretch(1);
  headerRow->addLayout(headerTexts, 1);
  column->addWidget(header);

  auto* heading = contactLabel(i18n::tr(u"group_info_members"), 14, 600, 0.7);
  heading->setObjectName(QStringLiteral("groupInfoMembersHeading"));
  heading->setContentsMargins(4, 8, 4, 0);
  column->addWidget(heading);

  membersCard_ = new SurfaceCard;
  membersCard_->setObjectName(QStringLiteral("groupInfoMembers"));
  membersColumn_ = new QVBoxLayout(membersCard_);
  membersColumn_->setContentsMargins(0, 6, 0, 6);
  membersColumn_->setSpacing(0);
  column->addWidget(membersCard_);
  column->addStretch(1);
  scroll_->setWidget(outer);
  stack_->addWidget(scroll_);

  // One handler serves all four properties, so a load that changes several of them runs refresh()
  // several times. The comparison with shown_ keeps those extra runs from building the tiles
  // again.
  const auto onChange = [this] { refresh(); };
  notifiers_.push_back(controller_.loading.addNotifier(onChange));
  notifiers_.push_back(controller_.errorText.addNotifier(onChange));
  notifiers_.push_back(controller_.members.addNotifier(onChange));
  notifiers_.push_back(controller_.title.addNotifier(onChange));
  refresh();
}

GroupInfoPage::~GroupInfoPage() = default;

// Defined here because the header only forward-declares QScrollArea, and turning it into a QWidget
// pointer needs the full class.
QWidget* GroupInfoPage::content() const {
  return scroll_;
}

QString GroupInfoPage::headerTitleText() const {
  return title_->text();
}

QString GroupInfoPage::memberCountText() const {
  return count_->text();
}

void GroupInfoPage::refresh() {
  const QList<GroupMemberItem> rows = controller_.members.value();
  const QString error = text::trimmed(controller_.errorText.value());
  // Both the ring and the error view require that there are no rows, so a reload that fails with
  // five members on screen leaves them there. Loading is tested first, so a retry shows the ring
  // even if the previous error text is still set. No rows, no load and no error leads to the
  // content page with its empty note.
  if (controller_.loading.value() && rows.isEmpty()) {
    stack_->setCurrentWidget(progress_);
  } else if (!error.isEmpty() && rows.isEmpty()) {
    error_->setText(error);
    stack_->setCurrentWidget(error_);
  } else {
    stack_->setCurrentWidget(scroll_);
  }

  const QString headerTitle = controller_.headerTitle();
  title_->setText(headerTitle);
  // Exactly one member takes the singular text; 0, 2 and more take the other one.
  count_->setText(
      i18n::tr(rows.size() == 1 ? u"group_info_member_count_one" : u"group_info_member_count",
               {{QStringLiteral("count"), QString::number(rows.size())}}));
  core::LetterAvatarConfig config;
  config.isGroup = true;
  config.name = headerTitle;
  config.color = core::avatarColorFor(controller_.avatarKey());
  config.members = headerMembers(rows);
  config.size = kHeaderAvatar;
  avatar_->setConfig(config);
  // shown_ starts empty, so an empty first list would compare as equal. shownOnce_ forces that
  // first build, without which the empty note would never be made.
  if (!shownOnce_ || rows != shown_) rebuildMembers();
}

void GroupInfoPage::rebuildMembers() {
  shownOnce_ = true;
  shown_ = controller_.members.value();
  // tiles() hands these pointers out, so the list is emptied before the widgets behind them are
  // deleted.
  tiles_.clear();
  while (QLayoutItem* item = membersColumn_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (shown_.isEmpty()) {
    auto* empty = contactLabel(i18n::tr(u"chat_members_empty"), 14, 400, 0.6);
    empty->setObjectName(QStringLiteral("groupInfoMembersEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(16, 22, 16, 22);
    membersColumn_->addWidget(empty);
    return;
  }
  for (qsizetype i = 0; i < shown_.size(); ++i) {
    // Dividers stand between lines, not after the last: three members give five widgets in the
    // column, and tile i sits at position 2 * i there but at i in tiles_.
    if (i > 0) membersColumn_->addWidget(new TileDivider);
    auto* tile = new GroupMemberTile(shown_.at(i));
    // The click handler gets its own copy of the row, because shown_ is replaced at the next
    // rebuild.
    const GroupMemberItem item = shown_.at(i);
    if (item.isPerson())
      connect(tile, &QAbstractButton::clicked, this,
              [this, item] { controller_.openMember(item); });
    membersColumn_->addWidget(tile);
    tiles_.append(tile);
  }
}

} // namespace yorb::contacts
