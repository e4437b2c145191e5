/*
 * Runs a search over sessions and messages through a controller and lists the hits in two groups,
 * each under a header with its count. Typing only stores the text in the controller's query;
 * Return or the button starts the search. Changes of result and loading start a zero-delay timer
 * that runs rebuild(), which shows the progress indicator, the start hint, the no-results text or
 * the rows. A tap on a row goes through openChat(), a tap on a person's avatar to the account
 * page, and both prefer a hook over the default navigation when one is set. Live sessions and
 * friends are optional sources that refine titles, types and avatars.
 */
#include "conversations/ui/LocalSearchPage.h"

#include "chat/ChatNavigation.h"
#include "contacts/FriendService.h"
#include "conversations/LocalSearchController.h"
#include "conversations/ui/ConversationSheets.h"
#include "conversations/ui/SessionListRow.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/FocusOnceShown.h"
#include "core/ui/IconButton.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"
#include "im/ImService.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace yorb::conversations {

namespace {

// Returns the first value that is not blank, trimmed: {"  ", "Ann ", "s7"} gives "Ann". If all are
// blank the result is empty, so callers put the session id last.
QString firstNonEmpty(std::initializer_list<QString> values) {
  for (const QString& v : values) {
    const QString t = text::trimmed(v);
    if (!t.isEmpty()) return t;
  }
  return QString();
}

// The theme is read from the page because the new label has no parent yet.
QLabel* centred(const QString& text, QWidget* page) {
  auto* label = core::plainLabel(text);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  theme::TextStyle style;
  style.size = 14;
  style.color = core::themeOf(page).palette.secondaryText;
  core::applyTextStyle(label, style);
  return label;
}

// The bar of the page: back, the search field, the "搜索" button; the surface colour and a
// hairline below.
class SearchBar : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const theme::Theme& t = core::themeOf(this);
    p.fillRect(rect(), t.palette.surface);
    p.fillRect(
        QRectF(0, height() - t.metrics.dividerThickness, width(), t.metrics.dividerThickness),
        theme::withOpacity(t.colors.outline, 0.3));
  }
};

// The search field in the bar: the bar's fixed height leaves it less room than the fields' usual
// padding asks for around one line, and the line's bottom was cut. Its vertical padding is what
// that room leaves around a line of its font (and the widest border it takes, focused or not).
class BarSearchField : public QLineEdit {
public:
  // room is the height in pixels that the bar leaves for the whole field, borders included. It is
  // fixed for the life of the field; only the font can change the padding afterwards.
  BarSearchField(int room, QWidget* parent) : QLineEdit(parent), room_(room) { fit(); }

protected:
  void changeEvent(QEvent* event) override {
    QLineEdit::changeEvent(event);
    // The base class handles the event first, so fit() measures with the new font.
    if (event->type() == QEvent::FontChange) fit();
  }

private:
  // Computes the vertical padding from the room, the widest border and the line height, and sets
  // it as the field's own style sheet.
  void fit() {
    // Styles may set the font only on polishing; without this call the constructor could measure a
    // different font from the one drawn.
    ensurePolished();
    const theme::InputTheme& in = core::themeOf(this).input;
    // The widest border of all states is used, so the text neither moves nor gets cut when the
    // field gains focus or shows an error. It counts as at least 1 pixel and is rounded up.
    const int border = int(std::ceil(std::max(
        {1.0, in.enabled.width, in.focused.width, in.error.width, in.focusedError.width})));
    // QLineEdit keeps one pixel above and below the line.
    const int line = fontMetrics().height() + 2;
    // With a room of 48, a border of 2 and a font height of 20, the line is 22 and the padding (48
    // - 4 - 22) / 2 = 11. The theme's own top padding is the upper limit, and a font too tall for
    // the room gives 0 instead of a negative value.
    const int pad = std::clamp((room_ - 2 * border - line) / 2, 0, int(in.contentPadding.top()));
    // setStyleSheet() can itself cause a font change event and so call fit() again. Since pad_ is
    // stored before that call, the nested run finds the same value and stops here.
    if (pad == pad_) return;
    pad_ = pad;
    setStyleSheet(
        QStringLiteral("QLineEdit { padding-top: %1px; padding-bottom: %1px; }").arg(pad));
  }

  int room_;
  int pad_ = -1;
};

} // namespace

LocalSearchPage::LocalSearchPage(LocalSearchController& controller, im::ImService* im,
                                 contacts::FriendService* friends, Hooks hooks, QWidget* parent)
    : QWidget(parent), controller_(controller), im_(im), friends_(friends),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("localSearchPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new SearchBar(this);
  bar->setFixedHeight(core::themeOf(this).metrics.toolbarHeight);
  auto* barRow = new QHBoxLayout(bar);
  // Room above and below the field, so that its focus border does not touch the window edge.
  constexpr int kBarInset = 4;
  barRow->setContentsMargins(kBarInset, kBarInset, 8, kBarInset);
  barRow->setSpacing(4);
  auto* back = new core::IconButton(theme::AppIcon::arrowBack, i18n::tr(u"common_back"), bar);
  connect(back, &QAbstractButton::clicked, this, [] {
    if (core::Router* router = core::Router::root()) router->pop();
  });
  barRow->addWidget(back);
  // The inset is subtracted twice, for the top and bottom margins of barRow; the two must change
  // together or the line is cut again.
  field_ = new BarSearchField(core::themeOf(this).metrics.toolbarHeight - 2 * kBarInset, bar);
  field_->setObjectName(QStringLiteral("localSearchField"));
  field_->setPlaceholderText(i18n::tr(u"local_search_hint"));
  field_->addAction(
      conversationGlyphIcon(theme::AppIcon::search, 20, core::themeOf(this).palette.secondaryText),
      QLineEdit::LeadingPosition);
  // The text is set before textChanged is connected, so restoring an earlier query does not write
  // it back to the controller.
  field_->setText(controller_.query.value());
  connect(field_, &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_.query = text; });
  // No text is passed along: each edit has already been stored in query by the time Return or the
  // button gets here.
  const auto search = [this] {
    auto run = controller_.search();
    Q_UNUSED(run);
  };
  connect(field_, &QLineEdit::returnPressed, this, search);
  barRow->addWidget(field_, 1);
  auto* go = new QPushButton(i18n::tr(u"local_search_button"), bar);
  go->setObjectName(QStringLiteral("localSearchButton"));
  go->setProperty("variant", QStringLiteral("text"));
  connect(go, &QPushButton::clicked, this, search);
  barRow->addWidget(go);
  column->addWidget(bar);

  // The pages are numbered by the order in which they are added: 0 progress, 1 start hint, 2 no
  // results, 3 the rows. rebuild() relies on these numbers.
  body_ = new QStackedWidget(this);
  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new core::CircularProgressIndicator(32, 2.5), 0, Qt::AlignCenter);
  body_->addWidget(loading);
  body_->addWidget(centred(i18n::tr(u"local_search_start_hint"), this));
  body_->addWidget(centred(i18n::tr(u"local_search_no_results"), this));
  auto* scroll = core::makeVerticalScrollArea();
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("localSearchList"));
  rows_ = new QVBoxLayout(content_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  scroll->setWidget(content_);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);

  // Several changes in one turn of the event loop rearm the same timer and lead to a single
  // rebuild().
  auto* later = new QTimer(this);
  later->setSingleShot(true);
  later->setInterval(0);
  connect(later, &QTimer::timeout, this, &LocalSearchPage::rebuild);
  const auto schedule = [later] { later->start(); };
  notifiers_.push_back(controller_.result.addNotifier(schedule));
  notifiers_.push_back(controller_.loading.addNotifier(schedule));
  // This is the way back from the controller to the field. The comparison ends the loop between
  // the two, and it keeps setText() from moving the cursor to the end while the user types in the
  // middle. No rebuild is scheduled here, so typing leaves the shown hits alone.
  notifiers_.push_back(controller_.query.addNotifier([this] {
    if (field_->text() != controller_.query.value()) field_->setText(controller_.query.value());
  }));
  // The controller may already hold a result, which is shown at once instead of after the next
  // change.
  rebuild();
  core::focusOnceShown(field_, this);
}

int LocalSearchPage::shownState() const {
  return body_->currentIndex();
}

// Common end of the row taps. A blank session id is ignored, and an empty type counts as
// "private".
void LocalSearchPage::openChat(const QString& sessionId, const QString& title,
                               const QString& type) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  const QString kind = type.isEmpty() ? QStringLiteral("private") : type;
  if (hooks_.openChat) {
    hooks_.openChat(id, title, kind);
    return;
  }
  auto open = chat::openChatPage(id, title, kind);
  Q_UNUSED(open);
}

// The order of the tests matters: loading wins over a result left from an earlier search, and a
// missing result (the start hint) differs from an empty one (no results). These early returns keep
// the old rows on the hidden page; they are cleared once there are new hits to show.
void LocalSearchPage::rebuild() {
  if (controller_.loading.value()) {
    body_->setCurrentIndex(0);
    return;
  }
  const std::optional<LocalSearchResult> result = controller_.result.value();
  if (!result) {
    body_->setCurrentIndex(1);
    return;
  }
  if (result->isEmpty()) {
    body_->setCurrentIndex(2);
    return;
  }
  body_->setCurrentIndex(3);
  while (QLayoutItem* item = rows_->takeAt(0)) {
    // Deleting a layout item leaves its widget alive, so the widget is released separately, and
    // deferred in case it is still handling a signal.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const auto header = [this](const QString& text) {
    auto* label = core::plainLabel(text);
    label->setContentsMargins(16, 12, 16, 6);
    theme::TextStyle style;
    style.size = 13;
    style.weight = 600;
    style.color = core::themeOf(this).palette.secondaryText;
    core::applyTextStyle(label, style);
    rows_->addWidget(label);
  };
  // One hit: its avatar (a person's picture when the live session names one) and its taps.
  const auto addRow = [this](const QString& sessionId, const QString& title, const QString& type,
                             const QString& subtitle, int lines) {
    const std::optional<im::SessionModel> live =
        im_ ? im_->findSession(sessionId) : std::optional<im::SessionModel>();
    SessionListRow::Content c;
    c.name = title;
    c.subtitle = subtitle;
    c.subtitleLines = lines;
    c.avatar.name = title;
    c.avatar.isGroup = type == u"group";
    c.avatar.color = core::avatarColorFor(sessionId);
    c.avatar.size = 44;
    // live is tested first, so the later tests and the uses of *live under person are valid.
    // Without a live session, for a group, with a blank peer id or with peer type 2, the row keeps
    // its coloured avatar, and a tap on it opens the chat.
    const bool person =
        live && type != u"group" && !text::trimmed(live->peerId).isEmpty() && live->peerType != 2;
    if (person && friends_)
      c.avatar.imageUrl = friends_->avatarUrlFor(text::trimmed(live->peerId)).value_or(QString());
    auto* row = new SessionListRow(c);
    row->setObjectName(QStringLiteral("localSearchRow_") + sessionId);
    connect(row, &SessionListRow::tapped, this,
            [this, sessionId, title, type] { openChat(sessionId, title, type); });
    if (person) {
      // live ends with this call while the tap comes later, so the handler keeps a copy. It
      // describes the session as it was at this rebuild.
      const im::SessionModel s = *live;
      const QString avatarUrl = c.avatar.imageUrl;
      connect(row, &SessionListRow::avatarTapped, this, [this, s, title, avatarUrl] {
        const QString peer = text::trimmed(s.peerId);
        QVariantMap args{{QStringLiteral("session_id"), s.sessionId},
                         {QStringLiteral("peer_id"), peer},
                         {QStringLiteral("peer_type"), QString::number(s.peerType)},
                         {QStringLiteral("nickname"), text::trimmed(s.peerNickname)},
                         {QStringLiteral("username"), text::trimmed(s.peerUsername)},
                         {QStringLiteral("avatar_url"), avatarUrl},
                         {QStringLiteral("title"), title}};
        // The route name carries just the ids and the peer type; names and avatar address travel
        // in args. Full encoding turns a space in an id into %20, as in
        // "/account-info?session_id=s1&peer_id=a%20b&peer_type=1".
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("session_id"), s.sessionId);
        query.addQueryItem(QStringLiteral("peer_id"), peer);
        query.addQueryItem(QStringLiteral("peer_type"), QString::number(s.peerType));
        const QString name = QStringLiteral("/account-info?") + query.toString(QUrl::FullyEncoded);
        // The hook replaces the router entirely; with neither of them the tap does nothing.
        if (hooks_.navigate)
          hooks_.navigate(name, args);
        else if (core::Router* router = core::Router::root())
          router->toNamed(name, args);
      });
    } else {
      connect(row, &SessionListRow::avatarTapped, this,
              [this, sessionId, title, type] { openChat(sessionId, title, type); });
    }
    rows_->addWidget(row);
  };
  if (!result->sessions.isEmpty()) {
    header(i18n::tr(u"local_search_sessions_header",
                    {{QStringLiteral("count"), QString::number(result->sessions.size())}}));
    for (const store::LocalSessionHit& hit : result->sessions) {
      const QString title =
          firstNonEmpty({hit.title, hit.peerNickname, hit.peerUsername, hit.sessionId});
      // The type is passed as stored: an empty one is drawn as no group here and becomes "private"
      // in openChat().
      addRow(hit.sessionId, title, hit.type, text::trimmed(hit.lastMessage), 1);
    }
  }
  if (!result->messages.isEmpty()) {
    header(i18n::tr(u"local_search_messages_header",
                    {{QStringLiteral("count"), QString::number(result->messages.size())}}));
    for (const store::LocalMessageHit& hit : result->messages) {
      // Title and type of a message hit are taken from the live session. Without one the row shows
      // the bare session id and opens as a private chat.
      const std::optional<im::SessionModel> live =
          im_ ? im_->findSession(hit.sessionId) : std::optional<im::SessionModel>();
      const QString title =
          live ? firstNonEmpty({live->title, live->peerNickname, hit.sessionId}) : hit.sessionId;
      const QString type = live ? text::trimmed(live->type) : QStringLiteral("private");
      // Every message hit gets its own row, with up to two lines for its text. Hits from the same
      // session therefore share a title and an object name.
      addRow(hit.sessionId, title, type, text::trimmed(hit.content), 2);
    }
  }
  // Added after the last row to keep few hits at the top; the next clearing loop removes it as an
  // item without a widget.
  rows_->addStretch(1);
}

} // namespace yorb::conversations
