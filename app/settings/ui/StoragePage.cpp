/*
 * Shows a progress ring while the state is loading, and otherwise a scrolling list with the stored
 * counts and two clean-up rows. StoragePageState holds the data; its changed signal runs follow(),
 * which copies loading, counts and busy into the widgets. A click or key on a row emits tapped,
 * which leads through askThen() and a confirmation to the state's clean-up. The signal is
 * connected before the first load is started, so changes made by that load reach the page.
 */
#include "settings/ui/StoragePage.h"

#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>

namespace yorb::settings {

namespace {

// Fills the widget's rectangle with the surface colour but leaves the rounded corners unpainted,
// so the page background shows there. The theme is read at paint time, so a repaint is enough to
// pick up new colours.
void paintCard(QWidget* widget) {
  const theme::Theme& t = core::themeOf(widget);
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(widget->rect()), t.radii.card, t.radii.card);
  painter.fillPath(path, t.palette.surface);
}

class StorageSummaryCard : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override { paintCard(this); }
};

core::ThemedLabel* secondary(const QString& text, QWidget* parent) {
  return new core::ThemedLabel(
      text,
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      parent);
}

core::ThemedLabel* bold(const QString& text, QWidget* parent) {
  return new core::ThemedLabel(
      text, [](const theme::Theme& t) { return t.text.bodyLarge.withWeight(700); }, parent);
}

} // namespace

// --- StorageActionRow ---

StorageActionRow::StorageActionRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(bold(title, this));
  auto* sub = secondary(subtitle, this);
  sub->setWordWrap(true);
  texts->addWidget(sub);
  row->addLayout(texts, 1);
  auto* chevron = new core::IconView(theme::AppIcon::chevronRight, 22, this);
  chevron->setColor(core::themeOf(this).palette.secondaryText);
  chevron_ = chevron;
  row->addWidget(chevron_);
  ring_ = new core::CircularProgressIndicator(18, 2, this);
  // Ring and chevron share the trailing place, and a row starts idle, so the ring has to be hidden
  // here; setBusy() swaps the two later.
  ring_->hide();
  row->addWidget(ring_);
}

// A busy row stays enabled and can keep the focus. Nothing here blocks input: the mouse and key
// handlers check busy_ themselves.
void StorageActionRow::setBusy(bool busy) {
  busy_ = busy;
  chevron_->setVisible(!busy);
  ring_->setVisible(busy);
  setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void StorageActionRow::paintEvent(QPaintEvent*) {
  paintCard(this);
}

void StorageActionRow::mouseReleaseEvent(QMouseEvent* event) {
  // The release must land inside the row, so pressing and then dragging off it cancels the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !busy_)
    Q_EMIT tapped();
}

void StorageActionRow::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
       event->key() == Qt::Key_Space) &&
      !busy_) {
    Q_EMIT tapped();
    return;
  }
  // Reached by other keys, and by Enter or Space while the row is busy, so that the parent can
  // still get a key this row has no use for.
  QWidget::keyPressEvent(event);
}

// --- StoragePage ---

StoragePage::StoragePage(StorageCleanupSteps steps, QWidget* parent)
    : QWidget(parent), state_(new StoragePageState(std::move(steps), this)) {
  setObjectName(QStringLiteral("storagePage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new core::PageAppBar(i18n::tr(u"me_storage"), true, this));

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  progressPage_ = new QWidget(body);
  auto* centre = new QVBoxLayout(progressPage_);
  centre->addWidget(new core::CircularProgressIndicator(32, 3, progressPage_), 0, Qt::AlignCenter);
  // Added first, so this layer has index 0 and the scroll area added below has index 1. follow()
  // selects by these numbers.
  stack_->addWidget(progressPage_);

  auto* scroll = new QScrollArea(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent because setWidget() below hands it to the scroll area, which then owns
  // it.
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(12);

  auto* summary = new StorageSummaryCard(list);
  summary->setObjectName(QStringLiteral("storageSummary"));
  auto* rows = new QVBoxLayout(summary);
  rows->setContentsMargins(16, 14, 16, 14);
  rows->setSpacing(10);
  rows->addWidget(bold(i18n::tr(u"storage_summary_title"), summary));
  // The order must match the indexes follow() writes: 0 for sessions, 1 for messages, 2 for users,
  // which stand under the profiles label. countText() takes the same numbers.
  const char16_t* labels[3] = {u"storage_summary_sessions", u"storage_summary_messages",
                               u"storage_summary_profiles"};
  for (int i = 0; i < 3; ++i) {
    auto* line = new QHBoxLayout;
    line->addWidget(secondary(i18n::tr(labels[i]), summary), 1);
    counts_[i] = bold(QStringLiteral("0"), summary);
    line->addWidget(counts_[i]);
    rows->addLayout(line);
  }
  column->addWidget(summary);

  images_ = new StorageActionRow(i18n::tr(u"storage_clear_images_title"),
                                 i18n::tr(u"storage_clear_images_subtitle"), list);
  images_->setObjectName(QStringLiteral("storageClearImages"));
  column->addWidget(images_);
  local_ = new StorageActionRow(i18n::tr(u"storage_clear_local_title"),
                                i18n::tr(u"storage_clear_local_subtitle"), list);
  local_->setObjectName(QStringLiteral("storageClearLocal"));
  column->addWidget(local_);
  auto* hint = secondary(i18n::tr(u"storage_local_only_hint"), list);
  hint->setWordWrap(true);
  column->addWidget(hint);
  column->addStretch(1);
  scroll->setWidget(list);
  stack_->addWidget(scroll);
  outer->addWidget(body, 1);

  // Gives both layers of the stack the page background. Setting the palette is not enough by
  // itself: without autoFillBackground a plain child widget does not paint its Window colour. It
  // runs once now and again on a theme change.
  const auto repaint = [this, list, scroll] {
    QPalette palette = list->palette();
    palette.setColor(QPalette::Window, core::themeOf(this).palette.background);
    for (QWidget* w : {list, scroll->viewport(), progressPage_}) {
      w->setPalette(palette);
      w->setAutoFillBackground(true);
    }
  };
  repaint();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, repaint);

  connect(images_, &StorageActionRow::tapped, this, [this] {
    core::Task<void> asking = askThen(QStringLiteral("storage_clear_images_title"),
                                      QStringLiteral("storage_clear_images_confirm"), false);
  });
  connect(local_, &StorageActionRow::tapped, this, [this] {
    core::Task<void> asking = askThen(QStringLiteral("storage_clear_local_title"),
                                      QStringLiteral("storage_clear_local_confirm"), true);
  });
  connect(state_, &StoragePageState::changed, this, &StoragePage::follow);
  follow();
  core::Task<void> loading = state_->loadSummary();
}

bool StoragePage::showsProgress() const {
  return stack_->currentWidget() == progressPage_;
}

QString StoragePage::countText(int row) const {
  return counts_[row]->text();
}

// Brings the widgets in line with the state and can be called at any time. Both rows get the same
// busy flag, so while the images are being cleared the local clean-up ignores taps too.
void StoragePage::follow() {
  stack_->setCurrentIndex(state_->loading() ? 0 : 1);
  const store::LocalDbCounts& counts = state_->summary();
  counts_[0]->setText(QString::number(counts.sessions));
  counts_[1]->setText(QString::number(counts.messages));
  counts_[2]->setText(QString::number(counts.users));
  images_->setBusy(state_->busy());
  local_->setBusy(state_->busy());
}

// Takes translation keys, by value, so the coroutine frame owns them while the dialog is open.
// Declining ends it with nothing cleared; `local` picks which of the two clean-ups runs.
core::Task<void> StoragePage::askThen(QString titleKey, QString messageKey, bool local) {
  co_await core::bindTo(this);
  if (state_->busy()) co_return;
  // The dialog takes the message before the title, the reverse of this method's parameters.
  core::Task<bool> asking = core::showConfirmDialog(this, i18n::tr(messageKey), i18n::tr(titleKey));
  const bool confirmed = co_await asking;
  if (!confirmed) co_return;
  core::Task<void> running = local ? state_->clearLocal() : state_->clearImages();
  co_await running;
}

} // namespace yorb::settings
