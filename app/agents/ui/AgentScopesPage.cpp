/*
 * Shows an agent's scopes as rows to tick above a save bar, and keeps both in step with the
 * controller, which owns the selection. Presses on rows and buttons only call the controller; its
 * property notifiers bring the result back. A change of agent, provider, loading state or shown
 * scopes starts the timer that rebuilds the body, while a mere change of ticks or of the saving
 * state updates the existing widgets. Each rebuild refills `rows_` and `shownIds_`, which the
 * later updates work from.
 */
#include "agents/ui/AgentScopesPage.h"

#include "agents/AgentScopesController.h"
#include "agents/ui/AgentEditSections.h"
#include "agents/ui/AgentFormParts.h"
#include "agents/ui/AgentSetupWidgets.h"
#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr int kBodyMaxWidth = 720;
constexpr int kBox = 20;
constexpr int kRowPadH = 14;
constexpr int kRowPadV = 12;
// The text begins at 14 + 20 + 14 = 48 from the left edge.
constexpr int kTextStart = kRowPadH + kBox + 14;
constexpr int kTitleGap = 2;

// The height of `text` wrapped at `width` in `font`.
int wrappedHeight(const QString& text, const QFont& font, int width) {
  // The tall rectangle is only room to wrap in; the result is the height really used. A row 50
  // wide leaves 50 - 48 - 14 = -12 for text, so the width is raised to 1.
  const QFontMetrics metrics(font);
  return metrics
      .boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap | Qt::AlignLeft, text)
      .height();
}

} // namespace

ScopeCheckRow::ScopeCheckRow(const QString& title, const QString& description, QWidget* parent)
    : QAbstractButton(parent), description_(description) {
  setText(title);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Repaints the row when the mouse enters or leaves; the hover tint in paintEvent() depends on
  // it.
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(title);
  setAccessibleDescription(description);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Without this flag a layout would not ask heightForWidth(), and a long description could be cut
  // off.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Has to measure with the same fonts and text width as paintEvent(), or the text will not fit the
// row. A title 24 high and a description 36 high give 24 + 2 + 36 + 24 = 86; the smallest result
// is 20 + 24 = 44.
int ScopeCheckRow::heightForWidth(int width) const {
  const theme::Theme& t = core::themeOf(this);
  const int textWidth = width - kTextStart - kRowPadH;
  const int title = wrappedHeight(text(), t.font(t.text.bodyLarge.withWeight(600)), textWidth);
  const int desc = wrappedHeight(description_, t.font(t.text.bodySmall), textWidth);
  return qMax(kBox, title + kTitleGap + desc) + 2 * kRowPadV;
}

QSize ScopeCheckRow::sizeHint() const {
  // Before the first layout the row may be very narrow, which would wrap the text into a far too
  // tall hint.
  const int width = qMax(320, this->width());
  return {width, heightForWidth(width)};
}

void ScopeCheckRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = core::themeOf(this);
  // A pen 1 wide is centred on its path, so the half-pixel inset puts the line on whole pixels
  // inside the widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(
      QPen(isChecked() ? theme::withOpacity(t.colors.primary, 0.5) : t.colors.outlineVariant, 1));
  p.setBrush(isChecked() ? theme::withOpacity(t.colors.primary, 0.06) : QColor(t.colors.surface));
  p.drawRoundedRect(frame, 12, 12);
  // The tint goes over the frame's fill but is painted before the mark and the text, which keep
  // their full colours.
  if (underMouse() || isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.onSurface, isDown() ? 0.08 : 0.04));
    p.drawRoundedRect(frame, 12, 12);
  }
  // Aligned with the top of the title, not with the middle of the row, so it stays by the title
  // when the description wraps.
  const QRectF box(kRowPadH, kRowPadV, kBox, kBox);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.colors.primary);
    p.drawRoundedRect(box, 4, 4);
    QPen tick(t.colors.onPrimary, 2.2);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    const QPointF points[] = {box.topLeft() + QPointF(4.5, 10.5),
                              box.topLeft() + QPointF(8.5, 14.5),
                              box.topLeft() + QPointF(15.5, 6.5)};
    p.drawPolyline(points, 3);
  } else {
    p.setPen(QPen(t.colors.outline, 1.6));
    p.setBrush(Qt::NoBrush);
    // The inset is half the pen's 1.6, so the empty box has the same outer size as the filled one.
    p.drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 4, 4);
  }
  if (hasFocus()) {
    p.setPen(QPen(theme::withOpacity(t.colors.primary, 0.6), 1.5));
    p.setBrush(Qt::NoBrush);
    // One pixel further in with a radius one smaller, so the ring runs parallel to the frame's
    // corners.
    p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 11, 11);
  }
  const int textWidth = width() - kTextStart - kRowPadH;
  const QFont titleFont = t.font(t.text.bodyLarge.withWeight(600));
  // Measured again because the description starts below it: with a title 24 high, at 12 + 24 + 2 =
  // 38.
  const int titleHeight = wrappedHeight(text(), titleFont, textWidth);
  p.setFont(titleFont);
  p.setPen(t.palette.text);
  p.drawText(QRect(kTextStart, kRowPadV, textWidth, titleHeight), Qt::TextWordWrap | Qt::AlignLeft,
             text());
  const QFont descFont = t.font(t.text.bodySmall);
  p.setFont(descFont);
  p.setPen(t.palette.secondaryText);
  p.drawText(QRect(kTextStart, kRowPadV + titleHeight + kTitleGap, textWidth,
                   wrappedHeight(description_, descFont, textWidth)),
             Qt::TextWordWrap | Qt::AlignLeft, description_);
}

// The page keeps a reference to `controller`, which must therefore outlive it.
AgentScopesPage::AgentScopesPage(AgentScopesController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("agentScopesPage"));
  const AgentPageFrame frame =
      agentPageFrame(this, i18n::tr(u"ai_agent_scope_title"), QStringLiteral("agent-scope-scroll"));
  scroll_ = frame.scroll;
  QVBoxLayout* column = frame.column;

  // Stands outside the scroll area and is made once, so rebuilding the body leaves it in place.
  saveBar_ = new QFrame(this);
  saveBar_->setObjectName(QStringLiteral("agent-scope-save-bar"));
  // The selector by name keeps the border off the widgets inside the bar.
  saveBar_->setStyleSheet(QStringLiteral("#agent-scope-save-bar{border-top:1px solid %1;}")
                              .arg(core::themeOf(this).colors.outlineVariant.name()));
  auto* outer = new QHBoxLayout(saveBar_);
  outer->setContentsMargins(16, 12, 16, 12);
  save_ = new QPushButton(i18n::tr(u"common_save"), saveBar_);
  save_->setObjectName(QStringLiteral("agent-scope-save"));
  save_->setProperty("variant", QStringLiteral("filled"));
  save_->setFixedHeight(44);
  save_->setMaximumWidth(kBodyMaxWidth);
  save_->setCursor(Qt::PointingHandCursor);
  saving_ = new core::CircularProgressIndicator(16, 2, save_);
  saving_->setObjectName(QStringLiteral("agent-scope-saving"));
  saving_->setColor(core::themeOf(this).colors.onPrimary);
  saving_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Placed by hand, as the button has no layout: (44 - 16) / 2 = 14 centres the ring in the
  // button's height.
  saving_->move(14, 14);
  outer->addWidget(save_, 1);
  connect(save_, &QPushButton::clicked, this,
          [this] { core::Task<void> saving = controller_.save(); });
  column->addWidget(saveBar_);

  // Must exist before the notifiers below, which copy this pointer.
  rebuild_ = agentPageRebuild(this, [this] { rebuildNow(); });
  AgentScopesController& c = controller_;
  rebuildOnChange(rebuild_, notifiers_, c.agentId, c.agentName, c.providerType, c.loading,
                  c.availableScopes);
  // A tick only moves the marks, unless it changes which scopes are shown.
  notifiers_.push_back(c.selectedScopes.addNotifier([this] {
    // `shownIds_` is what the present rows were built from, so a difference means that rows are
    // missing or left over.
    if (controller_.displayedScopes() != shownIds_)
      rebuild_->start();
    else
      syncChecks();
  }));
  notifiers_.push_back(c.saving.addNotifier([this] { syncSaveBar(); }));
  // The first build runs directly, so the page has its content without waiting for the event loop.
  rebuildNow();
}

void AgentScopesPage::rebuildNow() {
  // Drops a pending run, since this one already reads the latest state.
  rebuild_->stop();
  // Read before the old content is taken out, because the scroll range changes with it.
  const int scrolled = scroll_->verticalScrollBar()->value();
  // Emptied before the old rows go, so no pointer to a deleted row remains in the map.
  rows_.clear();
  shownIds_.clear();
  // takeWidget() hands over ownership and gives null on the first build. Deleting later lets a row
  // finish a signal it is still sending, whereas setWidget() would delete the old content at once.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(buildBody());
  restoreScroll(scroll_, scrolled);
  // New rows start unticked, so the selection has to be applied after every build.
  syncChecks();
  syncSaveBar();
}

// Picks one of three bodies, with the provider check before the loading check. The unsupported and
// loading bodies return early and leave `rows_` and `shownIds_` empty, so syncChecks() then has
// nothing to do.
QWidget* AgentScopesPage::buildBody() {
  AgentScopesController& c = controller_;
  if (!c.isAgentApi()) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(32, 32, 32, 32);
    auto* label = agentPlainLabel(
        i18n::tr(u"ai_agent_scope_provider_unsupported"),
        [](const theme::Theme& t) { return t.text.bodyLarge.withColor(t.palette.secondaryText); },
        body);
    label->setObjectName(QStringLiteral("agent-scope-unsupported"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    return body;
  }
  if (c.loading.value()) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* ring = new core::CircularProgressIndicator(32, 3, body);
    ring->setObjectName(QStringLiteral("agent-scope-loading"));
    column->addWidget(ring, 0, Qt::AlignCenter);
    return body;
  }
  const AgentPageBody page = agentCentredBody(kBodyMaxWidth, QMargins(16, 16, 16, 24), 10);
  QWidget* content = page.content;
  QWidget* body = page.body;
  QVBoxLayout* column = page.column;

  auto* header = new AgentSurfaceCard(QStringLiteral("agent-scope-header"), body, QColor(), 6);
  const QString name = c.agentName.value();
  auto* nameLabel =
      agentPlainLabel(name.isEmpty() ? QStringLiteral("-") : name, agentBoldStyle, header);
  nameLabel->setObjectName(QStringLiteral("agent-scope-agent-name"));
  header->column()->addWidget(nameLabel);
  auto* idLabel = agentPlainLabel(
      i18n::tr(u"ai_agent_api_agent_id") + QStringLiteral(": ") + c.agentId.value(),
      [](const theme::Theme& t) { return t.text.bodyMedium; }, header);
  idLabel->setObjectName(QStringLiteral("agent-scope-agent-id"));
  idLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  header->column()->addWidget(idLabel);
  header->column()->addWidget(agentMutedText(i18n::tr(u"ai_agent_scope_hint"), header));
  column->addWidget(header);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(4);
  const auto textButton = [body](const QString& text, const QString& name) {
    auto* button = new QPushButton(text, body);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
  };
  QPushButton* all =
      textButton(i18n::tr(u"ai_agent_scope_select_all"), QStringLiteral("agent-scope-select-all"));
  // Touches no row here; the marks follow through the notifier on `selectedScopes`.
  connect(all, &QPushButton::clicked, this, [this] { controller_.selectAll(); });
  QPushButton* none =
      textButton(i18n::tr(u"ai_agent_scope_clear_all"), QStringLiteral("agent-scope-clear-all"));
  connect(none, &QPushButton::clicked, this, [this] { controller_.clearAll(); });
  actions->addWidget(all);
  actions->addWidget(none);
  actions->addStretch(1);
  column->addLayout(actions);

  shownIds_ = c.displayedScopes();
  for (const QString& id : shownIds_) {
    auto* row = new ScopeCheckRow(scopeTitle(id), scopeDescription(id), body);
    row->setObjectName(QStringLiteral("agent-scope-") + id);
    rows_.insert(id, row);
    // `clicked` comes from a press and not from setChecked(), so syncChecks() cannot call back
    // into the controller. The row has already flipped, so `ticked` is its new state. `id` is
    // captured by value because the list it comes from is cleared on the next rebuild.
    connect(row, &QAbstractButton::clicked, this,
            [this, id](bool ticked) { controller_.toggleScope(id, ticked); });
    column->addWidget(row);
  }
  // Takes up the spare height, so a short list stays at the top.
  column->addStretch(1);
  return content;
}

// Makes the rows match the controller and touches only those that differ. With a and c selected
// but a and b ticked, b is cleared, c is ticked and a is left alone.
void AgentScopesPage::syncChecks() {
  const QStringList selected = controller_.selectedScopes.value();
  for (auto it = rows_.begin(); it != rows_.end(); ++it) {
    const bool ticked = selected.contains(it.key());
    if (it.value()->isChecked() != ticked) {
      // Holds back the row's toggled signal; setChecked() still repaints it.
      const QSignalBlocker quiet(it.value());
      it.value()->setChecked(ticked);
    }
  }
}

// Runs when `saving` changes and after each rebuild, which covers a change of provider. The bar
// disappears in the case where buildBody() shows the unsupported text, and the disabled button
// keeps a second press from starting another save meanwhile.
void AgentScopesPage::syncSaveBar() {
  const bool saving = controller_.saving.value();
  saveBar_->setVisible(controller_.isAgentApi());
  save_->setEnabled(!saving);
  saving_->setVisible(saving);
}

} // namespace yorb::agents
