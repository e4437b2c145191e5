/*
 * Builds the eggs pond's page and keeps it in step with EggsPondController, which holds the data.
 * User actions go to the controller; its property notifiers come back and lead to rebuildCards()
 * when the eggs or the mode change, or to updateTexts() when just the heading and the loading and
 * empty states do. The controller reads and moves the list through ScrollAreaListView, attached in
 * the constructor and detached in the destructor. A tapped card starts a coroutine that runs the
 * detail dialog, then the agent choice if needed, then the install.
 */
#include "agents/ui/EggsPondPage.h"

#include "agents/EggsPondController.h"
#include "agents/ui/EggCardView.h"
#include "agents/ui/TextFieldBinding.h"
#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace yorb::agents {

namespace {

// Accepts ASCII hex digits and nothing else. toUInt() in base 16 would also take a sign or a 0x
// prefix, so eggColor() runs this check first. An empty text passes here, but eggColor() has
// tested the length by then.
bool isHex(QStringView digits) {
  for (QChar c : digits)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
      return false;
  return true;
}

// The result list as the controller sees it: the vertical scroll bar's range and value.
class ScrollAreaListView : public EggsPondListView {
public:
  // Holds guarded pointers and owns neither widget, so each call copes with a widget that is
  // already gone.
  ScrollAreaListView(QScrollArea* scroll, QLineEdit* field) : scroll_(scroll), field_(field) {}
  // The animation belongs to the scroll area and may outlive this object, so it is stopped here.
  ~ScrollAreaListView() override {
    if (animation_) animation_->stop();
  }
  std::optional<qreal> extentAfter() const override {
    if (!scroll_) return std::nullopt;
    const QScrollBar* bar = scroll_->verticalScrollBar();
    return qMax(0, bar->maximum() - bar->value());
  }
  bool belowTop() const override { return scroll_ && scroll_->verticalScrollBar()->value() > 0; }
  void jumpToTop() override {
    // A running animation would overwrite the jump with its next step, so it is stopped first.
    if (animation_) animation_->stop();
    if (scroll_) scroll_->verticalScrollBar()->setValue(0);
  }
  void animateToTop(int durationMs) override {
    if (!scroll_) return;
    // The animation and its connection are made once and used again, so repeated calls do not
    // stack up handlers. Each start begins at the bar's current value, so a second call in mid-run
    // goes on from there without a jump.
    if (!animation_) {
      animation_ = new QVariantAnimation(scroll_);
      // (0.215, 0.61, 0.355, 1.0) is the ease-out cubic curve.
      animation_->setEasingCurve(QEasingCurve::OutCubic);
      QPointer<QScrollArea> target = scroll_;
      QObject::connect(animation_, &QVariantAnimation::valueChanged, scroll_,
                       [target](const QVariant& v) {
                         if (target) target->verticalScrollBar()->setValue(v.toInt());
                       });
    }
    animation_->stop();
    animation_->setDuration(durationMs);
    animation_->setStartValue(scroll_->verticalScrollBar()->value());
    animation_->setEndValue(0);
    animation_->start();
  }
  void dropFocus() override {
    if (field_) field_->clearFocus();
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  }

private:
  QPointer<QScrollArea> scroll_;
  QPointer<QLineEdit> field_;
  QPointer<QVariantAnimation> animation_;
};

// Forwards presses on a label (the app bar's title) to a callback.
class TapFilter : public QObject {
public:
  TapFilter(QObject* parent, std::function<void()> onTap)
      : QObject(parent), onTap_(std::move(onTap)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The type is tested before the cast, as other events are not a QMouseEvent. The release is
    // not consumed: the label still gets it.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      onTap_();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> onTap_;
};

// The search card's rounded surface.
class SearchCard : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    p.setPen(QPen(t.colors.outlineVariant, 1));
    p.setBrush(t.colors.surfaceContainer);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.card, t.radii.card);
  }
};

} // namespace

// Reads #RRGGBB or, with eight digits, #AARRGGBB: #FF8000 is an opaque orange, and #80FF8000 the
// same with alpha 128. Spaces around the text are ignored. A missing #, another length or a
// non-hex digit gives the fallback.
QColor eggColor(const QString& text, const QColor& fallback) {
  const QString trimmed = text.trimmed();
  if (!trimmed.startsWith(u'#')) return fallback;
  const QStringView digits = QStringView(trimmed).mid(1);
  if ((digits.size() != 6 && digits.size() != 8) || !isHex(digits)) return fallback;
  bool ok = false;
  const quint32 value = digits.toUInt(&ok, 16);
  if (!ok) return fallback;
  QColor color = QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  if (digits.size() == 8) color.setAlpha(int((value >> 24) & 0xFF));
  return color;
}

EggsPondPage::EggsPondPage(EggsPondController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), guard_(&controller) {
  setObjectName(QStringLiteral("eggs_pond_page"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new core::PageAppBar(i18n::tr(u"eggs_pond_title"), false, this);
  bar->titleLabel()->setCursor(Qt::PointingHandCursor);
  // Installing a filter does not pass on ownership, so the bar is made the filter's parent.
  bar->titleLabel()->installEventFilter(new TapFilter(bar, [this] { controller_.scrollToTop(); }));
  auto* refresh = new core::IconButton(theme::AppIcon::refresh, i18n::tr(u"common_refresh"), bar);
  refresh->setObjectName(QStringLiteral("eggs_pond_refresh"));
  connect(refresh, &core::IconButton::clicked, this, [this] {
    core::Task<void> run = controller_.refresh();
    Q_UNUSED(run);
  });
  bar->setTrailing(refresh);
  column->addWidget(bar);

  // The search card.
  auto* searchRow = new QWidget(this);
  auto* searchLine = new QHBoxLayout(searchRow);
  searchLine->setContentsMargins(t.spacing.l, t.spacing.m, t.spacing.l, t.spacing.s);
  searchLine->setSpacing(t.spacing.s);
  auto* card = new SearchCard(searchRow);
  auto* inCard = new QHBoxLayout(card);
  inCard->setContentsMargins(t.spacing.m, t.spacing.xs, t.spacing.xs, t.spacing.xs);
  inCard->setSpacing(t.spacing.s);
  inCard->addWidget(new core::IconView(theme::AppIcon::search, 20, card));
  field_ = new QLineEdit(card);
  field_->setObjectName(QStringLiteral("eggs_pond_search_field"));
  field_->setPlaceholderText(i18n::tr(u"eggs_pond_search_placeholder"));
  field_->setFrame(false);
  // The card is the field's frame: the input padding would leave the text no room in it.
  field_->setStyleSheet(
      QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
  field_->setMinimumHeight(36);
  bindTextField(field_, &controller_.searchField);
  inCard->addWidget(field_, 1);
  clear_ = new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_clear"), card);
  clear_->setObjectName(QStringLiteral("egg_market_clear_search_button"));
  inCard->addWidget(clear_);
  searchLine->addWidget(card, 1);
  auto* search = new QPushButton(i18n::tr(u"eggs_pond_search"), searchRow);
  search->setObjectName(QStringLiteral("eggs_pond_search_button"));
  search->setMinimumHeight(44);
  search->setCursor(Qt::PointingHandCursor);
  searchLine->addWidget(search);
  column->addWidget(searchRow);
  const auto submit = [this] {
    core::Task<void> run = controller_.submitSearch();
    Q_UNUSED(run);
  };
  connect(field_, &QLineEdit::returnPressed, this, submit);
  connect(search, &QPushButton::clicked, this, submit);
  connect(clear_, &core::IconButton::clicked, this, [this] { controller_.clearSearch(); });
  // Listens to the model, not to the field, so a change made in code updates the button as well.
  connect(&controller_.searchField, &TextFieldModel::changed, this, [this] { syncClearButton(); });

  // The result list.
  scroll_ = core::makeVerticalScrollArea(nullptr, this);
  scroll_->setObjectName(QStringLiteral("home_eggs_pond_scroll"));
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("eggs_pond_content"));
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(t.spacing.l, t.spacing.s, t.spacing.l, t.spacing.xxl);
  list->setSpacing(t.spacing.m);
  heading_ = new core::ThemedLabel(
      QString(), [](const theme::Theme& th) { return th.text.titleMedium.withWeight(600); });
  heading_->setObjectName(QStringLiteral("eggs_pond_heading"));
  list->addWidget(heading_);
  // The cards get a layout of their own, so rebuildCards() can empty it without touching the
  // heading, the empty text and the loading row.
  auto* cardsHolder = new QWidget(content);
  cards_ = new QVBoxLayout(cardsHolder);
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(t.spacing.m);
  list->addWidget(cardsHolder);
  empty_ = new core::ThemedLabel(QString(), [](const theme::Theme& th) {
    return th.text.bodyMedium.withColor(th.colors.onSurfaceVariant);
  });
  empty_->setObjectName(QStringLiteral("eggs_pond_empty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(120);
  list->addWidget(empty_);
  loadingRow_ = new QWidget(content);
  loadingRow_->setObjectName(QStringLiteral("eggs_pond_loading"));
  auto* loadingLine = new QHBoxLayout(loadingRow_);
  loadingLine->setContentsMargins(0, t.spacing.s, 0, t.spacing.s);
  loadingLine->addStretch(1);
  loadingLine->addWidget(new core::CircularProgressIndicator(18, 2, loadingRow_));
  loadingLine->addWidget(new core::ThemedLabel(
      i18n::tr(u"eggs_pond_loading"),
      [](const theme::Theme& th) {
        return th.text.bodyMedium.withColor(th.colors.onSurfaceVariant);
      },
      loadingRow_));
  loadingLine->addStretch(1);
  list->addWidget(loadingRow_);
  list->addStretch(1);
  scroll_->setWidget(content);
  column->addWidget(scroll_, 1);

  // The view has to be attached, and the notifiers below registered, before onInit() runs, so that
  // what the controller does there can reach the page.
  listView_ = std::make_unique<ScrollAreaListView>(scroll_, field_);
  controller_.attachListView(listView_.get());
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { controller_.onScrolled(); });

  // Two kinds of change: the first three properties decide which cards are shown, the others touch
  // the texts and visibility. rebuildCards() ends by refreshing the texts too, so the first kind
  // covers both.
  const auto onLists = [this] { rebuildCards(); };
  const auto onTexts = [this] { updateTexts(); };
  notifiers_.push_back(controller_.hotEggs.addNotifier(onLists));
  notifiers_.push_back(controller_.searchResults.addNotifier(onLists));
  notifiers_.push_back(controller_.searching.addNotifier(onLists));
  notifiers_.push_back(controller_.activeKeyword.addNotifier(onTexts));
  notifiers_.push_back(controller_.loading.addNotifier(onTexts));
  notifiers_.push_back(controller_.loadingMore.addNotifier(onTexts));
  // addNotifier() does not call the handler for the present value, so the first state is drawn by
  // hand.
  rebuildCards();
  syncClearButton();
  controller_.onInit();
}

// The notifiers go first, so no property change calls into a page being torn down. The controller
// may be gone already, hence the test of guard_; if it lives, it must drop its pointer to
// listView_, which this page owns.
EggsPondPage::~EggsPondPage() {
  notifiers_.clear();
  if (guard_) guard_->attachListView(nullptr);
}

// Null when no card has the id; of several eggs with one id the last card wins.
QWidget* EggsPondPage::cardOf(const QString& eggId) const {
  return cardById_.value(eggId);
}

void EggsPondPage::syncClearButton() {
  clear_->setVisible(!controller_.searchField.text().trimmed().isEmpty());
}

void EggsPondPage::updateTexts() {
  const bool searching = controller_.searching.value();
  heading_->setText(searching
                        ? i18n::tr(u"eggs_pond_results",
                                   {{QStringLiteral("keyword"), controller_.activeKeyword.value()}})
                        : i18n::tr(u"eggs_pond_hot"));
  const bool busy = controller_.loading.value() || controller_.loadingMore.value();
  loadingRow_->setVisible(busy);
  empty_->setText(i18n::tr(searching ? u"eggs_pond_empty_result" : u"eggs_pond_empty_hot"));
  // Reads shown_, so rebuildCards() must set it before calling here. While loading is set, the
  // loading row stands in for the empty text.
  empty_->setVisible(shown_.isEmpty() && !controller_.loading.value());
}

// Compares the new list with shown_: going from a, b to a, b, c adds one card and keeps the other
// two; going from a, b to a, c drops both and builds anew. The size is tested first, as
// std::equal() reads as many eggs as shown_ holds.
void EggsPondPage::rebuildCards() {
  const QList<Egg> eggs = controller_.searching.value() ? controller_.searchResults.value()
                                                        : controller_.hotEggs.value();
  // A next page only adds cards; anything else lays the list anew.
  const bool appended =
      eggs.size() >= shown_.size() && std::equal(shown_.begin(), shown_.end(), eggs.begin());
  if (!appended) {
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // are released. The widgets go through deleteLater() because a card may still be handling the
    // event that led here.
    while (QLayoutItem* item = cards_->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    shown_.clear();
    cardById_.clear();
  }
  QPointer<EggsPondPage> self = this;
  // After a reset shown_ is empty and the loop builds each card; after an append it starts at the
  // first new egg. shown_ must therefore keep its old size until the loop is done.
  for (qsizetype i = shown_.size(); i < eggs.size(); ++i) {
    const Egg& egg = eggs[i];
    auto* card = new EggCardView(egg);
    // The egg is copied into the handler, since the reference points into a list that ends with
    // this call.
    connect(card, &EggCardView::tapped, this, [self, egg] {
      if (!self) return;
      core::Task<void> run = self->openEggDetail(egg);
      Q_UNUSED(run);
    });
    cards_->addWidget(card);
    // Shown now, not by the layout's queued show: until then the card takes no room, and the
    // list would be laid out (and pressed, and checked for its next page) without it.
    card->show();
    cardById_.insert(egg.id, card);
  }
  shown_ = eggs;
  updateTexts();
  // The list takes its new height at once, so that the fill check reads the new scroll range
  // and no card is squeezed into the old one, to jump away under a press when the scroll area
  // catches up.
  if (QWidget* content = scroll_->widget()) {
    // The content is laid out first, so that the scroll area finds its new size when it handles
    // the request.
    if (QLayout* layout = content->layout()) layout->activate();
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll_, &relayout);
  }
}

core::Task<void> EggsPondPage::openEggDetail(Egg egg) {
  co_await core::bindTo(this);
  core::Task<std::optional<EggDetailDialogResult>> detail =
      showEggDetailDialog(this, egg, controller_.installing.value());
  const std::optional<EggDetailDialogResult> result = co_await detail;
  // No value, from a dismissed dialog, also differs from install and ends here.
  if (result != EggDetailDialogResult::install) co_return;
  core::Task<void> install = chooseAgentAndInstall(std::move(egg));
  co_await install;
}

// No eligible agent ends the flow without a dialog, a single one is taken without asking, and two
// or more bring up the choice.
core::Task<void> EggsPondPage::chooseAgentAndInstall(Egg egg) {
  co_await core::bindTo(this);
  const QList<Agent> agents = controller_.eligibleAgents(egg);
  if (agents.isEmpty()) co_return;
  Agent chosen = agents.first();
  if (agents.size() > 1) {
    core::Task<std::optional<Agent>> choice = showEggAgentChoiceDialog(this, egg, agents);
    const std::optional<Agent> picked = co_await choice;
    if (!picked) co_return;
    chosen = *picked;
  }
  // A coding agent takes the egg as a skill; a hatching agent makes a new agent of it.
  if (EggsPondController::isCodingClientType(chosen.agentClientType)) {
    // In this branch the chosen id is the last argument and the second is empty; in the other
    // branch it is the reverse. The mode text and the flag have to change with them.
    core::Task<void> install = controller_.installEgg(
        std::move(egg), {}, QStringLiteral("existing_agent"), true, chosen.id);
    co_await install;
  } else {
    core::Task<void> install =
        controller_.installEgg(std::move(egg), chosen.id, QStringLiteral("create_new"), false, {});
    co_await install;
  }
}

} // namespace yorb::agents
