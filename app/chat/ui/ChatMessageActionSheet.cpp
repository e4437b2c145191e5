/*
 * Builds the rows of actions for one message and turns a click into the result of an awaited call.
 * showMessageActionMenu gives the sheet system a builder; the sheet made there emits chosen with
 * the clicked row's action, and the handler pops the route with it, or dismisses the route when
 * there is none. The awaiting caller then resumes. Holding the forward row takes another path: a
 * timer runs the callback and the release is swallowed, so chosen is not emitted.
 */
#include "chat/ui/ChatMessageActionSheet.h"

#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {

constexpr int kRowHeight = 52;
constexpr int kLongPressMs = 500;

// One entry: the icon and the label, in the entry's colour (none: the normal text colour).
class MessageActionRow : public QAbstractButton {
public:
  MessageActionRow(theme::AppIcon icon, const QString& label, std::optional<QColor> color,
                   QWidget* parent = nullptr)
      : QAbstractButton(parent), icon_(icon), color_(color) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kRowHeight);
    // The timer fires once per press, after 500 ms of holding: a release at 300 ms stops it and
    // clicks as usual, while one at 600 ms finds longPressed_ set and does not click.
    held_.setSingleShot(true);
    held_.setInterval(kLongPressMs);
    connect(&held_, &QTimer::timeout, this, [this] {
      if (!onLongPress_) return;
      // Set before the callback, so a release handled while the callback still runs already counts
      // as the end of a long press.
      longPressed_ = true;
      onLongPress_();
    });
  }
  void setLongPress(std::function<void()> action) { onLongPress_ = std::move(action); }
  QSize sizeHint() const override { return {240, kRowHeight}; }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Cleared at each press, or one long press would swallow the clicks after it.
    longPressed_ = false;
    if (onLongPress_) held_.start();
    QAbstractButton::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    held_.stop();
    // Leaving out the base handler also leaves out its reset of the pressed state, so that is done
    // by hand; otherwise the row would go on painting as pressed.
    if (longPressed_) {
      // The long press did its own thing; no click.
      setDown(false);
      event->accept();
      return;
    }
    QAbstractButton::mouseReleaseEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const theme::Theme& t = core::themeOf(this);
    if (isDown() || underMouse() || hasFocus())
      p.fillRect(rect(), theme::withOpacity(t.colors.onSurface, isDown() ? 0.12 : 0.06));
    // An entry's own colour applies to label and icon alike; without one the label takes onSurface
    // and the icon onSurfaceVariant.
    const QColor color = color_.value_or(t.colors.onSurface);
    const QRectF icon(20, (height() - 22) / 2.0, 22, 22);
    core::paintIcon(p, icon, icon_, 22, color_.value_or(t.colors.onSurfaceVariant));
    p.setFont(t.font(t.text.bodyLarge));
    p.setPen(color);
    // The icon ends at 42, so the text starts at 58 and stops 20 before the row's end: from 58 to
    // 220 in a row 240 wide.
    p.drawText(QRectF(icon.right() + 16, 0, width() - icon.right() - 36, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
  }

private:
  theme::AppIcon icon_;
  std::optional<QColor> color_;
  QTimer held_;
  bool longPressed_ = false;
  std::function<void()> onLongPress_;
};

class Divider : public QWidget {
public:
  Divider() { setFixedHeight(9); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const theme::Theme& t = core::themeOf(this);
    p.fillRect(QRectF(0, 4, width(), t.metrics.dividerThickness), t.palette.divider);
  }
};

} // namespace

ChatMessageActionSheet::ChatMessageActionSheet(ChatMessageMenuFlags flags,
                                               std::function<void()> onForwardLongPress,
                                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("chat_message_action_sheet"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Gives null for an entry left out, so a caller that adjusts the row must test the result, as
  // forward does. Layout and entries_ are filled in call order, which is therefore the order on
  // screen.
  auto add = [&](bool shown, theme::AppIcon icon, const char16_t* key,
                 std::optional<ChatMessageMenuAction> action, std::optional<QColor> color) {
    if (!shown) return static_cast<MessageActionRow*>(nullptr);
    auto* row = new MessageActionRow(icon, i18n::tr(key), color, this);
    connect(row, &QAbstractButton::clicked, this, [this, action] { Q_EMIT chosen(action); });
    column->addWidget(row);
    entries_.append(row);
    return row;
  };
  add(!flags.selectedText.isEmpty(), theme::AppIcon::copy, u"chat_copy_selection",
      ChatMessageMenuAction::copySelection, std::nullopt);
  if (MessageActionRow* forward = add(flags.canForward, theme::AppIcon::share, u"chat_forward",
                                      ChatMessageMenuAction::forward, std::nullopt))
    forward->setLongPress(std::move(onForwardLongPress));
  add(flags.canForward, theme::AppIcon::checkCircle, u"chat_forward_select_multiple",
      ChatMessageMenuAction::selectMultiple, std::nullopt);
  add(flags.canCopy, theme::AppIcon::copy, u"chat_copy", ChatMessageMenuAction::copy, std::nullopt);
  add(flags.canReply, theme::AppIcon::edit, u"chat_reply", ChatMessageMenuAction::reply,
      std::nullopt);
  add(flags.canRevoke, theme::AppIcon::deleteForever, u"chat_revoke", ChatMessageMenuAction::revoke,
      t.colors.error);
  column->addWidget(new Divider);
  add(true, theme::AppIcon::close, u"common_cancel", std::nullopt, theme::status::kToastError);
}

core::Task<std::optional<ChatMessageMenuAction>>
showMessageActionMenu(const QWidget* context, ChatMessageMenuFlags flags,
                      std::function<void()> onForwardLongPress) {
  core::DialogBuilder builder = [flags, onForwardLongPress](core::DialogContext& ctx) -> QWidget* {
    auto* sheet = new ChatMessageActionSheet(flags, onForwardLongPress);
    core::ModalRoute* route = ctx.route();
    // With the route as context the connection ends when the route is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(sheet, &ChatMessageActionSheet::chosen, route,
                     [route](std::optional<ChatMessageMenuAction> action) {
                       if (action)
                         route->pop(std::any(*action));
                       else
                         route->dismiss();
                     });
    return core::buildHandledBottomSheet(route, sheet);
  };
  auto choosing = core::showRootSheet<ChatMessageMenuAction>(context, builder);
  co_return co_await std::move(choosing);
}

} // namespace yorb::chat
