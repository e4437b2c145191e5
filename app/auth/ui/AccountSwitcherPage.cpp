/*
 * Shows the saved accounts as a card of rows to tap, with a row for adding an account at the end.
 * The rows keep no state of their own: each calls the controller, and the account rows hold a copy
 * of their account for that. The page observes the controller, rebuilding the card when the
 * accounts or the loaded flag change and laying a veil over everything while it is busy. The
 * custom widgets ask for the theme when they paint, so restyle only has to renew the page's
 * background colours.
 */
#include "auth/ui/AccountSwitcherPage.h"

#include "auth/AccountSwitchController.h"
#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/NetworkImageViews.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/views/AvatarColor.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>

namespace yorb::auth {

namespace {

using theme::AppIcon;
using theme::Theme;

// Shared by the pictures, the letter tiles and the add row's icon box, so the texts of all rows
// start at the same place.
constexpr int kAvatarSide = 44;
constexpr qreal kAvatarRadius = 10;
constexpr int kRowPaddingH = 16;
constexpr int kRowPaddingV = 12;
constexpr int kMaxLines = 2;

// Text of at most two lines, the last one cut with an ellipsis where the text goes on.
class ClampedText : public QWidget {
public:
  using StylePicker = std::function<theme::TextStyle(const Theme&)>;
  // Box layouts call heightForWidth only if the size policy says so, hence the flag set here.
  // Without it a long title would not get the height of its second line. Mouse events pass through
  // to the row, which handles the click.
  ClampedText(const QString& text, StylePicker style, QWidget* parent)
      : QWidget(parent), text_(text), style_(std::move(style)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const QString& text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  // The height follows the lines that will be painted: a text that needs three lines is counted as
  // two, and an empty one gives 0.
  int heightForWidth(int width) const override { return int(lines(width).size()) * lineHeight(); }
  // The 200 is only a nominal width for layouts that ask before one is known; the real height
  // comes from heightForWidth.
  QSize sizeHint() const override { return {200, heightForWidth(200)}; }
  // A minimum width of 0 lets the text shrink and wrap, so a long name does not push the remove
  // button out of the row.
  QSize minimumSizeHint() const override { return {0, lineHeight()}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const theme::TextStyle style = style_(core::themeOf(this));
    painter.setFont(core::themeOf(this).font(style));
    painter.setPen(style.color);
    int y = 0;
    // Uses the same function that measured the height, so what is painted fits the space the
    // layout gave.
    for (const QString& line : lines(width())) {
      painter.drawText(QRect(0, y, width(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += lineHeight();
    }
  }

private:
  QFont font() const { return core::themeOf(this).font(style_(core::themeOf(this))); }
  int lineHeight() const { return QFontMetrics(font()).height(); }
  // Lays the text out line by line and stops at the limit. The font is the one used for painting;
  // with another one the breaks would not match the drawn text.
  QStringList lines(int width) const {
    QStringList out;
    // With no width there is nothing to break against, so the result is no lines and a height of
    // 0.
    if (text_.isEmpty() || width <= 0) return out;
    const QFont f = font();
    const QFontMetrics metrics(f);
    QTextLayout layout(text_, f);
    QTextOption option;
    // Breaks between words where possible and inside a word otherwise, so a long user id without
    // spaces still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      // With a limit of 2 this holds once one line has been stored. If only "aaa" of "aaa bbb ccc"
      // fits the first line, the second gets "bbb ccc", shortened with an ellipsis only when it is
      // too wide. simplified() turns line breaks into spaces, because the rest is drawn as a
      // single line.
      if (out.size() == kMaxLines - 1) {
        // The last line takes the rest of the text, elided.
        const QString rest = text_.mid(line.textStart()).simplified();
        out << metrics.elidedText(rest, Qt::ElideRight, width);
        break;
      }
      // The laid-out line can end with the space it was broken at, which is cut off here.
      out << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
  }

  QString text_;
  StylePicker style_;
};

// The letter avatar on curved corners, under the account's picture.
class RoundedLetterTile : public QWidget {
public:
  RoundedLetterTile(QString name, QColor color, QWidget* parent = nullptr)
      : QWidget(parent), name_(std::move(name)), color_(std::move(color)) {
    setFixedSize(kAvatarSide, kAvatarSide);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kAvatarRadius, kAvatarRadius);
    // The clip has to be set before the tile is painted, since it is what rounds the corners.
    painter.setClipPath(clip);
    core::paintLetterAvatarTile(painter, kAvatarSide, color_, name_);
  }

private:
  QString name_;
  QColor color_;
};

// A row that reacts to a click or Return anywhere on it; it paints a soft highlight under the
// pointer.
class TapRow : public QWidget {
public:
  // The hover attribute makes Qt send the enter and leave events that event() needs for
  // repainting. Tab focus makes the row reachable without a mouse.
  explicit TapRow(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter painter(this);
    painter.fillRect(rect(), theme::withOpacity(core::themeOf(this).palette.text, 0.04));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release must fall inside the row, so a press can be called off by dragging away before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space)
      onTap_();
    else
      QWidget::keyPressEvent(event);
  }
  bool event(QEvent* event) override {
    // Painting depends on underMouse(), and without this update the highlight would neither appear
    // nor vanish until something else caused a repaint.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
    return QWidget::event(event);
  }

private:
  std::function<void()> onTap_;
};

// Account rows and the add row both use this layout, which keeps their margins and spacing equal.
QHBoxLayout* rowLayout(QWidget* row) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(kRowPaddingH, kRowPaddingV, 8, kRowPaddingV);
  layout->setSpacing(12);
  return layout;
}

QWidget* accountRow(AccountSwitchController& controller, const SavedAccount& account,
                    QWidget* parent) {
  // The account is captured by value, so the row does not depend on the list it came from. The
  // controller is captured by reference and must outlive the row.
  auto* row = new TapRow([&controller, account] { controller.switchTo(account); }, parent);
  row->setObjectName(QStringLiteral("accountRow"));
  row->setProperty("userId", account.userId);
  QHBoxLayout* layout = rowLayout(row);

  const QString name = AccountSwitchController::displayName(account);
  // A blank name falls back in two ways: for user "42" the tile shows "?" while the title below
  // shows "42".
  const QString initialFrom = text::isBlank(name) ? QStringLiteral("?") : name;
  // The colour is taken from the user id and not from the name, so a new name leaves it unchanged.
  auto* tile = new RoundedLetterTile(initialFrom, core::avatarColorFor(account.userId));
  auto* avatar = new core::UserNetworkImage(text::trimmed(account.avatarUrl), tile, kAvatarSide,
                                            kAvatarSide, nullptr, row);
  avatar->setCornerRadius(kAvatarRadius);
  // The picture, the texts and the marker let the mouse through, so a click on them counts as a
  // click on the row.
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(avatar, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const QString title = text::isBlank(name) ? account.userId : name;
  auto* titleText = new ClampedText(
      title, [](const Theme& t) { return t.text.bodyLarge.withWeight(600); }, row);
  titleText->setObjectName(QStringLiteral("accountTitle"));
  texts->addWidget(titleText);
  const bool expired = AccountSwitchController::isExpired(account);
  // The hint takes the place of the usual detail line, and the error colour chosen below goes with
  // it.
  const QString detail = expired ? i18n::tr(u"account_switch_expired_hint")
                                 : AccountSwitchController::detailLine(account);
  // An empty detail adds no widget, so the title stands alone without the gap below it.
  if (!detail.isEmpty()) {
    auto* detailText = new ClampedText(
        detail,
        [expired](const Theme& t) {
          return t.text.bodySmall.withColor(expired ? t.colors.error : t.palette.secondaryText);
        },
        row);
    detailText->setObjectName(QStringLiteral("accountDetail"));
    texts->addWidget(detailText);
  }
  layout->addLayout(texts, 1);

  if (controller.isCurrent(account)) {
    auto* marker = new core::IconView(AppIcon::checkCircle, 22, row);
    marker->setObjectName(QStringLiteral("currentMarker"));
    marker->setColor(core::themeOf(parent).palette.accent);
    marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(marker, 0, Qt::AlignVCenter);
  }
  auto* remove =
      new core::IconButton(AppIcon::close, i18n::tr(u"account_switch_remove_title"), row);
  remove->setObjectName(QStringLiteral("removeAccountButton"));
  // Unlike the other contents of the row, the button handles its own clicks, so removing an
  // account does not also switch to it.
  QObject::connect(remove, &QAbstractButton::clicked, row,
                   [&controller, account] { controller.confirmRemove(account); });
  layout->addWidget(remove, 0, Qt::AlignVCenter);
  return row;
}

// The icon of the add row in a box like an avatar's.
class AddIconBox : public QWidget {
public:
  explicit AddIconBox(QWidget* parent) : QWidget(parent) {
    setFixedSize(kAvatarSide, kAvatarSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = core::themeOf(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(t.palette.accent, 0.12));
    painter.drawRoundedRect(QRectF(rect()), kAvatarRadius, kAvatarRadius);
    core::paintIcon(painter, QRectF(rect()), AppIcon::add, 24, t.palette.accent);
  }
};

QWidget* addRow(AccountSwitchController& controller, QWidget* parent) {
  auto* row = new TapRow(
      [&controller] {
        // The veil stops only the mouse. A focused row can still get Return while the controller
        // is busy, so the flag is checked here too.
        if (!controller.busy()) controller.addAccount();
      },
      parent);
  row->setObjectName(QStringLiteral("addAccountRow"));
  QHBoxLayout* layout = rowLayout(row);
  layout->addWidget(new AddIconBox(row), 0, Qt::AlignVCenter);
  auto* label = new core::ThemedLabel(
      i18n::tr(u"account_switch_add_account"),
      [](const Theme& t) { return t.text.bodyLarge.withColor(t.palette.accent).withWeight(500); },
      row);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(label, 1, Qt::AlignVCenter);
  return row;
}

// Black at 20 %, over everything; it takes every click while it is shown.
class Veil : public QWidget {
public:
  explicit Veil(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("busyVeil")); }

protected:
  // An alpha of 51 out of 255 is the 20 %.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 51)); }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  // An event that is not accepted goes on to the parent, here the page, where a release of the
  // back button would leave the page during the work.
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

AccountSwitcherPage::AccountSwitcherPage(AccountSwitchController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("accountSwitcherPage"));
  // Makes Qt fill the page with the Window colour that restyle sets; the title bar needs the same
  // for its own colour.
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  titleBar_ = new QWidget(this);
  titleBar_->setObjectName(QStringLiteral("accountSwitcherTitleBar"));
  titleBar_->setAutoFillBackground(true);
  titleBar_->setMinimumHeight(52);
  auto* bar = new QHBoxLayout(titleBar_);
  bar->setContentsMargins(4, 6, 16, 6);
  bar->setSpacing(4);
  auto* back = new core::IconButton(AppIcon::arrowBack, i18n::tr(u"common_back"), titleBar_);
  back->setObjectName(QStringLiteral("backButton"));
  connect(back, &QAbstractButton::clicked, this, [this] { controller_.back(); });
  bar->addWidget(back);
  auto* title = new core::ThemedLabel(
      i18n::tr(u"account_switch_title"),
      [](const Theme& t) { return t.text.titleMedium.withWeight(600); }, titleBar_);
  bar->addWidget(title, 1);
  column->addWidget(titleBar_);

  auto* scroll = new QScrollArea(this);
  // The content takes the width of the viewport, which is what makes the titles wrap again when
  // the window is resized.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("accountSwitcherContent"));
  auto* contentColumn = new QVBoxLayout(content_);
  contentColumn->setContentsMargins(0, 16, 0, 16);
  contentColumn->setSpacing(0);
  // A holder of its own for the card lets rebuild replace the card while the stretch stays below
  // it.
  body_ = new QWidget(content_);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->addWidget(body_);
  contentColumn->addStretch(1);
  scroll->setWidget(content_);
  column->addWidget(scroll, 1);

  // The veil belongs to no layout; resizeEvent gives it the size of the page.
  veil_ = new Veil(this);
  veil_->hide();

  // The controller asks before removing an account, and this callback supplies the dialog, which
  // opens over this page.
  controller_.setConfirmRemoval([this](QString title, QString message, QString confirmText) {
    core::ConfirmDialogOptions options;
    options.destructive = true;
    options.confirmText = confirmText;
    return core::showConfirmDialog(this, message, title, options);
  });
  // The handles are kept in notifiers_ because dropping one ends its observation.
  const auto onChange = [this] { rebuild(); };
  notifiers_.push_back(controller_.bindableAccounts().addNotifier(onChange));
  notifiers_.push_back(controller_.bindableLoaded().addNotifier(onChange));
  notifiers_.push_back(controller_.bindableBusy().addNotifier([this] {
    veil_->setVisible(controller_.busy());
    // Raised on each change so that it lies above the title bar and the list, which are its
    // siblings.
    veil_->raise();
  }));
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &AccountSwitcherPage::restyle);
  // The notifiers and the theme signal report only later changes, so the present state is applied
  // once here. This must come after titleBar_ and content_ exist, because restyle uses both.
  restyle();
  rebuild();
  veil_->setVisible(controller_.busy());
}

void AccountSwitcherPage::rebuild() {
  // Before the accounts are loaded nothing is built; otherwise the add row would appear alone, as
  // if no account were saved.
  if (!controller_.loaded()) return;
  // The accounts and the loaded flag can both change in one load, and the second call then ends
  // here. An unchanged list keeps its widgets and with them the keyboard focus. The comparison
  // covers the whole record, so a new token or time also causes a rebuild.
  if (card_ && shown_ == controller_.accounts()) return;
  // Deleting the card also takes it out of the layout and destroys its rows, so the pointers in
  // rows_ are dropped right after. On the first call card_ is null, and the delete does nothing.
  delete card_;
  rows_.clear();
  shown_ = controller_.accounts();
  card_ = core::settingsCard({}, body_);
  for (const SavedAccount& account : shown_) {
    QWidget* row = accountRow(controller_, account, card_);
    card_->addRow(row);
    rows_ << row;
  }
  // Added whatever the list holds, so an empty list still gives a card with this one row.
  QWidget* add = addRow(controller_, card_);
  card_->addRow(add);
  rows_ << add;
  body_->layout()->addWidget(card_);
}

// The page and the scrolled content share the background colour, while the title bar gets the
// surface colour. Each starts from an existing palette and changes only the Window role.
void AccountSwitcherPage::restyle() {
  const Theme& t = core::themeOf(this);
  QPalette page = palette();
  page.setColor(QPalette::Window, t.palette.background);
  setPalette(page);
  content_->setPalette(page);
  content_->setAutoFillBackground(true);
  QPalette surface = titleBar_->palette();
  surface.setColor(QPalette::Window, t.palette.surface);
  titleBar_->setPalette(surface);
}

void AccountSwitcherPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  veil_->setGeometry(rect());
  veil_->raise();
}

void AccountSwitcherPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    controller_.back();
    return;
  }
  // Keys not handled here go to the base class, so they can still reach the parent.
  QWidget::keyPressEvent(event);
}

void AccountSwitcherPage::mouseReleaseEvent(QMouseEvent* event) {
  // The mouse's back button is this desktop's back gesture.
  if (event->button() == Qt::BackButton) {
    controller_.back();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

} // namespace yorb::auth
