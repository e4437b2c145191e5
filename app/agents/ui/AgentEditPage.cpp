#include "agents/ui/AgentEditPage.h"

#include "agents/AgentEditController.h"
#include "agents/ui/IdPickerSheet.h"
#include "agents/ui/IntroductionEditor.h"
#include "agents/ui/TextFieldBinding.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr int kFormMaxWidth = 720;
constexpr int kIntroductionLines = 5;

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  return new core::ThemedLabel(
      text,
      [](const theme::Theme& t) { return t.text.labelLarge.withColor(t.palette.secondaryText); },
      parent);
}

// The introduction's field, with room on its right for the expand button.
class IntroductionField : public QPlainTextEdit {
public:
  using QPlainTextEdit::QPlainTextEdit;
  using QPlainTextEdit::setViewportMargins;
};

// Keeps a button on the top right corner of a field whatever the field's width.
class CornerKeeper : public QObject {
public:
  CornerKeeper(QWidget* field, QWidget* button) : QObject(field), field_(field), button_(button) {
    field->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
      button_->move(field_->width() - button_->width() - 4, 4);
    return false;
  }

private:
  QWidget* field_;
  QWidget* button_;
};

} // namespace

AgentEditPage::AgentEditPage(AgentEditController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("agentEditPage"));
  const theme::Theme& t = core::themeOf(this);
  controller_.surface.clearFocus = [this] {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(controller_.titleKey()), true, this);
  save_ = new QPushButton(this);
  styleTextAction(save_);
  connect(save_, &QPushButton::clicked, this, [this] { controller_.save(); });
  bar->setTrailing(save_);
  column->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  auto* centred = new QHBoxLayout(content);
  centred->setContentsMargins(20, 20, 20, 20);
  auto* form = new QWidget(content);
  form->setMaximumWidth(kFormMaxWidth);
  centred->addStretch(0);
  centred->addWidget(form, 1);
  centred->addStretch(0);
  auto* fields = new QVBoxLayout(form);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setSpacing(6);

  fields->addWidget(fieldLabel(i18n::tr(u"ai_agent_name"), form));
  name_ = new QLineEdit(form);
  name_->setObjectName(QStringLiteral("agent_name_field"));
  name_->setPlaceholderText(i18n::tr(u"ai_agent_name_hint"));
  bindTextField(name_, &controller_.profile.nameController);
  fields->addWidget(name_);
  nameError_ = new core::ThemedLabel(
      QString(),
      [](const theme::Theme& th) { return th.text.bodySmall.withColor(th.colors.error); }, form);
  nameError_->setObjectName(QStringLiteral("agent_name_error"));
  nameError_->hide();
  fields->addWidget(nameError_);
  fields->addSpacing(10);

  auto* introHeader = new QHBoxLayout;
  introHeader->addWidget(fieldLabel(i18n::tr(u"ai_agent_introduction"), form));
  introHeader->addStretch(1);
  auto* insert =
      new QPushButton(mentionIcon(18, t.colors.primary), i18n::tr(u"ai_agent_insert_id"), form);
  insert->setObjectName(QStringLiteral("agent_insert_id_button"));
  styleTextAction(insert);
  connect(insert, &QPushButton::clicked, this,
          [this] { insertIdFromPicker(controller_, this, introduction_); });
  introHeader->addWidget(insert);
  fields->addLayout(introHeader);

  auto* introBox = new QWidget(form);
  auto* introRow = new QHBoxLayout(introBox);
  introRow->setContentsMargins(0, 0, 0, 0);
  introRow->setSpacing(0);
  auto* introduction = new IntroductionField(introBox);
  introduction_ = introduction;
  introduction_->setObjectName(QStringLiteral("agent_introduction_field"));
  introduction_->setPlaceholderText(i18n::tr(u"ai_agent_introduction_hint"));
  introduction_->setTabChangesFocus(true);
  const int lineHeight = introduction_->fontMetrics().lineSpacing();
  introduction_->setFixedHeight(lineHeight * kIntroductionLines + 24);
  // Room on the right for the expand button over the field's corner.
  introduction->setViewportMargins(0, 0, 36, 0);
  bindTextField(introduction_, &controller_.profile.introductionController);
  introRow->addWidget(introduction_);
  auto* expand = new core::IconButton(theme::AppIcon::openInFull, i18n::tr(u"chat_input_expand"),
                                      introduction_);
  expand->setObjectName(QStringLiteral("agent_introduction_expand_button"));
  expand->setFixedSize(32, 32);
  connect(expand, &QAbstractButton::clicked, this,
          [this] { openIntroductionEditor(this, controller_); });
  fields->addWidget(introBox);
  fields->addStretch(1);
  expand->raise();
  new CornerKeeper(introduction_, expand);

  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  notifiers_.push_back(controller_.saveState.addNotifier([this] { showSaveState(); }));
  notifiers_.push_back(controller_.busy.addNotifier([this] { showSaveState(); }));
  notifiers_.push_back(controller_.fieldErrors.addNotifier([this] { showFieldErrors(); }));
  showSaveState();
}

void AgentEditPage::showSaveState() {
  switch (controller_.saveState.value()) {
  case AgentSaveButtonState::idle:
    save_->setText(i18n::tr(u"common_save"));
    save_->setObjectName(QStringLiteral("agent-save-button-idle"));
    break;
  case AgentSaveButtonState::saving:
    save_->setText(i18n::tr(u"common_saving"));
    save_->setObjectName(QStringLiteral("agent-save-button-saving"));
    break;
  case AgentSaveButtonState::saved:
    save_->setText(i18n::tr(u"common_saved"));
    save_->setObjectName(QStringLiteral("agent-save-button-saved"));
    break;
  }
  save_->setEnabled(!controller_.busy.value());
}

void AgentEditPage::showFieldErrors() {
  const QString key = controller_.fieldErrors.value().value(QStringLiteral("name"));
  nameError_->setText(key.isEmpty() ? QString() : i18n::tr(key));
  nameError_->setVisible(!key.isEmpty());
}

} // namespace yorb::agents
