/*
 * Lets the user pick one option from a searchable bottom sheet and reports its key once the sheet
 * has closed. showToolbarSelectSheet opens a route whose builder puts the sheet body into a frame,
 * a panel and a column that sizes the panel to the window. Typing refilters the options and
 * rebuilds the rows; a click travels from the row through the picked signal to the route, which
 * closes with the key. The route's closed signal then clears the flag that limits the program to
 * one such sheet and passes the key on.
 */
#include "chat/composer/ui/ToolbarSelectSheet.h"

#include "core/i18n/Translations.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

constexpr int kSheetWidth = 400;
constexpr qreal kSheetHeightFraction = 0.72;

QIcon glyphIcon(theme::AppIcon icon, const QColor& color) {
  QPixmap pixmap(36, 36);
  // With a ratio of 2 the 36 x 36 pixmap measures 18 x 18 in painter units, which is why the icon
  // is drawn into an 18 px box. The ratio must be set before the painter starts, since it fixes
  // the painter's scale.
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  core::paintIcon(p, QRectF(0, 0, 18, 18), icon, 18, color);
  return QIcon(pixmap);
}

// Holds the sheet at most 400 wide along the bottom edge; the barrier shows beside it.
class SheetColumn : public QWidget, public core::WindowFitting {
public:
  // Equal stretches on both sides centre the panel when the window is wider than it.
  SheetColumn(QWidget* panel, const QWidget* context) : panel_(panel), context_(context) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(panel, 0);
    row->addStretch(1);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  // A 390 x 800 window gives a panel of 390 x 576, a 1000 x 800 one 400 x 576. The fixed height
  // keeps the sheet from shrinking while a search reduces the rows. A panel that fits itself to
  // the window too is told last, after its size is set.
  void fitWindow(QSize window) override {
    panel_->setFixedWidth(std::min(kSheetWidth, window.width()));
    panel_->setFixedHeight(int(window.height() * kSheetHeightFraction));
    if (auto* fitting = dynamic_cast<core::WindowFitting*>(panel_)) fitting->fitWindow(window);
  }
  // This follows the panel's fixed size, so it is right only once fitWindow has run.
  QSize sizeHint() const override { return {panel_->width(), panel_->height()}; }

private:
  QWidget* panel_;
  const QWidget* context_;
};

// Shared by all callers: set once a route has opened, cleared when it closes. If it stayed set, no
// further sheet would open.
bool sheetOpen = false;

} // namespace

// ---- Row

ToolbarSelectRow::ToolbarSelectRow(ToolbarSelectOption option, bool current, QWidget* parent)
    : QAbstractButton(parent), option_(std::move(option)), current_(current) {
  setObjectName(QStringLiteral("chat_select_option_") + option_.key);
  setText(option_.label);
  // A disabled button emits no clicked signal, so such an option stays listed but can't be picked.
  setEnabled(!option_.disabled);
  setCursor(option_.disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(44);
  setFocusPolicy(Qt::StrongFocus);
}

void ToolbarSelectRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ToolbarSelectRow::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void ToolbarSelectRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // Keyboard focus gets the same fill as the pointer, so a row reached with Tab can be seen.
  // Disabled rows get none.
  if ((hovered_ || hasFocus()) && isEnabled())
    p.fillRect(rect(), theme::withOpacity(t.colors.onSurface, 0.06));
  const QColor disabled = theme::withOpacity(t.colors.onSurface, 0.38);
  // Disabled wins over current: a current option that is disabled keeps its check mark, but in the
  // faded colour.
  const QColor iconColor = !isEnabled() ? disabled
                           : current_   ? t.colors.primary
                                        : theme::withOpacity(t.colors.onSurface, 0.52);
  const QRectF iconBox(20, 0, 18, height());
  core::paintIcon(p, iconBox, current_ ? theme::AppIcon::check : theme::AppIcon::psychology, 18,
                  iconColor);
  p.setFont(t.font(theme::TextStyle{}.withSize(14).withWeight(current_ ? 600 : 500)));
  p.setPen(isEnabled() ? t.colors.onSurface : disabled);
  // The icon ends at x = 38, so the label starts at 50 and is the row's width less 70. In a row of
  // 400 it ends at 380, 20 px from the edge, like the icon on the left.
  const QRectF label(iconBox.right() + 12, 0, width() - iconBox.right() - 32, height());
  p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
}

// ---- Sheet body

ToolbarSelectSheet::ToolbarSelectSheet(QString title, QList<ToolbarSelectOption> options,
                                       QString current, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), current_(std::move(current)) {
  setObjectName(QStringLiteral("chat_toolbar_select_sheet"));
  const theme::Theme& t = core::themeOf(parent ? parent : this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(core::buildSheetDragHandle(this));
  auto* heading = new core::ThemedLabel(
      title, [](const theme::Theme& th) { return th.text.bodyLarge.withSize(15).withWeight(600); },
      this);
  heading->setObjectName(QStringLiteral("chat_select_sheet_title"));
  heading->setContentsMargins(20, 0, 20, 10);
  column->addWidget(heading);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("chat_skill_search_field"));
  // The sheet picks models, efforts and modes as well as skills: a hint that fits each.
  search_->setPlaceholderText(i18n::tr(u"chat_select_search_hint"));
  search_->setClearButtonEnabled(true);
  search_->addAction(glyphIcon(theme::AppIcon::search, t.colors.onSurfaceVariant),
                     QLineEdit::LeadingPosition);
  search_->setFont(t.font(theme::TextStyle{}.withSize(14)));
  // HexArgb writes the alpha into the colour name; without it the 6 % tint would become an opaque
  // background.
  search_->setStyleSheet(
      QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 10px; "
                     "padding: 8px 6px; color: %2; }")
          .arg(theme::withOpacity(t.colors.onSurface, 0.06).name(QColor::HexArgb),
               t.colors.onSurface.name(QColor::HexArgb)));
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 0, 16, 0);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);
  column->addSpacing(4);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("chat_select_sheet_results"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll_->viewport()->setAutoFillBackground(false);
  list_ = new QWidget;
  list_->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(list_);
  rowsLayout_->setContentsMargins(0, 4, 0, 4);
  rowsLayout_->setSpacing(0);
  // The stretch takes the spare height, so a few rows stay together at the top. rebuild() inserts
  // its rows before it.
  rowsLayout_->addStretch(1);
  scroll_->setWidget(list_);
  column->addWidget(scroll_, 1);

  empty_ = new core::ThemedLabel(
      i18n::tr(u"chat_skill_search_empty"),
      [](const theme::Theme& th) {
        return th.text.bodyLarge.withSize(13).withColor(th.colors.onSurfaceVariant);
      },
      this);
  empty_->setObjectName(QStringLiteral("chat_skill_search_empty"));
  empty_->setAlignment(Qt::AlignCenter);
  column->addWidget(empty_, 1);

  // The trimmed text is compared, so a space typed after "plan" changes nothing and the existing
  // rows stay.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString query = text.trimmed();
    if (query == query_) return;
    query_ = query;
    rebuild();
  });
  // The first fill has to come last, as rebuild() uses the list's layout, the scroll area and the
  // empty label.
  rebuild();
}

// Old rows are deleted later and may still be in the layout while the new ones go in. Inserting
// from index 0 puts the new rows ahead of them, in the order of the filtered list.
void ToolbarSelectSheet::rebuild() {
  for (ToolbarSelectRow* row : std::as_const(rows_))
    row->deleteLater();
  rows_.clear();
  const QList<ToolbarSelectOption> shown = filterSelectOptions(options_, query_);
  int at = 0;
  for (const ToolbarSelectOption& option : shown) {
    auto* row = new ToolbarSelectRow(option, isCurrentSelectOption(current_, option), list_);
    rowsLayout_->insertWidget(at++, row);
    // The click handler outlives the local filtered list that option refers into, so it captures a
    // copy of the key.
    const QString key = option.key;
    connect(row, &QAbstractButton::clicked, this, [this, key] { Q_EMIT picked(key); });
    rows_.append(row);
  }
  // Exactly one of the two is visible, and it takes the space below the search field.
  scroll_->setVisible(!shown.isEmpty());
  empty_->setVisible(shown.isEmpty());
}

void showToolbarSelectSheet(const QWidget* context, const QString& current,
                            std::function<void(QString key)> onPick,
                            QList<ToolbarSelectOption> options, const QString& title) {
  // A request while a sheet is open is dropped, and its onPick is never called.
  if (sheetOpen) return;
  // Capturing by value copies current and title too, though they come in as references, so the
  // builder doesn't need the caller's strings to live on.
  core::DialogBuilder builder = [=](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* body = new ToolbarSelectSheet(title, options, current);
    // The key must go in as a QString, because the closed handler casts to exactly that type.
    QObject::connect(body, &ToolbarSelectSheet::picked, route,
                     [route](const QString& key) { route->pop(std::any(key)); });
    auto* panel = new core::BottomSheetPanel(body, nullptr);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(core::buildBottomSheetFrame(route, body, 1.0));
    route->setInitialFocus(body->searchField());
    return new SheetColumn(panel, context);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  // Without a route no closed signal would come to clear the flag, so it is still unset on this
  // return.
  if (!route) return;
  sheetOpen = true;
  // The flag is cleared before onPick runs, so the pick may itself open another sheet. The pointer
  // form of any_cast gives null for an empty result, so closing without a choice calls nothing.
  QObject::connect(route, &core::ModalRoute::closed, [onPick](const std::any& result) {
    sheetOpen = false;
    // The sheet has closed; only now does the pick go on.
    if (const QString* key = std::any_cast<QString>(&result); key && onPick) onPick(*key);
  });
}

} // namespace yorb::chat
