/*
 * Builds Qt widgets and layouts on request and returns raw pointers, keeping no state between
 * calls. A page asks for its frame first, puts a centred body into the returned scroll area, fills
 * the body's column with labels, fields and buttons, and replaces that body when its rebuild timer
 * fires. Themed labels receive a function that picks their style from a theme, rather than a
 * finished style.
 */
#include "agents/ui/AgentFormParts.h"

#include "core/i18n/Translations.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace yorb::agents {

namespace {

class FormCombo : public QComboBox {
public:
  explicit FormCombo(QWidget* parent) : QComboBox(parent) {
    // StrongFocus leaves out focus by wheel. With WheelFocus the first turn of the wheel would
    // focus the box and so pass the check in wheelEvent().
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(40);
  }

protected:
  void wheelEvent(QWheelEvent* event) override {
    // An ignored wheel event goes on to the parent, so the scroll area around the form can move
    // instead.
    if (hasFocus())
      QComboBox::wheelEvent(event);
    else
      event->ignore();
  }
};

} // namespace

QComboBox* agentFormCombo(QWidget* parent) {
  return new FormCombo(parent);
}

AgentPageFrame agentPageFrame(QWidget* page, const QString& title, const QString& scrollName,
                              core::PageAppBar* bar) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // `title` is used only when `bar` is null. A bar passed in becomes a child of `page` through the
  // layout.
  column->addWidget(bar ? bar : new core::PageAppBar(title, true, page));
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  // Makes the content follow the viewport's width, which wrapping labels need.
  scroll->setWidgetResizable(true);
  scroll->setObjectName(scrollName);
  // The stretch goes to the scroll area, so a widget the caller adds below it keeps its natural
  // height.
  column->addWidget(scroll, 1);
  return {column, scroll};
}

AgentPageBody agentCentredBody(int maxWidth, const QMargins& margins, int spacing) {
  // Has no parent yet: the caller must hand it to a scroll area, whose setWidget() takes
  // ownership.
  auto* content = new QWidget;
  auto* centred = new QHBoxLayout(content);
  centred->setContentsMargins(margins);
  auto* body = new QWidget(content);
  body->setMaximumWidth(maxWidth);
  // The width limit does the centring. With a limit of 720 and margins of 16, content 1000 wide
  // leaves 968, and the spare 248 is split into 124 on each side.
  centred->addWidget(body, 1);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return {content, body, column};
}

QPushButton* addAgentLoadFailure(QVBoxLayout* column, QWidget* body, const QString& failedName,
                                 const QString& retryName) {
  auto* icon = new core::IconView(theme::AppIcon::errorOutline, 40, body);
  icon->setColor(core::themeOf(body).colors.error);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* failed = new core::ThemedLabel(
      i18n::tr(u"ai_agent_setup_load_failed"),
      [](const theme::Theme& th) { return th.text.bodyLarge; }, body);
  failed->setObjectName(failedName);
  failed->setAlignment(Qt::AlignCenter);
  failed->setWordWrap(true);
  column->addWidget(failed);
  auto* retry = new QPushButton(i18n::tr(u"common_retry"), body);
  retry->setObjectName(retryName);
  column->addWidget(retry, 0, Qt::AlignHCenter);
  return retry;
}

QTimer* agentPageRebuild(QWidget* page, std::function<void()> rebuild) {
  auto* timer = new QTimer(page);
  timer->setSingleShot(true);
  // Starting a timer that is already running only restarts it, so three changes in one turn give
  // one run. The run comes from the event loop, not from inside the signal that reported the
  // change.
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, page, std::move(rebuild));
  return timer;
}

theme::TextStyle agentBoldStyle(const theme::Theme& t) {
  return t.text.titleSmall.withWeight(700);
}

QLabel* agentPlainLabel(const QString& text, core::ThemedLabel::StylePicker style,
                        QWidget* parent) {
  auto* label = new core::ThemedLabel(text, std::move(style), parent);
  // QLabel's default would guess the format and render a text such as "<b>x</b>" as bold.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QLabel* agentMutedText(const QString& text, QWidget* parent) {
  return agentPlainLabel(
      text,
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      parent);
}

QLabel* agentFieldLabel(const QString& text, QWidget* parent) {
  return new core::ThemedLabel(
      text,
      [](const theme::Theme& t) { return t.text.labelLarge.withColor(t.palette.secondaryText); },
      parent);
}

QLabel* agentFieldError(const QString& field, const QString& errorKey, QWidget* parent) {
  auto* label = new core::ThemedLabel(
      errorKey.isEmpty() ? QString() : i18n::tr(errorKey),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.colors.error); }, parent);
  label->setObjectName(field + QStringLiteral("_error"));
  label->setWordWrap(true);
  // A hidden label takes no room in the layout, so a field without an error has no gap below it.
  label->setVisible(!errorKey.isEmpty());
  return label;
}

void addAgentField(QVBoxLayout* column, const QString& label, QWidget* field, QWidget* below,
                   int gap) {
  // Null while the layout is not attached to a widget, so attach `column` before adding fields to
  // it.
  QWidget* parent = column->parentWidget();
  column->addSpacing(gap);
  column->addWidget(agentFieldLabel(label, parent));
  column->addWidget(field);
  if (below) column->addWidget(below);
}

QPushButton* agentFilledButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setProperty("variant", QStringLiteral("filled"));
  button->setMinimumHeight(44);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QPushButton* agentTextButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setProperty("variant", QStringLiteral("text"));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

} // namespace yorb::agents
