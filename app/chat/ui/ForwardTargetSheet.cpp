#include "chat/ui/ForwardTargetSheet.h"

#include "chat/ui/ChatMessageActionSheet.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <memory>

namespace yorb::chat {

namespace {

constexpr int kAvatarSize = 42;
constexpr int kRowHeight = 60;
constexpr int kChromeHeight = 150; // the panel's title, margins and actions
constexpr int kPanelSide = 24;     // the alert panel's side margin

// One target: its avatar, the title over the last message's preview, and the selection mark.
class ForwardTargetRow : public QAbstractButton {
public:
  ForwardTargetRow(const ChatForwardTarget& target, QWidget* parent)
      : QAbstractButton(parent), avatar_(new core::LetterAvatar({}, this)),
        title_(new core::ElidedLabel(
            text::trimmed(target.title).isEmpty() ? i18n::tr(u"conversations_thread_untitled")
                                                  : text::trimmed(target.title),
            [](const theme::Theme& t) { return t.text.bodyLarge.withWeight(500); }, this)),
        subtitle_(new core::ElidedLabel(
            target.subtitle,
            [](const theme::Theme& t) {
              return t.text.bodySmall.withColor(t.palette.secondaryText);
            },
            this)),
        mark_(new core::IconView(theme::AppIcon::radioButtonUnchecked, 22, this)) {
    setObjectName(QStringLiteral("forwardTarget_") + target.sessionId);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kRowHeight);
    core::LetterAvatarConfig avatar;
    avatar.isGroup = target.isGroup;
    avatar.name = title_->text();
    avatar.color =
        core::avatarColorFor(target.avatarKey.isEmpty() ? target.sessionId : target.avatarKey);
    avatar.imageUrl = target.avatarUrl;
    avatar.size = kAvatarSize;
    avatar_->setConfig(avatar);
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_->setVisible(!target.subtitle.isEmpty());
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addWidget(mark_);
    setSelected(false);
  }

  QString text() const { return title_->text(); }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) {
    selected_ = selected;
    const theme::Theme& t = core::currentDialogTheme();
    mark_->setIcon(selected ? theme::AppIcon::checkCircle : theme::AppIcon::radioButtonUnchecked);
    mark_->setColor(selected ? t.colors.primary : theme::withOpacity(t.palette.secondaryText, 0.6));
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (!selected_ && !underMouse()) return;
    const theme::Theme& t = core::currentDialogTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(selected_ ? theme::withOpacity(t.colors.primary, t.isDark() ? 0.18 : 0.08)
                         : theme::withOpacity(t.colors.onSurface, 0.05));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), t.radii.card, t.radii.card);
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

private:
  core::LetterAvatar* avatar_;
  core::ElidedLabel* title_;
  core::ElidedLabel* subtitle_;
  core::IconView* mark_;
  bool selected_ = false;
};

// The search field over the targets it filters; a tap selects a row, the confirm button gives
// the selected target back.
class ForwardTargetPicker : public QWidget {
public:
  ForwardTargetPicker(QList<ChatForwardTarget> targets, QPushButton* confirm)
      : targets_(std::move(targets)), confirm_(confirm), search_(new QLineEdit(this)),
        empty_(new QLabel(i18n::tr(u"conversations_no_match"), this)) {
    setObjectName(QStringLiteral("forwardTargetPicker"));
    const theme::Theme& t = core::currentDialogTheme();
    search_->setObjectName(QStringLiteral("forwardTargetSearch"));
    search_->setPlaceholderText(i18n::tr(u"conversations_search"));
    search_->addAction(glyph(theme::AppIcon::search, 20, t.palette.secondaryText),
                       QLineEdit::LeadingPosition);
    search_->setMinimumHeight(40);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& q) { filter(q); });

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("forwardTargetList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < targets_.size(); ++i) {
      auto* row = new ForwardTargetRow(targets_.at(i), list);
      connect(row, &QAbstractButton::clicked, this, [this, i] { select(i); });
      column->addWidget(row);
      rows_ << row;
    }
    column->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("forwardTargetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);

    empty_->setObjectName(QStringLiteral("forwardTargetEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    core::applyTextStyle(empty_,
                         t.text.bodyMedium.withColor(theme::withOpacity(t.colors.onSurface, 0.7)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(t.spacing.s);
    layout->addWidget(search_);
    layout->addWidget(scroll, 1);
    layout->addWidget(empty_, 1);
    filter(QString());
  }

  QLineEdit* search() const { return search_; }
  // The chosen target's index in the list given, or -1.
  int chosen() const {
    for (int i = 0; i < rows_.size(); ++i)
      if (rows_[i]->isVisible() && targets_[i].sessionId == selectedId_) return i;
    return -1;
  }

private:
  static QIcon glyph(theme::AppIcon icon, qreal size, const QColor& color) {
    return core::glyphIcon(icon, size, color);
  }

  // A target shows when its title or its last message's preview holds the query; a selection
  // the filter hides is dropped.
  void filter(const QString& query) {
    const QString q = text::trimmed(query).toLower();
    bool any = false;
    bool selectedShown = false;
    for (int i = 0; i < rows_.size(); ++i) {
      const ChatForwardTarget& target = targets_.at(i);
      const bool shown = q.isEmpty() || rows_[i]->text().toLower().contains(q) ||
                         target.subtitle.toLower().contains(q);
      rows_[i]->setVisible(shown);
      any = any || shown;
      if (shown && target.sessionId == selectedId_) selectedShown = true;
    }
    if (!selectedShown) setSelectedId(QString());
    empty_->setVisible(!any);
    if (QWidget* scroll = findChild<QScrollArea*>()) scroll->setVisible(any);
  }

  void select(int index) { setSelectedId(targets_.at(index).sessionId); }

  void setSelectedId(const QString& id) {
    selectedId_ = id;
    for (int i = 0; i < rows_.size(); ++i)
      rows_[i]->setSelected(!id.isEmpty() && targets_[i].sessionId == id);
    if (confirm_) confirm_->setEnabled(chosen() >= 0);
  }

  QList<ChatForwardTarget> targets_;
  QPointer<QPushButton> confirm_;
  QLineEdit* search_;
  QLabel* empty_;
  QList<ForwardTargetRow*> rows_;
  QString selectedId_;
};

} // namespace

core::Task<std::optional<ChatForwardTarget>>
showForwardTargetSheet(const QWidget* context, QList<ChatForwardTarget> targets) {
  const QSize window = core::windowSizeOf(context);
  core::DialogBuilder builder = [targets, window](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("forwardTargetSheet"));
    panel->setTitle(i18n::tr(u"chat_forward_target_title"));
    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), false);
    cancel->setObjectName(QStringLiteral("forwardTargetCancel"));
    QPushButton* confirm = core::makeDialogButton(i18n::tr(u"common_confirm"), false);
    confirm->setObjectName(QStringLiteral("forwardTargetConfirm"));
    confirm->setProperty("variant", QStringLiteral("filled"));
    confirm->style()->unpolish(confirm);
    confirm->style()->polish(confirm);
    confirm->setEnabled(false);
    auto* picker = new ForwardTargetPicker(targets, confirm);
    // As tall as the window allows up to 78 % of it, never taller than its rows need.
    const int wanted = int(targets.size()) * kRowHeight + 56;
    const int room = std::max(int(window.height() * 0.78) - kChromeHeight, 2 * kRowHeight + 56);
    picker->setFixedHeight(std::min(wanted, room));
    // The full width the sheet may take, less the panel's sides.
    picker->setFixedWidth(
        std::max(std::min(window.width() - 32, kForwardTargetSheetMaxWidth) - 2 * kPanelSide, 200));
    panel->setContent(picker, false);
    panel->setMaximumWidth(kForwardTargetSheetMaxWidth);
    panel->addAction(cancel);
    panel->addAction(confirm);
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(confirm, &QPushButton::clicked, route, [route, picker] {
      const int chosen = picker->chosen();
      if (chosen >= 0) route->pop(chosen);
    });
    QTimer::singleShot(0, picker->search(), [field = QPointer<QLineEdit>(picker->search())] {
      if (field) field->setFocus();
    });
    return core::dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, true);
  };
  auto shown = core::showRootDialog<int>(context, std::move(builder));
  const std::optional<int> chosen = co_await std::move(shown);
  if (!chosen || *chosen < 0 || *chosen >= targets.size()) co_return std::nullopt;
  co_return targets.at(*chosen);
}

ChatMessageActionUi chatMessageActionUi(QWidget* context) {
  QPointer<QWidget> host(context);
  ChatMessageActionUi ui;
  ui.showMenu = [host](ChatMessageMenuFlags flags, std::function<void()> onForwardLongPress)
      -> core::Task<std::optional<ChatMessageMenuAction>> {
    if (!host) co_return std::nullopt;
    auto sheet = showMessageActionMenu(host, flags, std::move(onForwardLongPress));
    co_return co_await std::move(sheet);
  };
  ui.confirm = [host](QString message, QString title, QString confirmText, bool destructive) {
    core::ConfirmDialogOptions options;
    options.destructive = destructive;
    options.confirmText = std::move(confirmText);
    return core::showConfirmDialog(host.data(), message, title, std::move(options));
  };
  ui.pickTarget = [host](QList<ChatForwardTarget> targets) {
    return showForwardTargetSheet(host.data(), std::move(targets));
  };
  return ui;
}

} // namespace yorb::chat
