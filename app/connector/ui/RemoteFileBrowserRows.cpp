#include "connector/ui/RemoteFileBrowserRows.h"

#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileTexts.h"
#include "connector/ui/RemoteFileBrowserParts.h"
#include "connector/ui/RemoteFileBrowserScreen.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace yorb::connector {

namespace {

const QColor kStarAmber(0xFF, 0xC1, 0x07);
constexpr int kRowHeight = 56;
constexpr int kTrailingSlot = 32;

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
      core::paintIcon(*p, iconBox, theme::AppIcon::folder, 24, kRemoteFolderAmber);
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

QStyledItemDelegate* makeRemoteFileRowDelegate(RemoteFileBrowserScreen* screen) {
  return new RemoteFileRowDelegate(screen);
}

} // namespace yorb::connector
