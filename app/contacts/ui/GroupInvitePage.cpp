/*
 * Shows a group invitation and turns the state of GroupInviteController into one card or an error
 * view. The constructor builds both once and connects the controller's properties to refresh(),
 * which rewrites the whole page from their current values. The button and the retry call the
 * controller and change nothing here; their effect comes back through the properties. The page
 * therefore holds no state of its own beyond its widgets.
 */
#include "contacts/ui/GroupInvitePage.h"

#include "contacts/GroupInviteController.h"
#include "contacts/ui/ContactLabels.h"
#include "contacts/ui/ContactWidgets.h"
#include "contacts/ui/GroupLoadErrorView.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace yorb::contacts {

namespace {

constexpr int kInviteAvatar = 80;
constexpr int kCardWidth = 400;
// The join failure's red.
const QColor kJoinErrorRed = QColor(0xD6, 0x49, 0x49);

} // namespace

// The row starts with an empty value that setValue() fills later. The class gives value_ no
// initial value, so it has to be created here before either accessor runs.
GroupInviteInfoRow::GroupInviteInfoRow(const QString& label, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(12);
  row->addWidget(contactLabel(label, 14, 400, 0.6));
  row->addStretch(1);
  value_ = contactLabel(QString(), 14, 600);
  value_->setObjectName(QStringLiteral("groupInviteInfoValue"));
  row->addWidget(value_);
}

void GroupInviteInfoRow::setValue(const QString& value) {
  value_->setText(value);
}

QString GroupInviteInfoRow::value() const {
  return value_->text();
}

GroupInvitePage::GroupInvitePage(GroupInviteController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("groupInvitePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new core::PageAppBar(i18n::tr(u"group_invite_title"), true);
  layout->addWidget(bar_);
  stack_ = new QStackedWidget;
  layout->addWidget(stack_, 1);

  error_ = new GroupLoadErrorView([this] { controller_.loadInvite(); });
  // The error view must be added before the scroll area: refresh() reaches the card's page as
  // index 1.
  stack_->addWidget(error_);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("groupInviteScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget;
  auto* around = new QVBoxLayout(outer);
  around->setContentsMargins(16, 32, 16, 24);
  auto* card = new SurfaceCard;
  card->setObjectName(QStringLiteral("groupInviteCard"));
  card->setFixedWidth(kCardWidth);
  around->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);
  around->addStretch(1);
  content_ = card;

  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 28, 24, 24);
  column->setSpacing(10);
  avatar_ = new core::LetterAvatar;
  avatar_->setObjectName(QStringLiteral("groupInviteAvatar"));
  avatar_->setFixedSize(kInviteAvatar, kInviteAvatar);
  column->addWidget(avatar_, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  name_ = contactLabel(QString(), 19, 700);
  name_->setObjectName(QStringLiteral("groupInviteName"));
  name_->setAlignment(Qt::AlignCenter);
  name_->setWordWrap(true);
  // Caps the name at about two lines: a line spacing of 24 gives 24 * 2 + 8 = 56 pixels, and a
  // longer name is cut off there instead of stretching the card.
  name_->setMaximumHeight(name_->fontMetrics().lineSpacing() * 2 + 8);
  column->addWidget(name_);
  column->addSpacing(8);
  owner_ = new GroupInviteInfoRow(i18n::tr(u"group_invite_owner"));
  owner_->setObjectName(QStringLiteral("groupInviteOwner"));
  column->addWidget(owner_);
  count_ = new GroupInviteInfoRow(i18n::tr(u"group_invite_member_count"));
  count_->setObjectName(QStringLiteral("groupInviteCount"));
  column->addWidget(count_);
  column->addSpacing(6);
  joinError_ = core::plainLabel();
  joinError_->setObjectName(QStringLiteral("groupInviteJoinError"));
  joinError_->setAlignment(Qt::AlignCenter);
  joinError_->setWordWrap(true);
  {
    // palette() and font() return read-only values, so each is copied, changed and set back. The
    // red is fixed and doesn't come from the theme.
    QPalette palette = joinError_->palette();
    palette.setColor(QPalette::WindowText, kJoinErrorRed);
    joinError_->setPalette(palette);
    QFont f = joinError_->font();
    f.setPixelSize(13);
    joinError_->setFont(f);
  }
  column->addWidget(joinError_);
  join_ = new QPushButton;
  join_->setObjectName(QStringLiteral("groupInviteJoin"));
  join_->setProperty("variant", QStringLiteral("filled"));
  join_->setMinimumHeight(44);
  join_->setCursor(Qt::PointingHandCursor);
  // The busy overlay is a child of the button but in no layout of it, so refresh() has to give it
  // the button's size. Mouse events pass through it to the button.
  joinBusy_ = new QWidget(join_);
  joinBusy_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* busyRow = new QHBoxLayout(joinBusy_);
  busyRow->setContentsMargins(0, 0, 0, 0);
  auto* spinner = new core::CircularProgressIndicator(18, 2.2);
  spinner->setColor(core::themeOf(this).colors.onPrimary);
  busyRow->addWidget(spinner, 0, Qt::AlignCenter);
  joinBusy_->hide();
  // A click calls joinGroup() for members and non-members alike; the page varies just the button's
  // text.
  connect(join_, &QPushButton::clicked, this, [this] { controller_.joinGroup(); });
  column->addWidget(join_);
  scroll->setWidget(outer);
  stack_->addWidget(scroll);

  const auto onChange = [this] { refresh(); };
  // The properties are grouped by value type, since one loop can hold pointers of just one type. A
  // controller value newly read in refresh() needs its notifier here too, or the page won't follow
  // it. The notifiers stop working when notifiers_ is destroyed.
  for (QProperty<QString>* p :
       {&controller_.code, &controller_.sessionId, &controller_.ownerNickname,
        &controller_.errorText, &controller_.joinErrorText})
    notifiers_.push_back(p->addNotifier(onChange));
  notifiers_.push_back(controller_.bindableGroupName().addNotifier(onChange));
  notifiers_.push_back(controller_.memberCount.addNotifier(onChange));
  for (QProperty<bool>* p : {&controller_.isMember, &controller_.loading, &controller_.joining})
    notifiers_.push_back(p->addNotifier(onChange));
  refresh();
}

GroupInvitePage::~GroupInvitePage() = default;

QString GroupInvitePage::nameText() const {
  return name_->text();
}

QString GroupInvitePage::joinErrorText() const {
  // isHidden() tells whether the label itself was hidden, whereas isVisible() would also be false
  // while the page is not on screen. The text can therefore be read before the page is shown.
  return joinError_->isHidden() ? QString() : joinError_->text();
}

bool GroupInvitePage::showsError() const {
  return stack_->currentWidget() == error_;
}

void GroupInvitePage::refresh() {
  const QString error = text::trimmed(controller_.errorText.value());
  const bool nameKnown = !text::trimmed(controller_.groupName()).isEmpty();
  // An error takes over the page only while no group name is known; a name of spaces counts as
  // unknown. With a name the card stays, even though errorText is set.
  if (!error.isEmpty() && !nameKnown) {
    error_->setText(error);
    stack_->setCurrentWidget(error_);
    // A retry in progress blocks a second one, and the button is released when loading changes
    // back and refresh() runs again.
    error_->retryButton()->setEnabled(!controller_.loading.value());
  } else {
    stack_->setCurrentIndex(1);
  }
  const QString shown = controller_.shownName();
  core::LetterAvatarConfig config;
  config.isGroup = true;
  config.name = shown;
  config.color = core::avatarColorFor(shown);
  config.size = kInviteAvatar;
  avatar_->setConfig(config);
  name_->setText(shown);
  const QString owner = text::trimmed(controller_.ownerNickname.value());
  // A blank owner shows as "-", so the row doesn't look broken while the name is unknown.
  owner_->setValue(owner.isEmpty() ? QStringLiteral("-") : owner);
  count_->setValue(QString::number(controller_.memberCount.value()));
  const QString joinError = text::trimmed(controller_.joinErrorText.value());
  joinError_->setText(joinError);
  // Hiding the label, rather than just emptying it, also takes its space out of the column.
  joinError_->setVisible(!joinError.isEmpty());
  const bool joining = controller_.joining.value();
  // Loading disables the button but keeps its text. Joining disables it, clears the text and shows
  // the spinner in its place; once joining is false again, isMember chooses between the enter and
  // join texts.
  join_->setEnabled(!controller_.loading.value() && !joining);
  join_->setText(joining                        ? QString()
                 : controller_.isMember.value() ? i18n::tr(u"group_invite_enter_group")
                                                : i18n::tr(u"group_invite_join_group"));
  joinBusy_->setGeometry(join_->rect());
  joinBusy_->setVisible(joining);
}

} // namespace yorb::contacts
