/*
 * Draws the attachment menu as a grid of icon tiles and builds the bottom sheet that asks for
 * camera or gallery. New inputs become a list of entries; the panel keeps its cells if the list
 * and the visible-to state are unchanged, and otherwise builds them again and places them by hand,
 * without a layout. A click looks its action up in the panel's stored inputs, so callbacks can
 * change under living cells. The sheet hands its answer to a modal route as an int, and the
 * coroutine that opened the route turns that int back into the enum.
 */
#include "chat/composer/ui/ChatAttachmentMenuPanel.h"

#include "core/i18n/Translations.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

constexpr int kTile = 40;
constexpr int kIcon = 24;
constexpr int kLabelSize = 11;
constexpr qreal kLabelLineHeight = 1.2;
constexpr int kPanelPadding = 12;
constexpr int kCellGapV = 10;
constexpr int kTileLabelGap = 6;
constexpr qreal kPanelRadius = 18;

// Picks the icon of an entry; visible-to is the one kind whose icon follows a state, an open eye
// while active and a crossed one otherwise. The switch has no default, so a compiler that checks
// enum switches can point out a kind added later; until it gets a case, such a kind shows the plus
// icon.
theme::AppIcon iconOf(AttachmentMenuEntryKind kind, bool visibleToActive) {
  switch (kind) {
  case AttachmentMenuEntryKind::visibleTo:
    return visibleToActive ? theme::AppIcon::visibility : theme::AppIcon::visibilityOff;
  case AttachmentMenuEntryKind::image:
    return theme::AppIcon::image;
  case AttachmentMenuEntryKind::video:
    return theme::AppIcon::videocam;
  case AttachmentMenuEntryKind::file:
    return theme::AppIcon::description;
  case AttachmentMenuEntryKind::browseRemote:
    return theme::AppIcon::folderOpen;
  case AttachmentMenuEntryKind::pickOutputDir:
    return theme::AppIcon::createNewFolder;
  case AttachmentMenuEntryKind::voiceCall:
    return theme::AppIcon::call;
  case AttachmentMenuEntryKind::voiceBrain:
    return theme::AppIcon::graphicEq;
  }
  return theme::AppIcon::add;
}

int labelLineHeight() {
  // Rounded up to whole pixels so that glyphs are not cut: 11 * 1.2 = 13.2 gives 14.
  return int(std::ceil(kLabelSize * kLabelLineHeight));
}

int cellHeight() {
  // Room for two label lines is kept even when a label needs one, so all rows have the same
  // height: 40 + 6 + 2 * 14 = 74.
  return kTile + kTileLabelGap + 2 * labelLineHeight();
}

// The disabled colour of the theme: its text colour, faded.
QColor disabledColor(const theme::Theme& t) {
  return theme::withOpacity(t.colors.onSurface, 0.38);
}

} // namespace

// The cell keeps its own copy of the entry and has no setter for the visible-to state, which is
// why the panel makes new cells when that state changes.
ChatAttachmentMenuCell::ChatAttachmentMenuCell(const AttachmentMenuEntry& entry,
                                               bool visibleToActive, QWidget* parent)
    : QAbstractButton(parent), entry_(entry), visibleToActive_(visibleToActive) {
  setObjectName(entry.elementId);
  setText(i18n::tr(entry.labelKey));
  setCursor(Qt::PointingHandCursor);
  // Reached with the Tab key but not by clicking, so a click on a cell does not pull the focus out
  // of the text field.
  setFocusPolicy(Qt::TabFocus);
}

QSize ChatAttachmentMenuCell::sizeHint() const {
  // The panel sets each cell's geometry itself, so this width is only a hint; the height is the
  // one the panel uses too.
  return {64, cellHeight()};
}

void ChatAttachmentMenuCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const bool on = isEnabled();
  const QColor accent = on ? t.colors.primary : disabledColor(t);
  const QRectF tile((width() - kTile) / 2.0, 0, kTile, kTile);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::withOpacity(on ? t.colors.primary : t.colors.onSurface, on ? 0.12 : 0.08));
  p.drawRoundedRect(tile, 12, 12);
  core::paintIcon(p, tile, iconOf(entry_.kind, visibleToActive_), kIcon, accent);

  // The label: centred, at most two lines, the second cut with an ellipsis.
  QFont f = t.font(theme::TextStyle{}.withSize(kLabelSize));
  p.setFont(f);
  p.setPen(on ? t.colors.onSurface : disabledColor(t));
  const QFontMetricsF fm(f);
  const qreal lh = labelLineHeight();
  QTextLayout layout(text(), f);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  for (int i = 0; i < 2; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width must be set before the line's start and length are read, as it decides how much
    // text the line takes.
    line.setLineWidth(width());
    lines << text().mid(line.textStart(), line.textLength()).trimmed();
    // If text remains after the second line, everything from that line's start is elided into one
    // line's width, not just the part that fitted, so the ellipsis appears.
    if (i == 1 && line.textStart() + line.textLength() < text().size())
      lines.last() = fm.elidedText(text().mid(line.textStart()), Qt::ElideRight, width());
  }
  layout.endLayout();
  qreal y = kTile + kTileLabelGap;
  for (const QString& line : lines) {
    p.drawText(QRectF(0, y, width(), lh), Qt::AlignHCenter | Qt::AlignVCenter, line);
    y += lh;
  }
}

ChatAttachmentMenuPanel::ChatAttachmentMenuPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chat_attachment_menu_panel"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setMaximumWidth(kMaxWidth);
  // Default inputs give the panel its basic cells before any owner has set callbacks.
  setInputs({});
}

// Takes over the inputs and brings the cells in line with them. Inputs that differ only in
// callbacks or the enabled state leave the cells alone; another set or order of kinds, or a
// changed visible-to state, replaces them all.
void ChatAttachmentMenuPanel::setInputs(ChatAttachmentMenuInputs inputs) {
  // Compared before the move below, which overwrites the old value.
  const bool iconsChange = inputs.visibleToActive != inputs_.visibleToActive;
  inputs_ = std::move(inputs);
  AttachmentMenuOffer offer;
  offer.isGroup = inputs_.isGroup;
  // The offer has flags only for the optional entries. Image, video, file and visible-to have
  // none, so a missing callback for one of those shows up only as a click without effect.
  offer.browseRemote = bool(inputs_.onBrowseRemote);
  offer.pickOutputDir = bool(inputs_.onPickOutputDir);
  offer.voiceCall = bool(inputs_.onVoiceCall);
  offer.voiceBrain = bool(inputs_.onVoiceBrain);
  const QList<AttachmentMenuEntry> entries = attachmentMenuEntries(offer);
  // The same entries keep their cells: a cell pressed while the chat settles still takes the
  // release and its click (the actions are read when clicked).
  bool same = !iconsChange && entries.size() == cells_.size();
  // The sizes are known to be equal when the loop runs, so both indexes are valid.
  for (int i = 0; same && i < entries.size(); ++i)
    same = cells_[i]->entry().kind == entries[i].kind;
  if (same) {
    setEntriesEnabled(inputs_.enabled);
    return;
  }
  qDeleteAll(cells_);
  cells_.clear();
  for (const AttachmentMenuEntry& entry : entries) {
    auto* cell = new ChatAttachmentMenuCell(entry, inputs_.visibleToActive, this);
    cell->setEnabled(inputs_.enabled);
    // The handler captures the kind by value; the entry belongs to a local list that ends with
    // this call.
    const AttachmentMenuEntryKind kind = entry.kind;
    connect(cell, &QAbstractButton::clicked, this, [this, kind] {
      std::function<void()> action;
      switch (kind) {
      case AttachmentMenuEntryKind::visibleTo:
        action = inputs_.onToggleVisibleTo;
        break;
      case AttachmentMenuEntryKind::image:
        action = inputs_.onImage;
        break;
      case AttachmentMenuEntryKind::video:
        action = inputs_.onVideo;
        break;
      case AttachmentMenuEntryKind::file:
        action = inputs_.onFile;
        break;
      case AttachmentMenuEntryKind::browseRemote:
        action = inputs_.onBrowseRemote;
        break;
      case AttachmentMenuEntryKind::pickOutputDir:
        action = inputs_.onPickOutputDir;
        break;
      case AttachmentMenuEntryKind::voiceCall:
        action = inputs_.onVoiceCall;
        break;
      case AttachmentMenuEntryKind::voiceBrain:
        action = inputs_.onVoiceBrain;
        break;
      }
      // A copy: the action may set new inputs.
      if (action) action();
    });
    // A child added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    cell->show();
    cells_ << cell;
  }
  // New cells need their geometry now: a resize event comes only when the panel's own size
  // changes.
  place();
  update();
}

// Also stores the flag in the inputs, so that inputs() agrees with what the cells show.
void ChatAttachmentMenuPanel::setEntriesEnabled(bool enabled) {
  inputs_.enabled = enabled;
  for (ChatAttachmentMenuCell* cell : cells_)
    cell->setEnabled(enabled);
}

QSize ChatAttachmentMenuPanel::sizeHint() const {
  // Counts the rows of the full grid, not the entries present, so the height stays the same: with
  // two rows 2 * 12 + 2 * 74 + 10 = 182.
  const int rows = kAttachmentMenuCells / kAttachmentMenuColumns;
  return {kMaxWidth, 2 * kPanelPadding + rows * cellHeight() + (rows - 1) * kCellGapV};
}

void ChatAttachmentMenuPanel::resizeEvent(QResizeEvent*) {
  place();
}

// Uses only the panel's width. Rows keep their positions whatever height the panel gets, so the
// cells do not move while the menu slides open or shut.
void ChatAttachmentMenuPanel::place() {
  // Kept as a fraction so that rounding does not add up across columns. At width 300 with four
  // columns it is (300 - 24) / 4 = 69, and the last column starts at 12 + 3 * 69 = 219 and ends at
  // 288, the right padding.
  const qreal cellWidth = (width() - 2.0 * kPanelPadding) / kAttachmentMenuColumns;
  for (int i = 0; i < cells_.size(); ++i) {
    const int row = i / kAttachmentMenuColumns;
    const int column = i % kAttachmentMenuColumns;
    cells_[i]->setGeometry(int(kPanelPadding + column * cellWidth),
                           kPanelPadding + row * (cellHeight() + kCellGapV), int(cellWidth),
                           cellHeight());
  }
}

void ChatAttachmentMenuPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.setPen(QPen(theme::withOpacity(t.colors.outline, 0.12), 1));
  p.setBrush(t.colors.surface);
  // The half pixel inset keeps the one pixel outline, which is centred on its path, inside the
  // widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
}

// ---- Source sheet

namespace {

// A sheet row in the danger red: the cancel row.
class DangerRow : public QAbstractButton {
public:
  explicit DangerRow(const QString& label) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("chat_attachment_source_cancel"));
  }
  QSize sizeHint() const override { return {240, 52}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    const QColor red = theme::status::kToastError;
    // Laid out as the sheet's other rows: padding 20, a 22 pixel icon, a gap of 16.
    const QRectF icon(20, (height() - 22) / 2.0, 22, 22);
    core::paintIcon(p, icon, theme::AppIcon::close, 22, red);
    p.setFont(t.font(t.text.bodyLarge));
    p.setPen(red);
    // The icon ends at 42, so the text starts at 58; taking 36 more off the width leaves 20 free
    // on the right. A row 240 wide gives the text 162.
    p.drawText(QRectF(icon.right() + 16, 0, width() - icon.right() - 36, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
  }
};

class Divider : public QWidget {
public:
  Divider() { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), theme::withOpacity(core::themeOf(this).colors.outline, 0.2));
  }
};

} // namespace

QWidget* buildChatAttachmentSourceSheet(
    std::function<void(std::optional<ChatAttachmentSourceAction>)> choose) {
  // Has no parent: the caller takes ownership. The rows are made without a parent as well and
  // become children of the body when its layout adds them.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("chat_attachment_source_sheet"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* camera =
      new core::ActionRow(theme::AppIcon::camera, i18n::tr(u"chat_attachment_source_capture"));
  camera->setObjectName(QStringLiteral("chat_attachment_source_camera"));
  auto* gallery = new core::ActionRow(theme::AppIcon::photoLibrary,
                                      i18n::tr(u"chat_attachment_source_gallery"));
  gallery->setObjectName(QStringLiteral("chat_attachment_source_gallery"));
  auto* cancel = new DangerRow(i18n::tr(u"common_cancel"));
  // Each connection holds its own copy of the callback and ends with the body.
  QObject::connect(camera, &QAbstractButton::clicked, body,
                   [choose] { choose(ChatAttachmentSourceAction::camera); });
  QObject::connect(gallery, &QAbstractButton::clicked, body,
                   [choose] { choose(ChatAttachmentSourceAction::gallery); });
  QObject::connect(cancel, &QAbstractButton::clicked, body, [choose] { choose(std::nullopt); });
  column->addWidget(camera);
  column->addWidget(gallery);
  column->addWidget(new Divider);
  column->addWidget(cancel);
  return body;
}

// Opens the sheet and suspends until its route closes. The context is used only before the
// co_await, not after resuming.
core::Task<std::optional<ChatAttachmentSourceAction>> pickImageSource(const QWidget* context) {
  core::DialogBuilder builder = [](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    QWidget* body =
        buildChatAttachmentSourceSheet([route](std::optional<ChatAttachmentSourceAction> action) {
          // The answer travels as the enum's number, camera 0 and gallery 1; cancel dismisses the
          // route without a value.
          if (action)
            route->pop(int(*action));
          else
            route->dismiss();
        });
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The drag handle sits outside the scroll area, so it stays in place while the rows scroll on
    // a low window.
    column->addWidget(core::buildSheetDragHandle(route));
    column->addWidget(scroll);
    auto* panel = new core::BottomSheetPanel(inner, scroll);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(core::buildBottomSheetFrame(route, inner, 1.0));
    return panel;
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  const std::optional<std::any> result = co_await closing;
  const std::optional<int> chosen = core::routeResultAs<int>(result);
  if (!chosen) co_return std::nullopt;
  // Mirrors the conversion made when the route was popped: 0 is camera, any other number gallery.
  // It depends on camera staying the first enumerator.
  co_return *chosen == 0 ? ChatAttachmentSourceAction::camera : ChatAttachmentSourceAction::gallery;
}

} // namespace yorb::chat
