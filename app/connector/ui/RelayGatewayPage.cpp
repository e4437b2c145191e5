/*
 * Draws the relay gateway page: a balance card above three tabs for settings, spending ledger and
 * top-ups, with the dialogs that act on them. The page keeps no account data itself; a
 * RelayGatewayPageState holds it, user actions go to that object, and its change signals bring
 * control back to the rebuild methods. A rebuild creates a fresh widget tree from the state and
 * hands it to setTabContent, which destroys the previous one. Tab buttons, stacked pages and
 * scroll areas share one index order, so all three must be built in the same sequence. The
 * constructor creates the widgets, connects the signals, fills each tab once and only then starts
 * the load.
 */
#include "connector/ui/RelayGatewayPage.h"

#include "connector/local/ConnectorController.h"
#include "connector/relay/GatewayRelayService.h"
#include "connector/relay/RelayGatewayFormat.h"
#include "connector/ui/RelayAgentSection.h"
#include "connector/ui/RelayGatewayDialogs.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/AppIcons.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace yorb::connector {

namespace {

using theme::AppIcon;
using theme::Theme;

// Credits read green on both themes; the theme has no colour of that role.
QColor creditColor(const Theme& t) {
  return t.isDark() ? QColor(0x66, 0xBB, 0x6A) : QColor(0x2E, 0x7D, 0x32);
}

// A glyph of the icon font as a button icon.
QIcon glyphIcon(AppIcon icon, const QColor& color, int px = 18) {
  // The pixmap has twice the pixels in each direction and a device ratio of 2, so painting still
  // uses logical units: with px = 18 it is 36 by 36 pixels, and the glyph is centred in an 18 by
  // 18 rectangle.
  QPixmap pixmap(px * 2, px * 2);
  pixmap.setDevicePixelRatio(2);
  // A new QPixmap has undefined contents, so it must be cleared before only the glyph is drawn on
  // it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setFont(theme::iconFont(px));
  p.setPen(color);
  p.drawText(QRect(0, 0, px, px), Qt::AlignCenter, theme::iconGlyph(icon));
  return QIcon(pixmap);
}

core::ThemedLabel* bodyText(const QString& text, QWidget* parent) {
  // Font and colour are given as a function of the theme, not as fixed values, so the label can
  // work them out from whichever theme it is handed.
  auto* label = new core::ThemedLabel(
      text, [](const Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
      parent);
  label->setWordWrap(true);
  return label;
}

core::ThemedLabel* smallText(const QString& text, QWidget* parent) {
  auto* label = new core::ThemedLabel(
      text, [](const Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      parent);
  label->setWordWrap(true);
  return label;
}

// Paints the theme's card behind its children.
class CardSurface : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the outline inside the widget: the 0.5 wide pen is centred on the
    // path and so covers 0.25 to 0.75 pixels from the edge, where a path on the edge itself would
    // lose half its line.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.card, t.radii.card);
    p.setPen(QPen(t.colors.outlineVariant, 0.5));
    p.setBrush(t.colors.surface);
    p.drawPath(path);
  }
};

// A tab of amount rows: one card, the rest of the height left free.
QWidget* rowsCardView(const QList<QWidget*>& rows) {
  // Created without a parent, because setTabContent passes it to a scroll area, which takes
  // ownership.
  auto* view = new QWidget;
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(4, 12, 4, 24);
  column->addWidget(core::settingsCard(rows, view));
  // The stretch takes the spare height, so a card with few rows stays at the top instead of being
  // pulled to the full height of the tab.
  column->addStretch(1);
  return view;
}

} // namespace

// --- tab button ---

RelayTabButton::RelayTabButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  // A checkable button flips its own state on each click, even when it is already checked; the
  // page's click handler has to put the state right afterwards.
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

QSize RelayTabButton::sizeHint() const {
  const Theme& t = core::themeOf(this);
  const QFontMetrics fm(t.font(t.text.titleSmall));
  // Measured at the style's own weight, while painting uses 500 or 600. The 32 pixels of padding
  // absorb the difference, as the text is elided only beyond the width less 8.
  return {fm.horizontalAdvance(text()) + 32, 44};
}

void RelayTabButton::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fg = isChecked() ? t.colors.primary : t.colors.onSurfaceVariant;
  p.setPen(fg);
  p.setFont(t.font(t.text.titleSmall.withWeight(isChecked() ? 600 : 500)));
  const QFontMetrics fm(p.font());
  p.drawText(rect().adjusted(0, 0, 0, -3), Qt::AlignCenter,
             fm.elidedText(text(), Qt::ElideRight, width() - 8));
  if (isChecked()) {
    // The bar is a little wider than the text but keeps 8 pixels free on each side. A 60 pixel
    // text in a 92 pixel tab gives min(76, 68) = 68, starting at x = 12. It fills the 3 pixels at
    // the bottom that the text rectangle leaves out.
    const int w = qMin(width() - 16, fm.horizontalAdvance(text()) + 8);
    QPainterPath bar;
    bar.addRoundedRect(QRectF((width() - w) / 2.0, height() - 3, w, 3), 1.5, 1.5);
    p.fillPath(bar, t.colors.primary);
  }
}

// --- rows ---

RelayAmountRow::RelayAmountRow(const QString& title, const QString& subtitle, const QString& amount,
                               QColor amountColor, QWidget* parent)
    : QWidget(parent), title_(title), subtitle_(subtitle), amount_(amount), color_(amountColor) {
  // The width may grow with the card, while the height stays at the 60 of the size hint, which the
  // painting relies on to fit two lines.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RelayAmountRow::sizeHint() const {
  return {320, 60};
}

void RelayAmountRow::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRect inner = rect().adjusted(16, 10, -16, -10);
  const QFont amountFont = t.font(t.text.titleSmall.withWeight(600));
  const QFontMetrics am(amountFont);
  // The amount is measured first and the texts get the rest, but it may take no more than half the
  // row. In a 320 pixel row the inner width is 288, so an amount of 60 gets 62 pixels and leaves
  // 288 - 62 - 16 = 210 for title and subtitle.
  const int amountWidth = qMin(am.horizontalAdvance(amount_) + 2, inner.width() / 2);
  p.setFont(amountFont);
  p.setPen(color_);
  p.drawText(QRect(inner.right() - amountWidth, inner.top(), amountWidth, inner.height()),
             Qt::AlignRight | Qt::AlignVCenter, am.elidedText(amount_, Qt::ElideLeft, amountWidth));
  const int textWidth = inner.width() - amountWidth - 16;
  const QFont titleFont = t.font(t.text.bodyLarge);
  const QFont subFont = t.font(t.text.bodySmall);
  const QFontMetrics tm(titleFont);
  const QFontMetrics sm(subFont);
  p.setFont(titleFont);
  p.setPen(t.palette.text);
  p.drawText(QRect(inner.left(), inner.top(), textWidth, tm.height()), Qt::AlignLeft,
             tm.elidedText(title_, Qt::ElideRight, textWidth));
  p.setFont(subFont);
  p.setPen(t.palette.secondaryText);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a 60 pixel row the
  // inner area spans 10 to 49, so a 14 pixel line starts at 36 and ends exactly at 49.
  p.drawText(QRect(inner.left(), inner.bottom() - sm.height() + 1, textWidth, sm.height()),
             Qt::AlignLeft, sm.elidedText(subtitle_, Qt::ElideRight, textWidth));
}

RelayMappingRow::RelayMappingRow(const QString& client, const QString& target,
                                 const QString& priceLine, QWidget* parent)
    : QWidget(parent), client_(client), target_(target), price_(priceLine),
      delete_(new core::IconButton(AppIcon::deleteForever,
                                   i18n::tr(u"gateway_relay_delete_mapping"), this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  delete_->setObjectName(QStringLiteral("relayMappingDelete"));
  delete_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 8, 0);
  // The stretch pushes the button to the right edge; the texts are not widgets but are painted by
  // paintEvent to the left of it.
  row->addStretch(1);
  row->addWidget(delete_, 0, Qt::AlignVCenter);
  // The client name is the key of a mapping, so it is all the receiver needs to know which entry
  // to delete.
  connect(delete_, &core::IconButton::clicked, this, [this] { Q_EMIT deleteRequested(client_); });
}

QSize RelayMappingRow::sizeHint() const {
  return {320, 60};
}

void RelayMappingRow::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Room for the button is taken from the painted area. The layout keeps 8 pixels to the right of
  // the button and 16 are subtracted here, so 8 remain between text and button.
  const QRect inner = rect().adjusted(16, 10, -(16 + delete_->sizeHint().width()), -10);
  const QFont nameFont = t.font(t.text.bodyLarge);
  const QFont boldFont = t.font(t.text.bodyLarge.withWeight(700));
  const QFont subFont = t.font(t.text.bodySmall);
  const QFontMetrics nm(nameFont);
  const QFontMetrics bm(boldFont);
  const QFontMetrics sm(subFont);
  const QString arrow = QStringLiteral("  \u2192  ");
  const int arrowWidth = nm.horizontalAdvance(arrow);
  // Each name gets what it needs, and half of what is left over when both are too long.
  const int room = qMax(0, inner.width() - arrowWidth);
  // Two pixels over the rounded widths, so a name that fits is never elided.
  int clientWidth = nm.horizontalAdvance(client_) + 2;
  int targetWidth = bm.horizontalAdvance(target_) + 2;
  // With room = 200, widths of 60 and 220 become 60 and 140, since the short name keeps its size
  // and the other takes the remainder. Widths of 150 and 150 become 100 each. When both fit,
  // neither is changed and the spare space stays at the right.
  if (clientWidth + targetWidth > room) {
    const int half = room / 2;
    if (clientWidth <= half)
      targetWidth = room - clientWidth;
    else if (targetWidth <= half)
      clientWidth = room - targetWidth;
    else
      clientWidth = targetWidth = half;
  }
  const int lineHeight = nm.height();
  // x moves on by the width granted to each part, not by the text drawn, so client, arrow and
  // target follow each other without overlapping even when a name is elided.
  int x = inner.left();
  p.setPen(t.palette.text);
  p.setFont(nameFont);
  p.drawText(QRect(x, inner.top(), clientWidth, lineHeight), Qt::AlignLeft,
             nm.elidedText(client_, Qt::ElideRight, clientWidth));
  x += clientWidth;
  p.setPen(t.palette.secondaryText);
  p.drawText(QRect(x, inner.top(), arrowWidth, lineHeight), Qt::AlignLeft, arrow);
  x += arrowWidth;
  p.setPen(t.palette.text);
  p.setFont(boldFont);
  p.drawText(QRect(x, inner.top(), targetWidth, lineHeight), Qt::AlignLeft,
             bm.elidedText(target_, Qt::ElideRight, targetWidth));
  p.setFont(subFont);
  p.setPen(t.palette.secondaryText);
  p.drawText(QRect(inner.left(), inner.bottom() - sm.height() + 1, inner.width(), sm.height()),
             Qt::AlignLeft, sm.elidedText(price_, Qt::ElideRight, inner.width()));
}

// --- page ---

RelayGatewayPage::RelayGatewayPage(GatewayRelayService* service, ConnectorController* connector,
                                   bool active, QWidget* parent)
    : QWidget(parent), state_(new RelayGatewayPageState(service, connector, this)) {
  setObjectName(QStringLiteral("relayGatewayPage"));
  state_->setActive(active);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* top = new QVBoxLayout;
  top->setContentsMargins(16, 16, 16, 0);
  top->addWidget(buildBalanceCard());
  column->addLayout(top);

  auto* tabRow = new QHBoxLayout;
  tabRow->setContentsMargins(12, 8, 12, 0);
  tabRow->setSpacing(0);
  const QString labels[] = {YORB_TR_KEY("gateway_relay_tab_settings"),
                            YORB_TR_KEY("gateway_relay_tab_ledger"),
                            YORB_TR_KEY("gateway_relay_tab_topups")};
  // The index i ties a button to its label, its stacked page and the tab number the state uses.
  for (int i = 0; i < 3; ++i) {
    auto* tab = new RelayTabButton(i18n::tr(labels[i]), this);
    tab->setObjectName(QStringLiteral("relayTab%1").arg(i));
    tab->setChecked(i == state_->lastTab());
    connect(tab, &QAbstractButton::clicked, this, [this, i] {
      // The click has already toggled the button by now. Tapping the current tab would therefore
      // leave it unchecked, so its mark is set again from the tab the state reports after the
      // selection.
      state_->selectTab(i);
      tabs_[i]->setChecked(state_->lastTab() == i);
    });
    tabRow->addWidget(tab);
    tabs_.append(tab);
  }
  tabRow->addStretch(1);
  // The desktop's pull-to-refresh.
  refresh_ = new core::IconButton(AppIcon::refresh, i18n::tr(u"common_refresh"), this);
  refresh_->setObjectName(QStringLiteral("relayRefresh"));
  tabRow->addWidget(refresh_, 0, Qt::AlignVCenter);
  column->addLayout(tabRow);
  // A plain one pixel widget with no colour of its own; applyBackground finds it by its object
  // name and fills it, so the name must stay the same in both places.
  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  divider->setObjectName(QStringLiteral("relayTabDivider"));
  column->addWidget(divider);

  // The order of these names decides the index of each scroll area in scrolls_, which the rebuild
  // methods and the row getters use to reach their tab.
  stack_ = new QStackedWidget(this);
  for (const char* name : {"relaySettingsTab", "relayLedgerTab", "relayTopupsTab"})
    stack_->addWidget(tabScroll(QString::fromLatin1(name)));
  stack_->setCurrentIndex(state_->lastTab());
  column->addWidget(stack_, 1);

  // Gives the state a way to ask the user for a model without knowing about dialogs; it supplies
  // the title and waits for the answer.
  state_->setModelPicker([this](QString title) { return pickRelayModel(std::move(title)); });
  // Created once and kept hidden under the page. The settings rebuild moves it into each new list,
  // so the section keeps whatever state it has.
  agentSection_ = new RelayAgentSection(state_, this);
  agentSection_->hide();

  auto* shortcut = new QShortcut(QKeySequence::Refresh, this);
  // The shortcut works only while the page or one of its children has the focus.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] { state_->loadAll(); });
  connect(refresh_, &core::IconButton::clicked, this, [this] { state_->loadAll(); });
  // Brings all buttons and the stack in line with the state, also when the change did not start
  // with a click. setChecked does not emit clicked, so this cannot loop back into selectTab.
  connect(state_, &RelayGatewayPageState::tabChanged, this, [this](int index) {
    for (int i = 0; i < tabs_.size(); ++i)
      tabs_[i]->setChecked(i == index);
    stack_->setCurrentIndex(index);
  });
  // The end of a load rebuilds through the changes it announces; its start shows the progress.
  connect(state_, &RelayGatewayPageState::loadingChanged, this, [this] {
    showBalance();
    if (state_->pageLoading()) rebuildSettings();
  });
  connect(state_, &RelayGatewayPageState::walletChanged, this, &RelayGatewayPage::showBalance);
  connect(state_, &RelayGatewayPageState::settingsChanged, this,
          &RelayGatewayPage::rebuildSettings);
  connect(state_, &RelayGatewayPageState::ledgerChanged, this, &RelayGatewayPage::rebuildLedger);
  connect(state_, &RelayGatewayPageState::topupsChanged, this, &RelayGatewayPage::rebuildTopups);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &RelayGatewayPage::applyBackground);
  // Needs the scroll areas and the divider to exist, as it colours them directly.
  applyBackground();

  // The first fill is explicit, because no change signal has reached the page yet and the tabs
  // hold no widget until these calls.
  showBalance();
  rebuildSettings();
  rebuildLedger();
  rebuildTopups();
  // Started last, so the signals of the load find their connections in place.
  state_->loadAll();
}

RelayGatewayPage* RelayGatewayPage::create(core::ServiceRegistry& registry, bool active,
                                           QWidget* parent) {
  return new RelayGatewayPage(GatewayRelayService::ensureRegistered(registry),
                              ConnectorController::ensureRegistered(registry), active, parent);
}

void RelayGatewayPage::applyBackground() {
  const Theme& t = core::themeOf(this);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, t.palette.background);
  setPalette(palette);
  setAutoFillBackground(true);
  // Each viewport paints its own background, so colouring the page alone would not be enough for
  // the tabs.
  for (QScrollArea* scroll : scrolls_) {
    scroll->viewport()->setPalette(palette);
    scroll->viewport()->setAutoFillBackground(true);
  }
  if (auto* divider = findChild<QWidget*>(QStringLiteral("relayTabDivider"))) {
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, t.palette.divider);
    divider->setPalette(line);
    divider->setAutoFillBackground(true);
  }
}

QWidget* RelayGatewayPage::buildBalanceCard() {
  auto* card = new CardSurface(this);
  card->setObjectName(QStringLiteral("relayBalanceCard"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  left->addWidget(new core::ThemedLabel(
      i18n::tr(u"gateway_relay_balance_title"),
      [](const Theme& t) { return t.text.labelMedium.withColor(t.palette.secondaryText); }, card));
  auto* amountRow = new QHBoxLayout;
  amountRow->setSpacing(0);
  balance_ = new core::ThemedLabel(
      QString(),
      [](const Theme& t) {
        return t.text.headlineMedium.withWeight(700).withColor(t.palette.text);
      },
      card);
  balance_->setObjectName(QStringLiteral("relayBalance"));
  balance_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  amountRow->addWidget(balance_);
  balanceSpinner_ = new core::CircularProgressIndicator(20, 2.5, card);
  amountRow->addWidget(balanceSpinner_, 0, Qt::AlignVCenter);
  amountRow->addStretch(1);
  left->addLayout(amountRow);
  row->addLayout(left, 1);
  topup_ = relayFilledButton(i18n::tr(u"gateway_relay_topup"), card);
  topup_->setObjectName(QStringLiteral("relayTopup"));
  // The glyph's colour is baked into the pixmap, so the icon has to be drawn again when the theme
  // changes. The connection uses the button as its context and ends with it.
  const auto iconColour = [this] {
    topup_->setIcon(glyphIcon(AppIcon::add, core::themeOf(this).colors.onPrimary));
  };
  iconColour();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, topup_, iconColour);
  connect(topup_, &QPushButton::clicked, this, [this] { openTopup(); });
  row->addWidget(topup_, 0, Qt::AlignVCenter);
  column->addLayout(row);
  column->addWidget(smallText(i18n::tr(u"gateway_relay_balance_hint"), card));
  return card;
}

void RelayGatewayPage::showBalance() {
  const bool loading = state_->pageLoading();
  // Spinner and amount take turns in the same place. The text is set even while hidden, so the
  // amount is current as soon as the load ends.
  balanceSpinner_->setVisible(loading);
  balance_->setVisible(!loading);
  balance_->setText(state_->balanceText());
}

QScrollArea* RelayGatewayPage::tabScroll(const QString& name) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(name);
  // Lets the content follow the size of the viewport. The word-wrapped labels need that width, and
  // the stretches that centre or top-align a view need that height.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The position in this list is the tab index, so scroll areas must be created in tab order.
  scrolls_.append(scroll);
  return scroll;
}

void RelayGatewayPage::setTabContent(int tab, QWidget* content) {
  QScrollArea* scroll = scrolls_[tab];
  // The agent section outlives the rebuilds of the settings tab.
  if (scroll->widget() && scroll->widget()->isAncestorOf(agentSection_)) {
    // Without this move, deleting the old view would delete the section with it. It matters when a
    // spinner or an empty view replaces the list; when a new list does, rebuildSettings has
    // already moved the section there.
    agentSection_->hide();
    agentSection_->setParent(this);
  }
  // takeWidget hands the old view back to the caller, who must delete it. On the first fill it
  // returns null, which delete ignores.
  delete scroll->takeWidget();
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
}

QWidget* RelayGatewayPage::emptyView(const QString& message) {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("relayEmpty"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  column->addStretch(1);
  auto* label = bodyText(message, view);
  label->setObjectName(QStringLiteral("relayEmptyMessage"));
  label->setAlignment(Qt::AlignCenter);
  column->addWidget(label);
  column->addStretch(1);
  return view;
}

QString RelayGatewayPage::emptyMessage(int tab) const {
  // An unknown index or a tab not filled yet gives an empty string, and so does a tab that shows
  // rows, as it has no label of that name.
  if (tab < 0 || tab >= scrolls_.size() || !scrolls_[tab]->widget()) return {};
  auto* label = scrolls_[tab]->widget()->findChild<QLabel*>(QStringLiteral("relayEmptyMessage"));
  return label ? label->text() : QString();
}

void RelayGatewayPage::rebuildSettings() {
  // A reload or a save builds the list anew: the reader keeps their place in it.
  QScrollArea* scroll = scrolls_[RelayGatewayPageState::settingsTab];
  // Only a real list has a position worth keeping. On a reload the first pass stores, say, 240 and
  // shows the spinner; the second pass finds the spinner here, leaves the 240 alone and can
  // restore it.
  if (scroll->widget() && scroll->widget()->objectName() == u"relaySettingsList")
    keptSettingsScroll_ = scroll->verticalScrollBar()->value();
  if (state_->pageLoading()) {
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* spinner = new core::CircularProgressIndicator(32, 3, view);
    spinner->setObjectName(QStringLiteral("relaySettingsProgress"));
    column->addWidget(spinner, 0, Qt::AlignCenter);
    column->addStretch(1);
    setTabContent(RelayGatewayPageState::settingsTab, view);
    return;
  }
  // Read and cleared in one step, so a position is used for one rebuild only. If an empty view
  // follows, it is dropped.
  const int kept = std::exchange(keptSettingsScroll_, 0);
  // The models are checked first, so when both models and settings are missing the message is the
  // one about models.
  if (state_->gatewayModels().isEmpty()) {
    setTabContent(RelayGatewayPageState::settingsTab,
                  emptyView(i18n::tr(u"gateway_relay_no_models")));
    return;
  }
  if (!state_->relaySettings()) {
    setTabContent(RelayGatewayPageState::settingsTab,
                  emptyView(i18n::tr(u"gateway_relay_settings_load_failed")));
    return;
  }
  // Dereferenced only after the check above has ruled out missing settings.
  const GatewayRelaySettings& settings = *state_->relaySettings();
  const QList<GatewayModel>& models = state_->gatewayModels();
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("relaySettingsList"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(4, 12, 4, 24);
  column->setSpacing(4);

  auto* intro = bodyText(i18n::tr(u"gateway_relay_intro"), view);
  intro->setContentsMargins(16, 0, 16, 8);
  column->addWidget(intro);
  column->addWidget(core::settingsSectionTitle(i18n::tr(u"gateway_relay_default_model"), view));
  auto* defaultTile =
      new core::SettingsTile(settings.defaultModel, relayPriceLine(models, settings.defaultModel));
  defaultTile->setObjectName(QStringLiteral("relayDefaultModel"));
  changeDefault_ = relayTextButton(i18n::tr(u"gateway_relay_change"));
  changeDefault_->setObjectName(QStringLiteral("relayChangeDefault"));
  // The buttons of the list die with each rebuild, so their connections are made anew every time.
  connect(changeDefault_, &QPushButton::clicked, this, [this] { changeDefaultModel(); });
  defaultTile->setTrailingWidget(changeDefault_);
  column->addWidget(core::settingsCard({defaultTile}, view));
  auto* hint = smallText(i18n::tr(u"gateway_relay_default_model_hint"), view);
  hint->setContentsMargins(16, 4, 16, 8);
  column->addWidget(hint);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 12, 0);
  header->addWidget(core::settingsSectionTitle(i18n::tr(u"gateway_relay_mapping_title"), view), 1);
  addMapping_ = relayTextButton(i18n::tr(u"gateway_relay_add_mapping"), view);
  addMapping_->setObjectName(QStringLiteral("relayAddMapping"));
  addMapping_->setIcon(glyphIcon(AppIcon::add, core::themeOf(this).colors.primary));
  connect(addMapping_, &QPushButton::clicked, this, [this] { addMapping(); });
  header->addWidget(addMapping_, 0, Qt::AlignVCenter);
  column->addLayout(header);

  if (settings.modelMap.isEmpty()) {
    auto* empty = bodyText(i18n::tr(u"gateway_relay_mapping_empty"), view);
    empty->setObjectName(QStringLiteral("relayMappingEmpty"));
    empty->setContentsMargins(16, 4, 16, 8);
    column->addWidget(empty);
  }
  for (const RelayMapGroup& group : groupModelMap(settings.modelMap)) {
    auto* label = new core::ThemedLabel(
        relayModelGroupLabel(group.group),
        [](const Theme& t) { return t.text.labelMedium.withColor(t.palette.secondaryText); }, view);
    label->setContentsMargins(20, 8, 16, 2);
    column->addWidget(label);
    QList<QWidget*> rows;
    for (const auto& [client, target] : group.entries) {
      // The price shown is that of the target, the model the client's name is mapped to.
      auto* row = new RelayMappingRow(client, target, relayPriceLine(models, target));
      row->setObjectName(QStringLiteral("relayMapping"));
      connect(row, &RelayMappingRow::deleteRequested, this,
              [this](const QString& name) { state_->deleteMapping(name); });
      rows.append(row);
    }
    column->addWidget(core::settingsCard(rows, view));
  }

  column->addSpacing(8);
  // Adding the section to this layout takes it out of the old list at once, before setTabContent
  // deletes that list.
  column->addWidget(agentSection_);
  // The section was hidden explicitly, by the constructor or by setTabContent, and a layout does
  // not show such a widget by itself.
  agentSection_->show();
  column->addStretch(1);
  setTabContent(RelayGatewayPageState::settingsTab, view);
  if (kept <= 0) return;
  // The range grows as the new list is laid out; the place is restored once it fits.
  QScrollBar* bar = scroll->verticalScrollBar();
  // Serves only as the owner of the two connections below. The scroll bar outlives the rebuilds,
  // but this object is a child of the view, so a later rebuild also ends a restore that is still
  // waiting.
  auto* restore = new QObject(view);
  const auto apply = [bar, kept, restore](int, int max) {
    // With kept = 300, a first range of 120 scrolls to 120; when the range grows to 500 the value
    // becomes 300 and the restore ends. If the new list stays shorter, the bar rests at its end.
    bar->setValue(qMin(kept, max));
    if (max >= kept) restore->deleteLater();
  };
  connect(bar, &QScrollBar::rangeChanged, restore, apply);
  // Once the user scrolls, their place is theirs.
  connect(bar, &QAbstractSlider::actionTriggered, restore, [restore] { restore->deleteLater(); });
  // The range may already be large enough, in which case no further rangeChanged need come.
  apply(bar->minimum(), bar->maximum());
}

void RelayGatewayPage::rebuildLedger() {
  const QList<GatewayLedgerEntry>& ledger = state_->ledger();
  if (ledger.isEmpty()) {
    setTabContent(RelayGatewayPageState::ledgerTab,
                  emptyView(i18n::tr(u"gateway_relay_empty_ledger")));
    return;
  }
  const Theme& t = core::themeOf(this);
  QList<QWidget*> rows;
  for (const GatewayLedgerEntry& entry : ledger) {
    const bool failed = entry.status == u"failed";
    // The cost is text and gets its sign and currency in front as it is: "0.012" is shown as
    // "-$0.012". A failed entry shows its cost the same way and differs only in colour.
    auto* row = new RelayAmountRow(entry.provider + QStringLiteral(" \u00b7 ") + entry.model,
                                   entry.createdAt, QStringLiteral("-$") + entry.cost,
                                   failed ? t.colors.error : t.palette.text);
    row->setObjectName(QStringLiteral("relayLedgerRow"));
    rows.append(row);
  }
  setTabContent(RelayGatewayPageState::ledgerTab, rowsCardView(rows));
}

void RelayGatewayPage::rebuildTopups() {
  const QList<GatewayTopup>& topups = state_->topups();
  if (topups.isEmpty()) {
    setTabContent(RelayGatewayPageState::topupsTab,
                  emptyView(i18n::tr(u"gateway_relay_empty_topups")));
    return;
  }
  const Theme& t = core::themeOf(this);
  QList<QWidget*> rows;
  for (const GatewayTopup& topup : topups) {
    // A top-up without a payment channel is titled as one made by an administrator.
    const QString title = topup.paymentChannel.isEmpty() ? i18n::tr(u"gateway_relay_admin_topup")
                                                         : topup.paymentChannel;
    auto* row = new RelayAmountRow(title, topup.createdAt,
                                   QStringLiteral("+$") + topup.creditedAmount, creditColor(t));
    row->setObjectName(QStringLiteral("relayTopupRow"));
    rows.append(row);
  }
  setTabContent(RelayGatewayPageState::topupsTab, rowsCardView(rows));
}

QList<RelayMappingRow*> RelayGatewayPage::mappingRows() const {
  // The search goes through all levels, as the rows sit inside cards. It gives an empty list while
  // the tab shows a spinner or a message.
  return scrolls_[0]->findChildren<RelayMappingRow*>();
}

QList<RelayAmountRow*> RelayGatewayPage::ledgerRows() const {
  return scrolls_[1]->findChildren<RelayAmountRow*>();
}

QList<RelayAmountRow*> RelayGatewayPage::topupRows() const {
  return scrolls_[2]->findChildren<RelayAmountRow*>();
}

core::Task<std::optional<QString>> RelayGatewayPage::pickRelayModel(QString title) {
  // The qualified name selects the free function of the dialogs; unqualified, it would find this
  // member instead. The title is taken by value, so the coroutine holds its own copy while the
  // picker is open.
  core::Task<std::optional<QString>> picking =
      connector::pickRelayModel(this, title, state_->gatewayModels());
  co_return co_await picking;
}

core::Task<void> RelayGatewayPage::changeDefaultModel() {
  co_await core::bindTo(this);
  std::optional<QString> picked =
      co_await pickRelayModel(i18n::tr(u"gateway_relay_pick_default_model"));
  // The result is passed on even when the picker was cancelled, so the state has to deal with an
  // empty choice; addMapping below returns early instead.
  co_await state_->changeDefaultModelTo(picked);
}

core::Task<void> RelayGatewayPage::addMapping() {
  co_await core::bindTo(this);
  const std::optional<QPair<QString, QString>> pair =
      co_await showAddMappingDialog(this, state_->gatewayModels());
  // Cancelling ends here, before the state is touched.
  if (!pair) co_return;
  co_await state_->addMapping(pair->first, pair->second);
}

core::Task<void> RelayGatewayPage::openTopup() {
  co_await core::bindTo(this);
  const std::optional<GatewayTopupOrder> order = co_await showTopupDialog(this, state_->service());
  // The payment address comes with the order, so it is opened only after the dialog has closed
  // with one; a cancel opens nothing.
  if (order) RelayGatewayPageState::openPayUrl(order->payUrl);
}

RelayGatewayRoutePage::RelayGatewayRoutePage(core::ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("relayGatewayRoutePage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new core::PageAppBar(i18n::tr(u"gateway_relay_title"), true, this));
  // On its own route the page starts as active, whereas other callers of create choose that
  // themselves.
  page_ = RelayGatewayPage::create(registry, true, this);
  column->addWidget(page_, 1);
}

} // namespace yorb::connector
