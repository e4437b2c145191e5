#include "connector/ui/RemoteFileBrowserScreen.h"

#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileTexts.h"
#include "core/i18n/Translations.h"
#include "core/textdoc/TextDocumentCodec.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace yorb::connector {

namespace {

const QColor kFolderAmber(0xF5, 0xA6, 0x23);
const QColor kStarAmber(0xFF, 0xC1, 0x07);
constexpr int kRowHeight = 56;
constexpr int kTrailingSlot = 32;
// About 30 repaints a second while transfers report progress.
constexpr int kProgressFrameMs = 33;

// The icon font's filled star, which the icon table does not name.
void paintFilledStar(QPainter& p, const QRectF& box, qreal size, const QColor& color) {
  QFont font(QString::fromLatin1(theme::kIconFontFamily));
  font.setPixelSize(int(size));
  p.save();
  p.setFont(font);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, QString(QChar(0xE838)));
  p.restore();
}

theme::AppIcon kindIcon(RemoteFileKind kind) {
  switch (kind) {
  case RemoteFileKind::image:
    return theme::AppIcon::image;
  case RemoteFileKind::video:
    return theme::AppIcon::videocam;
  case RemoteFileKind::audio:
    return theme::AppIcon::graphicEq;
  case RemoteFileKind::archive:
    return theme::AppIcon::category;
  case RemoteFileKind::spreadsheet:
    return theme::AppIcon::dataUsage;
  case RemoteFileKind::presentation:
    return theme::AppIcon::preview;
  case RemoteFileKind::structuredText:
    return theme::AppIcon::code;
  case RemoteFileKind::wordProcessing:
    return theme::AppIcon::edit;
  case RemoteFileKind::pdf:
  case RemoteFileKind::plainText:
  case RemoteFileKind::other:
    return theme::AppIcon::description;
  }
  return theme::AppIcon::description;
}

void styleButton(QPushButton* button, const theme::Theme& t, bool filled) {
  const QString base =
      QStringLiteral("QPushButton{border-radius:16px;padding:6px 14px;min-height:20px;");
  if (filled)
    button->setStyleSheet(base + QStringLiteral("background:%1;color:%2;border:none;}"
                                                "QPushButton:disabled{background:%3;color:%4;}")
                                     .arg(t.colors.primary.name(), t.colors.onPrimary.name(),
                                          t.palette.divider.name(),
                                          t.palette.secondaryText.name()));
  else
    button->setStyleSheet(
        base +
        QStringLiteral("background:transparent;color:%1;border:1px solid %2;}"
                       "QPushButton:disabled{color:%3;}")
            .arg(t.colors.primary.name(), t.colors.outline.name(), t.palette.secondaryText.name()));
}

QPushButton* textButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// The labels inside a button would read its button-text colour; they keep their own.
void keepLabelColours(QWidget* button) {
  for (QWidget* child : button->findChildren<QWidget*>())
    child->setForegroundRole(QPalette::WindowText);
}

constexpr qreal kMachineSheetMaxHeightFraction = 0.7;

// A machine of the machine sheet, with the number of its favourites.
struct MachineChoice {
  QString name;
  int count = 0;
  bool effective = false;
};

// One row of the machine sheet: the machine icon (primary on the effective machine), its name over
// its favourites' count, and a check mark on the effective one.
class MachineRow : public QAbstractButton {
public:
  MachineRow(const MachineChoice& choice, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    const QString shown =
        choice.name.isEmpty() ? i18n::tr(u"remote_file_picker_machine_unknown") : choice.name;
    setText(shown);
    const theme::Theme& t = core::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(16);
    auto* icon = new core::IconView(theme::AppIcon::computer, 22, this);
    icon->setColor(choice.effective ? t.colors.primary : t.palette.secondaryText);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new core::ElidedLabel(
        shown, [](const theme::Theme& th) { return th.text.bodyLarge; }, this);
    texts->addWidget(name);
    texts->addWidget(new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_machine_count",
                 {{QStringLiteral("count"), QString::number(choice.count)}}),
        [](const theme::Theme& th) {
          return th.text.bodySmall.withColor(th.palette.secondaryText);
        },
        this));
    row->addLayout(texts, 1);
    auto* mark = new core::IconView(theme::AppIcon::check, 22, this);
    mark->setColor(t.colors.primary);
    mark->setVisible(choice.effective);
    row->addWidget(mark);
    for (QWidget* child : findChildren<QWidget*>()) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
      child->setForegroundRole(QPalette::WindowText);
    }
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override {
    if (!hovered_ && !isDown() && !hasFocus()) return;
    QPainter p(this);
    p.fillRect(rect(),
               theme::withOpacity(core::themeOf(this).colors.primary, isDown() ? 0.12 : 0.06));
  }
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }

private:
  bool hovered_ = false;
};

// Where a row's trailing controls sit, right to left: selector (or chevron), star, preview.
struct RowParts {
  QRect selector;
  QRect star;
  QRect preview;
};

// Paints the rows and turns presses on their parts into the browser's actions.
class RemoteFileRowDelegate : public QStyledItemDelegate {
public:
  explicit RemoteFileRowDelegate(RemoteFileBrowserScreen* screen)
      : QStyledItemDelegate(screen), screen_(screen) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kRowHeight};
  }

  RowParts partsOf(const QRect& r, const RemoteFileEntry& e) const {
    RowParts parts;
    int right = r.right() - 8;
    const bool hasSelector = e.isDirectory || screen_->selectable(e);
    if (hasSelector) {
      parts.selector = QRect(right - kTrailingSlot, r.center().y() - kTrailingSlot / 2,
                             kTrailingSlot, kTrailingSlot);
      right -= kTrailingSlot + (e.isDirectory ? 4 : 0);
    }
    if (screen_->config().favorites) {
      parts.star = QRect(right - kTrailingSlot, r.center().y() - kTrailingSlot / 2, kTrailingSlot,
                         kTrailingSlot);
      right -= kTrailingSlot;
    }
    if (!e.isDirectory && screen_->previewable(e))
      parts.preview = QRect(right - kTrailingSlot, r.center().y() - kTrailingSlot / 2,
                            kTrailingSlot, kTrailingSlot);
    return parts;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const RemoteFileEntry* e = screen_->rows()->entryAt(index.row());
    if (!e) return;
    const theme::Theme& t = core::themeOf(screen_);
    RemoteFileBrowserController* c = screen_->controller();
    RemoteFileBrowserState* s = screen_->state();
    const QRect r = option.rect;
    const bool selected =
        c->isSelected(*e) &&
        (e->isDirectory ? c->pickTarget() != RemoteFilePickTarget::files : screen_->selectable(*e));
    const bool enabled = e->isDirectory || screen_->selectable(*e) || screen_->previewable(*e);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (selected)
      p->fillRect(r, t.selection());
    else if (option.state & QStyle::State_MouseOver)
      p->fillRect(r, t.palette.divider);
    p->setOpacity(enabled ? 1.0 : 0.45);
    const QRectF iconBox(r.left() + 12, r.top(), 28, r.height());
    if (e->isDirectory)
      core::paintIcon(*p, iconBox, theme::AppIcon::folder, 24, kFolderAmber);
    else
      core::paintIcon(*p, iconBox, kindIcon(remoteFileTypeIcon(e->name, e->mimeType)), 22,
                      t.palette.secondaryText);

    const RowParts parts = partsOf(r, *e);
    int textRight = r.right() - 8;
    for (const QRect& part : {parts.selector, parts.star, parts.preview})
      if (part.isValid()) textRight = qMin(textRight, part.left() - 4);
    const QString subtitle = screen_->subtitleOf(*e);
    const QRect textBox(r.left() + 52, r.top() + 6, textRight - r.left() - 52, r.height() - 12);
    QFont titleFont = t.font(t.text.bodyMedium);
    QFont subFont = t.font(t.text.bodySmall);
    const QFontMetrics titleMetrics(titleFont);
    p->setFont(titleFont);
    p->setPen(t.palette.text);
    const QString title = titleMetrics.elidedText(e->name, Qt::ElideMiddle, textBox.width());
    if (subtitle.isEmpty()) {
      p->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, title);
    } else {
      p->drawText(textBox.adjusted(0, 0, 0, -textBox.height() / 2), Qt::AlignBottom | Qt::AlignLeft,
                  title);
      p->setFont(subFont);
      p->setPen(t.palette.secondaryText);
      p->drawText(textBox.adjusted(0, textBox.height() / 2 + 2, 0, 0), Qt::AlignTop | Qt::AlignLeft,
                  QFontMetrics(subFont).elidedText(subtitle, Qt::ElideRight, textBox.width()));
    }
    p->setOpacity(1.0);

    if (parts.preview.isValid()) {
      const bool loading = s->openingTextFile() && *s->openingTextFile() == e->id;
      p->setOpacity(s->openingTextFile() && !loading ? 0.4 : 1.0);
      core::paintIcon(*p, parts.preview,
                      loading ? theme::AppIcon::autorenew : theme::AppIcon::visibility, 20,
                      t.palette.secondaryText);
      p->setOpacity(1.0);
    }
    if (parts.star.isValid()) {
      if (s->isAddingFavorite(e->id))
        core::paintIcon(*p, parts.star, theme::AppIcon::autorenew, 18, t.palette.secondaryText);
      else if (s->isFavorite(e->id))
        paintFilledStar(*p, parts.star, 22, kStarAmber);
      else
        core::paintIcon(*p, parts.star, theme::AppIcon::starBorder, 22, t.palette.secondaryText);
    }
    if (parts.selector.isValid()) {
      if (e->isDirectory && c->pickTarget() == RemoteFilePickTarget::files) {
        core::paintIcon(*p, parts.selector, theme::AppIcon::chevronRight, 22,
                        t.palette.secondaryText);
      } else {
        const QRectF mark = QRectF(parts.selector).adjusted(8, 8, -8, -8);
        const bool checked = c->isSelected(*e);
        if (c->selectionMode() == RemoteFileSelectionMode::multiple) {
          p->setPen(QPen(checked ? t.colors.primary : t.palette.secondaryText, 1.6));
          p->setBrush(checked ? t.colors.primary : Qt::transparent);
          p->drawRoundedRect(mark, 3, 3);
          if (checked) core::paintIcon(*p, mark, theme::AppIcon::check, 14, t.colors.onPrimary);
        } else {
          p->setPen(QPen(checked ? t.colors.primary : t.palette.secondaryText, 1.6));
          p->setBrush(Qt::NoBrush);
          p->drawEllipse(mark);
          if (checked) {
            p->setPen(Qt::NoPen);
            p->setBrush(t.colors.primary);
            p->drawEllipse(mark.adjusted(4, 4, -4, -4));
          }
        }
      }
    }
    p->restore();
  }

  // The painted buttons' tooltips.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    const RemoteFileEntry* e = screen_->rows()->entryAt(index.row());
    if (!e || event->type() != QEvent::ToolTip) return false;
    const RowParts parts = partsOf(option.rect, *e);
    if (parts.preview.contains(event->pos())) {
      QToolTip::showText(event->globalPos(), QStringLiteral("查看文本内容"), view);
      return true;
    }
    QToolTip::hideText();
    return true;
  }

  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const RemoteFileEntry* found = screen_->rows()->entryAt(index.row());
    if (!found) return false;
    const RemoteFileEntry e = *found;
    RemoteFileBrowserController* c = screen_->controller();
    RemoteFileBrowserState* s = screen_->state();
    const RowParts parts = partsOf(option.rect, e);
    const QPoint at = mouse->position().toPoint();
    if (parts.preview.contains(at)) {
      if (!s->openingTextFile()) s->viewTextFile(e);
      return true;
    }
    if (parts.star.contains(at)) {
      if (!s->isAddingFavorite(e.id)) s->toggleFavorite(e);
      return true;
    }
    if (e.isDirectory) {
      // A folder's own selector picks it; the rest of the row opens it.
      if (parts.selector.contains(at) && c->pickTarget() != RemoteFilePickTarget::files)
        c->toggleSelection(e);
      else
        c->openEntry(e);
      return true;
    }
    if (screen_->selectable(e)) c->toggleSelection(e);
    return true;
  }

private:
  RemoteFileBrowserScreen* screen_;
};

} // namespace

RemoteFileRowsModel::RemoteFileRowsModel(RemoteFileBrowserController* controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {}

int RemoteFileRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(entries_.size());
}

QVariant RemoteFileRowsModel::data(const QModelIndex& index, int role) const {
  const RemoteFileEntry* e = entryAt(index.row());
  if (!e) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return e->name;
  if (role == Qt::UserRole) return e->id;
  return {};
}

const RemoteFileEntry* RemoteFileRowsModel::entryAt(int row) const {
  return row >= 0 && row < entries_.size() ? &entries_[row] : nullptr;
}

void RemoteFileRowsModel::sync() {
  const QList<RemoteFileEntry>& now = controller_->entries();
  const bool sameRows =
      now.size() == entries_.size() &&
      std::equal(now.begin(), now.end(), entries_.begin(),
                 [](const RemoteFileEntry& a, const RemoteFileEntry& b) { return a.id == b.id; });
  if (!sameRows) {
    beginResetModel();
    entries_ = now; // shared, not copied, until the controller lists again
    endResetModel();
  } else {
    entries_ = now;
    if (!entries_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(entries_.size()) - 1));
  }
}

RemoteFileBrowserScreen::RemoteFileBrowserScreen(RemoteFileBrowser config, RemoteFileBrowserUi ui,
                                                 QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  setObjectName(QStringLiteral("remoteFileBrowser"));
  RemoteFileBrowserController::Setup setup;
  setup.listDirectory = config_.listDirectory;
  setup.createFolder = config_.createFolder;
  setup.selectionMode = config_.selectionMode;
  setup.pickTarget = config_.pickTarget;
  setup.lastPathKey = config_.lastPathKey;
  setup.onResult = config_.onResult;
  controller_ = new RemoteFileBrowserController(std::move(setup), this);
  state_ = new RemoteFileBrowserState(controller_, config_.fileServerBaseUrl,
                                      config_.favorites.data(), std::move(ui), this);
  rows_ = new RemoteFileRowsModel(controller_, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 4, 12, 12);
  column->setSpacing(4);

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(2);
  auto* headerIcon = new core::IconView(theme::AppIcon::folderOpen, 22, this);
  headerIcon->setColor(kFolderAmber);
  header->addWidget(headerIcon);
  auto* title = new core::ThemedLabel(
      config_.title, [](const theme::Theme& t) { return t.text.titleMedium; }, this);
  title->setObjectName(QStringLiteral("remoteFileBrowserTitle"));
  title->setWordWrap(true);
  title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
  header->addWidget(title, 1);
  goRoot_ =
      new core::IconButton(theme::AppIcon::computer, i18n::tr(u"remote_file_picker_go_root"), this);
  goRoot_->setObjectName(QStringLiteral("remoteFileBrowserGoRoot"));
  header->addWidget(goRoot_);
  goHome_ =
      new core::IconButton(theme::AppIcon::person, i18n::tr(u"remote_file_picker_go_home"), this);
  goHome_->setObjectName(QStringLiteral("remoteFileBrowserGoHome"));
  header->addWidget(goHome_);
  favoritesToggle_ = new core::IconButton(theme::AppIcon::starBorder,
                                          i18n::tr(u"remote_file_picker_favorites"), this);
  favoritesToggle_->setObjectName(QStringLiteral("remoteFileBrowserFavorites"));
  header->addWidget(favoritesToggle_);
  column->addLayout(header);

  // Toolbar.
  toolbar_ = new QWidget(this);
  auto* tools = new QHBoxLayout(toolbar_);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(2);
  back_ = new core::IconButton(theme::AppIcon::arrowBack, i18n::tr(u"remote_file_picker_back"),
                               toolbar_);
  back_->setObjectName(QStringLiteral("remoteFileBrowserBack"));
  tools->addWidget(back_);
  backGap_ = new QWidget(toolbar_);
  backGap_->setFixedWidth(8);
  tools->addWidget(backGap_);
  auto* crumbScroll = new QScrollArea(toolbar_);
  crumbScroll->setObjectName(QStringLiteral("remoteFileBrowserPathBar"));
  crumbScroll->setFrameShape(QFrame::NoFrame);
  crumbScroll->setWidgetResizable(true);
  crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbScroll->setFixedHeight(32);
  crumbScroll->viewport()->setAutoFillBackground(false);
  crumbBox_ = new QWidget;
  crumbBox_->setAutoFillBackground(false);
  crumbRow_ = new QHBoxLayout(crumbBox_);
  crumbRow_->setContentsMargins(0, 0, 0, 0);
  crumbRow_->setSpacing(0);
  crumbScroll->setWidget(crumbBox_);
  tools->addWidget(crumbScroll, 1);
  sort_ = new core::IconButton(theme::AppIcon::expandMore, QString(), toolbar_);
  sort_->setObjectName(QStringLiteral("remoteFileBrowserSort"));
  tools->addWidget(sort_);
  hidden_ = new core::IconButton(theme::AppIcon::visibilityOff, QString(), toolbar_);
  hidden_->setObjectName(QStringLiteral("remoteFileBrowserHidden"));
  tools->addWidget(hidden_);
  newFolder_ = new core::IconButton(theme::AppIcon::createNewFolder,
                                    i18n::tr(u"remote_file_picker_create_folder"), toolbar_);
  newFolder_->setObjectName(QStringLiteral("remoteFileBrowserNewFolder"));
  tools->addWidget(newFolder_);
  upload_ = new core::IconButton(theme::AppIcon::fileUpload, QStringLiteral("上传文件到当前目录"),
                                 toolbar_);
  upload_->setObjectName(QStringLiteral("remoteFileBrowserUpload"));
  upload_->setVisible(state_->canTransfer());
  tools->addWidget(upload_);
  column->addWidget(toolbar_);

  // The strips: what moves now, with its bar.
  auto makeStrip = [this, column](const QString& name, core::ThemedLabel*& text, QProgressBar*& bar,
                                  QPushButton** cancel) {
    auto* strip = new QWidget(this);
    strip->setObjectName(name);
    auto* box = new QVBoxLayout(strip);
    box->setContentsMargins(4, 2, 4, 4);
    box->setSpacing(4);
    auto* line = new QHBoxLayout;
    text = new core::ThemedLabel(
        QString(),
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
        strip);
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    line->addWidget(text, 1);
    if (cancel) {
      *cancel = textButton(i18n::tr(u"common_cancel"), strip);
      (*cancel)->setObjectName(name + QStringLiteral("Cancel"));
      line->addWidget(*cancel);
    }
    box->addLayout(line);
    bar = new QProgressBar(strip);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    box->addWidget(bar);
    strip->hide();
    column->addWidget(strip);
    return strip;
  };
  uploadStrip_ =
      makeStrip(QStringLiteral("remoteFileBrowserUploadStrip"), uploadText_, uploadBar_, nullptr);
  downloadStrip_ = makeStrip(QStringLiteral("remoteFileBrowserDownloadStrip"), downloadText_,
                             downloadBar_, &downloadCancel_);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setObjectName(QStringLiteral("remoteFileBrowserDivider"));
  divider->setFixedHeight(1);
  column->addWidget(divider);

  // The list area.
  area_ = new QStackedWidget(this);
  loadingView_ = new QWidget(area_);
  {
    auto* box = new QVBoxLayout(loadingView_);
    box->addStretch(1);
    box->addWidget(new core::CircularProgressIndicator(28, 3, loadingView_), 0, Qt::AlignCenter);
    box->addStretch(1);
  }
  errorView_ = new QWidget(area_);
  {
    auto* box = new QVBoxLayout(errorView_);
    box->addStretch(1);
    auto* icon = new core::IconView(theme::AppIcon::errorOutline, 40, errorView_);
    box->addWidget(icon, 0, Qt::AlignCenter);
    errorText_ = new core::ThemedLabel(
        QString(),
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
        errorView_);
    errorText_->setObjectName(QStringLiteral("remoteFileBrowserError"));
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    box->addWidget(errorText_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* retry = new QPushButton(i18n::tr(u"common_retry"), errorView_);
    retry->setObjectName(QStringLiteral("remoteFileBrowserRetry"));
    buttons->addWidget(retry);
    errorGoRoot_ = textButton(i18n::tr(u"remote_file_picker_go_root"), errorView_);
    errorGoRoot_->setObjectName(QStringLiteral("remoteFileBrowserErrorGoRoot"));
    buttons->addWidget(errorGoRoot_);
    buttons->addStretch(1);
    box->addLayout(buttons);
    box->addStretch(1);
    connect(retry, &QPushButton::clicked, this, [this] { controller_->retry(); });
    connect(errorGoRoot_, &QPushButton::clicked, this, [this] { controller_->resetToRoot(); });
  }
  emptyView_ = new QWidget(area_);
  {
    auto* box = new QVBoxLayout(emptyView_);
    box->addStretch(1);
    box->addWidget(new core::IconView(theme::AppIcon::folderOpen, 56, emptyView_), 0,
                   Qt::AlignCenter);
    auto* text = new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_empty"),
        [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
        emptyView_);
    text->setObjectName(QStringLiteral("remoteFileBrowserEmpty"));
    box->addWidget(text, 0, Qt::AlignCenter);
    box->addStretch(1);
  }
  list_ = new QListView(area_);
  list_->setObjectName(QStringLiteral("remoteFileBrowserRows"));
  list_->setModel(rows_);
  list_->setItemDelegate(new RemoteFileRowDelegate(this));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setMouseTracking(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
  favoritesView_ = new QScrollArea(area_);
  {
    auto* scroll = static_cast<QScrollArea*>(favoritesView_);
    scroll->setObjectName(QStringLiteral("remoteFileBrowserFavoritesPane"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    favoritesColumn_ = new QVBoxLayout(body);
    favoritesColumn_->setContentsMargins(0, 0, 0, 0);
    favoritesColumn_->setSpacing(0);
    scroll->setWidget(body);
  }
  for (QWidget* w :
       {loadingView_, errorView_, emptyView_, static_cast<QWidget*>(list_), favoritesView_})
    area_->addWidget(w);
  column->addWidget(area_, 1);

  // The bottom bar.
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  clear_ = textButton(QString(), this);
  clear_->setObjectName(QStringLiteral("remoteFileBrowserClear"));
  bottom->addWidget(clear_);
  hint_ = new core::ThemedLabel(
      QString(),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      this);
  hint_->setObjectName(QStringLiteral("remoteFileBrowserHint"));
  hint_->setWordWrap(true);
  bottom->addWidget(hint_, 1);
  download_ =
      new QPushButton(core::glyphIcon(theme::AppIcon::download, 16, QColor(0x88, 0x88, 0x88)),
                      QStringLiteral("下载"), this);
  download_->setObjectName(QStringLiteral("remoteFileBrowserDownload"));
  bottom->addWidget(download_);
  downloadSpinner_ = new core::CircularProgressIndicator(20, 2.5, this);
  downloadSpinner_->setObjectName(QStringLiteral("remoteFileBrowserDownloadBusy"));
  downloadSpinner_->hide();
  bottom->addWidget(downloadSpinner_);
  useCurrent_ = new QPushButton(i18n::tr(u"remote_file_picker_use_current_dir"), this);
  useCurrent_->setObjectName(QStringLiteral("remoteFileBrowserUseCurrent"));
  bottom->addWidget(useCurrent_);
  confirm_ = new QPushButton(i18n::tr(u"common_confirm"), this);
  confirm_->setObjectName(QStringLiteral("remoteFileBrowserConfirm"));
  bottom->addWidget(confirm_);
  column->addLayout(bottom);

  connect(goRoot_, &QAbstractButton::clicked, this, [this] { controller_->openRootFolder(); });
  connect(goHome_, &QAbstractButton::clicked, this, [this] { controller_->openHomeFolder(); });
  connect(favoritesToggle_, &QAbstractButton::clicked, this, [this] { toggleFavoritesMode(); });
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (controller_->crumbs().size() >= 2)
      controller_->goBack();
    else if (controller_->canGoUp())
      controller_->goUp();
  });
  connect(sort_, &QAbstractButton::clicked, this, [this] { controller_->toggleSort(); });
  connect(hidden_, &QAbstractButton::clicked, this, [this] { controller_->toggleHidden(); });
  connect(newFolder_, &QAbstractButton::clicked, this, [this] { createFolder(); });
  connect(upload_, &QAbstractButton::clicked, this, [this] {
    if (!state_->upload().busy) state_->uploadFiles();
  });
  connect(downloadCancel_, &QPushButton::clicked, this, [this] { state_->cancelDownload(); });
  connect(clear_, &QPushButton::clicked, this, [this] {
    if (favoritesMode()) {
      favoriteSelection_.clear();
      refresh();
    } else {
      controller_->clearSelection();
    }
  });
  connect(download_, &QPushButton::clicked, this, [this] {
    if (!state_->download().busy) state_->downloadSelected();
  });
  connect(useCurrent_, &QPushButton::clicked, this, [this] { controller_->useCurrentFolder(); });
  connect(confirm_, &QPushButton::clicked, this, [this] {
    if (favoritesMode())
      controller_->confirmFavorites(favoriteSelection_);
    else
      controller_->confirmSelection();
  });
  // Navigation redraws on the next turn; progress at most every frame.
  connect(controller_, &RemoteFileBrowserController::changed, this,
          [this] { scheduleRefresh(true); });
  connect(state_, &RemoteFileBrowserState::changed, this, [this] { scheduleRefresh(false); });

  refresh();
  controller_->loadDirectory();
  state_->loadFavorites();
}

RemoteFileBrowserScreen::~RemoteFileBrowserScreen() {
  state_->close();
}

std::optional<QString> RemoteFileBrowserScreen::effectiveMachine() const {
  if (selectedMachine_) return selectedMachine_;
  const QString own = controller_->machineName().value_or(QString());
  if (own.isEmpty()) return std::nullopt;
  return own;
}

bool RemoteFileBrowserScreen::selectable(const RemoteFileEntry& entry) const {
  if (entry.isDirectory) return controller_->pickTarget() != RemoteFilePickTarget::files;
  return controller_->pickTarget() != RemoteFilePickTarget::directories;
}

bool RemoteFileBrowserScreen::previewable(const RemoteFileEntry& entry) const {
  return state_->canTransfer() && !entry.isDirectory &&
         core::isPreviewableTextFile(entry.name, entry.mimeType.value_or(QString()));
}

QString RemoteFileBrowserScreen::subtitleOf(const RemoteFileEntry& entry) const {
  QStringList parts;
  if (!entry.isDirectory && entry.size) parts << formatRemoteFileSize(*entry.size);
  if (entry.modifiedAt && config_.formatTime) {
    const QString time = config_.formatTime(entry.modifiedAt->toMSecsSinceEpoch());
    if (!time.isEmpty()) parts << time;
  }
  return parts.join(QStringLiteral(" · "));
}

void RemoteFileBrowserScreen::toggleFavoritesMode() {
  if (favoritesMode()) favoriteSelection_.clear();
  state_->setFavoritesPaneShown(!favoritesMode());
  refresh();
}

void RemoteFileBrowserScreen::toggleFavoriteSelected(const FavoritePath& favorite) {
  if (favoriteSelection_.contains(favorite)) {
    favoriteSelection_.removeAll(favorite);
  } else {
    if (controller_->selectionMode() == RemoteFileSelectionMode::single) favoriteSelection_.clear();
    favoriteSelection_ << favorite;
  }
  refresh();
}

void RemoteFileBrowserScreen::chooseMachine(const QString& name) {
  selectedMachine_ = name;
  favoriteSelection_.clear();
  refresh();
}

core::Task<void> RemoteFileBrowserScreen::createFolder() {
  co_await core::bindTo(this);
  core::Task<std::optional<QString>> asked =
      core::showTextInputDialog(this, i18n::tr(u"remote_file_picker_folder_name_hint"), QString(),
                                i18n::tr(u"remote_file_picker_create_folder"));
  const std::optional<QString> name = co_await asked;
  if (!name || name->trimmed().isEmpty()) co_return;
  core::Task<std::optional<RemoteFileEntry>> created = controller_->createFolder(*name);
  co_await created;
}

core::Task<void> RemoteFileBrowserScreen::showMachinePicker() {
  co_await core::bindTo(this);
  QList<MachineChoice> choices;
  const std::optional<QString> effective = effectiveMachine();
  for (const QString& name : remoteFavoriteMachineNames(
           state_->favorites(), controller_->machineName().value_or(QString()))) {
    MachineChoice choice{name, 0, effective && *effective == name};
    for (const FavoritePath& f : state_->favorites())
      if (f.machineName == name) ++choice.count;
    choices << choice;
  }
  core::DialogBuilder builder = [choices](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("remoteFileBrowserMachineSheet"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    auto* title = new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_machine_select_title"),
        [](const theme::Theme& t) { return t.text.titleMedium; }, list);
    title->setContentsMargins(20, 0, 20, 8);
    rows->addWidget(title);
    for (int i = 0; i < choices.size(); ++i) {
      auto* row = new MachineRow(choices[i], list);
      row->setObjectName(QStringLiteral("remoteFileBrowserMachine%1").arg(i));
      const QString name = choices[i].name;
      QObject::connect(row, &QAbstractButton::clicked, route,
                       [route, name] { route->pop(std::any(name)); });
      rows->addWidget(row);
    }
    return core::buildScrolledBottomSheet(route, core::makeVerticalScrollArea(list),
                                          kMachineSheetMaxHeightFraction);
  };
  core::ModalRoute* route =
      core::openRootRoute(this, builder, {}, core::ModalRoute::Placement::bottom);
  if (!route) co_return;
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  const std::optional<std::any> result = co_await closing;
  if (const std::optional<QString> chosen = core::routeResultAs<QString>(result))
    chooseMachine(*chosen);
}

void RemoteFileBrowserScreen::scheduleRefresh(bool soon) {
  if (refreshPending_) return;
  refreshPending_ = true;
  QPointer<RemoteFileBrowserScreen> self(this);
  QTimer::singleShot(soon ? 0 : kProgressFrameMs, this, [self] {
    if (!self) return;
    self->refreshPending_ = false;
    self->refresh();
  });
}

void RemoteFileBrowserScreen::rebuildCrumbs() {
  QList<std::pair<QString, QString>> now;
  for (const RemoteFileCrumb& c : controller_->crumbs())
    now << std::pair{c.id.value_or(QString()), c.name};
  if (now == shownCrumbs_) return;
  shownCrumbs_ = now;
  while (QLayoutItem* item = crumbRow_->takeAt(0)) {
    // Later: the pressed control may be among them; hidden and unnamed until then.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setObjectName(QString());
      w->deleteLater();
    }
    delete item;
  }
  const theme::Theme& t = core::themeOf(this);
  for (int i = 0; i < now.size(); ++i) {
    if (i > 0) {
      auto* chevron = new core::IconView(theme::AppIcon::chevronRight, 14, crumbBox_);
      crumbRow_->addWidget(chevron);
    }
    const bool last = i == now.size() - 1;
    auto* crumb = new QPushButton(now[i].second, crumbBox_);
    crumb->setObjectName(QStringLiteral("remoteFileBrowserCrumb%1").arg(i));
    crumb->setFlat(true);
    QFont f = t.font(t.text.bodyMedium);
    f.setWeight(last ? QFont::DemiBold : QFont::Normal);
    crumb->setFont(f);
    // The application's button look (fill, minimum height) does not suit a crumb.
    crumb->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;"
                                        "min-height:0px;padding:2px 4px;color:%1;}")
                             .arg((last ? t.palette.text : t.palette.accent).name()));
    if (last) {
      crumb->setEnabled(false);
      crumb->setStyleSheet(
          crumb->styleSheet() +
          QStringLiteral("QPushButton:disabled{color:%1;}").arg(t.palette.text.name()));
    } else {
      crumb->setCursor(Qt::PointingHandCursor);
      connect(crumb, &QPushButton::clicked, this, [this, i] { controller_->openCrumb(i); });
    }
    crumbRow_->addWidget(crumb);
  }
  crumbRow_->addStretch(1);
}

void RemoteFileBrowserScreen::rebuildFavorites() {
  while (QLayoutItem* item = favoritesColumn_->takeAt(0)) {
    // Later: the pressed control may be among them; hidden and unnamed until then.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setObjectName(QString());
      w->deleteLater();
    }
    delete item;
  }
  QWidget* body = favoritesColumn_->parentWidget();
  const theme::Theme& t = core::themeOf(this);
  const std::optional<QString> machine = effectiveMachine();
  auto centred = [&](QWidget* w) {
    favoritesColumn_->addStretch(1);
    favoritesColumn_->addWidget(w, 0, Qt::AlignCenter);
    favoritesColumn_->addStretch(1);
  };
  if (state_->favoritesLoading() || (!machine && controller_->loading())) {
    centred(new core::CircularProgressIndicator(28, 3, body));
    return;
  }
  const QStringList names = remoteFavoriteMachineNames(
      state_->favorites(), controller_->machineName().value_or(QString()));
  if (!names.isEmpty()) {
    auto* row = new QPushButton(body);
    row->setObjectName(QStringLiteral("remoteFileBrowserMachineRow"));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"
                                      "QPushButton:hover{background:%1;}")
                           .arg(t.palette.divider.name()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->addWidget(new core::IconView(theme::AppIcon::computer, 18, row));
    auto* label = new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_machine_label"),
        [](const theme::Theme& th) { return th.text.bodyMedium; }, row);
    line->addWidget(label);
    const QString name = !machine             ? i18n::tr(u"remote_file_picker_machine_all")
                         : machine->isEmpty() ? i18n::tr(u"remote_file_picker_machine_unknown")
                                              : *machine;
    auto* value = new core::ThemedLabel(
        name, [](const theme::Theme& th) { return th.text.bodyMedium.withWeight(700); }, row);
    value->setObjectName(QStringLiteral("remoteFileBrowserMachineName"));
    line->addWidget(value, 1);
    line->addWidget(new core::IconView(theme::AppIcon::arrowDropDown, 20, row));
    row->setMinimumHeight(40);
    connect(row, &QPushButton::clicked, this, [this] { showMachinePicker(); });
    keepLabelColours(row);
    favoritesColumn_->addWidget(row);
  }
  const QList<FavoritePath> visible = visibleRemoteFavorites(state_->favorites(), machine);
  if (visible.isEmpty()) {
    auto* empty = new QWidget(body);
    auto* box = new QVBoxLayout(empty);
    box->addWidget(new core::IconView(theme::AppIcon::starBorder, 48, empty), 0, Qt::AlignCenter);
    auto* text = new core::ThemedLabel(
        i18n::tr(u"remote_file_picker_favorites_empty"),
        [](const theme::Theme& th) {
          return th.text.bodyMedium.withColor(th.palette.secondaryText);
        },
        empty);
    text->setObjectName(QStringLiteral("remoteFileBrowserFavoritesEmpty"));
    box->addWidget(text, 0, Qt::AlignCenter);
    centred(empty);
    return;
  }
  const bool multiple = controller_->selectionMode() == RemoteFileSelectionMode::multiple;
  for (int i = 0; i < visible.size(); ++i) {
    const FavoritePath f = visible[i];
    const bool selected = favoriteSelection_.contains(f);
    auto* row = new QPushButton(body);
    row->setObjectName(QStringLiteral("remoteFileBrowserFavorite%1").arg(i));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(52);
    row->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:0px;background:%1;}"
                       "QPushButton:hover{background:%2;}")
            .arg(selected ? t.selection().name(QColor::HexArgb) : QStringLiteral("transparent"),
                 selected ? t.selection().name(QColor::HexArgb) : t.palette.divider.name()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 4, 4, 4);
    auto* icon = new core::IconView(
        f.isDirectory ? theme::AppIcon::folder : theme::AppIcon::description, 22, row);
    if (f.isDirectory) icon->setColor(kFolderAmber);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new core::ElidedLabel(
        f.name, [](const theme::Theme& th) { return th.text.bodyMedium; }, row);
    texts->addWidget(name);
    auto* path = new core::ElidedLabel(
        shortenRemotePath(f.path),
        [](const theme::Theme& th) {
          return th.text.bodySmall.withColor(th.palette.secondaryText);
        },
        row);
    texts->addWidget(path);
    line->addLayout(texts, 1);
    auto* remove = new core::IconButton(theme::AppIcon::deleteForever,
                                        i18n::tr(u"remote_file_picker_favorites_remove"), row);
    remove->setObjectName(QStringLiteral("remoteFileBrowserFavoriteRemove%1").arg(i));
    line->addWidget(remove);
    auto* selector = new core::IconButton(
        selected ? theme::AppIcon::checkCircle
                 : (multiple ? theme::AppIcon::check : theme::AppIcon::radioButtonUnchecked),
        QString(), row);
    selector->setObjectName(QStringLiteral("remoteFileBrowserFavoriteSelect%1").arg(i));
    selector->setIconColor(selected ? t.colors.primary : t.palette.secondaryText);
    line->addWidget(selector);
    connect(remove, &QAbstractButton::clicked, this, [this, f] { state_->deleteFavorite(f); });
    connect(selector, &QAbstractButton::clicked, this, [this, f] { toggleFavoriteSelected(f); });
    connect(row, &QPushButton::clicked, this, [this, f] { state_->openFavorite(f); });
    keepLabelColours(row);
    favoritesColumn_->addWidget(row);
  }
  favoritesColumn_->addStretch(1);
}

void RemoteFileBrowserScreen::refreshBottomBar() {
  const bool favorites = favoritesMode();
  const int count =
      favorites ? int(favoriteSelection_.size()) : int(controller_->selection().size());
  clear_->setVisible(count > 0);
  clear_->setText(remoteClearText(count));
  hint_->setText(count > 0   ? QString()
                 : favorites ? i18n::tr(u"remote_file_picker_favorites_tap_hint")
                 : controller_->pickTarget() == RemoteFilePickTarget::files
                     ? i18n::tr(u"remote_file_picker_no_selection")
                     : i18n::tr(u"remote_file_picker_no_selection_dir"));
  const bool busy = state_->download().busy;
  download_->setVisible(!favorites && state_->canTransfer() && !busy);
  download_->setEnabled(!controller_->selection().isEmpty());
  downloadSpinner_->setVisible(!favorites && state_->canTransfer() && busy);
  useCurrent_->setVisible(!favorites && controller_->pickTarget() != RemoteFilePickTarget::files);
  confirm_->setEnabled(count > 0);
}

void RemoteFileBrowserScreen::refresh() {
  const theme::Theme& t = core::themeOf(this);
  const bool favorites = favoritesMode();
  goRoot_->setVisible(!favorites);
  goHome_->setVisible(!favorites);
  favoritesToggle_->setIcon(favorites ? theme::AppIcon::folder : theme::AppIcon::starBorder,
                            i18n::tr(u"remote_file_picker_favorites"));
  favoritesToggle_->setIconColor(favorites ? t.palette.accent : t.palette.secondaryText);
  toolbar_->setVisible(!favorites);
  const bool canBack = controller_->crumbs().size() >= 2 || controller_->canGoUp();
  back_->setVisible(canBack);
  backGap_->setVisible(!canBack);
  rebuildCrumbs();
  const bool byTime = controller_->sortMode() == RemoteFileSortMode::timeDesc;
  sort_->setIcon(byTime ? theme::AppIcon::autorenew : theme::AppIcon::expandMore,
                 byTime ? i18n::tr(u"remote_file_picker_sort_time_desc")
                        : i18n::tr(u"remote_file_picker_sort_name_asc"));
  sort_->setIconColor(byTime ? t.palette.accent : t.palette.secondaryText);
  const bool hiddenShown = controller_->showHidden();
  hidden_->setIcon(hiddenShown ? theme::AppIcon::visibility : theme::AppIcon::visibilityOff,
                   hiddenShown ? QStringLiteral("Hide hidden files")
                               : QStringLiteral("Show hidden files"));
  hidden_->setIconColor(hiddenShown ? t.palette.accent : t.palette.secondaryText);
  newFolder_->setEnabled(!controller_->creatingFolder());
  upload_->setBusy(state_->upload().busy);

  const RemoteUploadProgress& up = state_->upload();
  uploadStrip_->setVisible(!favorites && up.uploading);
  if (up.uploading) {
    uploadText_->setText(
        QStringLiteral("正在上传 %1/%2：%3").arg(up.index).arg(up.count).arg(up.name));
    uploadBar_->setRange(0, up.fraction > 0 ? 1000 : 0);
    uploadBar_->setValue(int(up.fraction * 1000));
  }
  const RemoteDownloadProgress& down = state_->download();
  downloadStrip_->setVisible(!favorites && down.downloading);
  if (down.downloading) {
    downloadText_->setText(
        QStringLiteral("正在下载 %1/%2：%3").arg(down.index).arg(down.count).arg(down.name));
    downloadCancel_->setEnabled(!down.cancelRequested);
    downloadBar_->setRange(0, down.fraction > 0 ? 1000 : 0);
    downloadBar_->setValue(int(down.fraction * 1000));
  }

  if (favorites) {
    rebuildFavorites();
    area_->setCurrentWidget(favoritesView_);
  } else if (controller_->loading()) {
    area_->setCurrentWidget(loadingView_);
  } else if (controller_->error()) {
    errorText_->setText(*controller_->error());
    const QList<RemoteFileCrumb>& crumbs = controller_->crumbs();
    errorGoRoot_->setVisible(!crumbs.isEmpty() && crumbs.last().id.has_value());
    area_->setCurrentWidget(errorView_);
  } else if (controller_->entries().isEmpty()) {
    area_->setCurrentWidget(emptyView_);
  } else {
    area_->setCurrentWidget(list_);
  }
  rows_->sync();
  styleButton(download_, t, false);
  styleButton(useCurrent_, t, false);
  styleButton(confirm_, t, true);
  clear_->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;"
                                       "min-height:0px;color:%1;padding:4px 8px;}")
                            .arg(t.colors.primary.name()));
  downloadCancel_->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;"
                                                "min-height:0px;color:%1;}"
                                                "QPushButton:disabled{color:%2;}")
                                     .arg(t.colors.primary.name(), t.palette.secondaryText.name()));
  refreshBottomBar();
}

} // namespace yorb::connector
