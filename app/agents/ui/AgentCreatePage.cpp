/*
 * Builds a two-step creation flow out of throwaway widgets: a chooser with one card per agent
 * type, then a form for the chosen type with a submit bar below. User actions go to the
 * controller; its property changes start a timer that ends in rebuildNow(), which discards the old
 * body and builds a new one from the controller's current state. Because widgets do not survive a
 * rebuild, the typed text lives in the controller's field models, while scroll position and focus
 * are carried over by rebuildNow().
 */
#include "agents/ui/AgentCreatePage.h"

#include "agents/AgentCreateController.h"
#include "agents/AgentMentions.h"
#include "agents/ui/AgentChoiceCard.h"
#include "agents/ui/AgentEditSections.h"
#include "agents/ui/AgentFormParts.h"
#include "agents/ui/TextFieldBinding.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

// The field's check message from the create form's errors.
QLabel* errorLabel(const AgentCreateController& c, const char* field, QWidget* parent) {
  // A field without an entry in the error map gives the map's default value, so callers can ask
  // for any field without checking first.
  const QString name = QString::fromLatin1(field);
  return agentFieldError(name, c.fieldErrors.value().value(name), parent);
}

// Shared by the chooser, the form and the submit button, so the button grows no wider than the
// width given to the bodies above it.
constexpr int kBodyMaxWidth = 720;

// One row of the card table. The title and description are translation keys, turned into text when
// a card or the form header is built.
struct TypeLook {
  int type;
  theme::AppIcon icon;
  const char16_t* title;
  const char16_t* description;
};

// The cards' order: the agent API first, as the recommended way.
constexpr TypeLook kTypes[] = {
    {3, theme::AppIcon::terminal, u"ai_agent_create_api_title", u"ai_agent_create_api_desc"},
    {1, theme::AppIcon::smartToy, u"ai_agent_create_remote_title", u"ai_agent_create_remote_desc"},
    {2, theme::AppIcon::computer, u"ai_agent_create_local_title", u"ai_agent_create_local_desc"},
    {4, theme::AppIcon::recordVoiceOver, u"ai_agent_create_voice_title",
     u"ai_agent_create_voice_desc"},
};

// Searches by the type number, not by position: type 3 is the first row, type 2 the third. An
// unknown type gives null, which buildForm() handles by leaving out the icon and title.
const TypeLook* lookOf(int type) {
  for (const TypeLook& look : kTypes)
    if (look.type == type) return &look;
  return nullptr;
}

// A type card: the type's icon, title and description and a forward chevron.
AgentChoiceCard* typeCard(const TypeLook& look, bool recommended, QWidget* parent) {
  auto* card = new AgentChoiceCard(
      QStringLiteral("agent-create-type-") + QString::number(look.type), recommended, parent);
  // The visible title sits in a child label, so the card itself is given the same text for
  // assistive technology.
  card->setAccessibleName(i18n::tr(look.title));
  const theme::Theme& t = core::themeOf(parent);
  auto* icon = new core::IconView(look.icon, 28, card);
  icon->setColor(t.colors.primary);
  card->row()->addWidget(icon, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(new core::ThemedLabel(i18n::tr(look.title), agentBoldStyle, card));
  if (recommended)
    titleRow->addWidget(recommendedBadge(QStringLiteral("agent-create-recommended"), card));
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  texts->addWidget(agentMutedText(i18n::tr(look.description), card));
  card->row()->addLayout(texts, 1);
  auto* chevron = new core::IconView(theme::AppIcon::chevronRight, 22, card);
  chevron->setColor(t.palette.secondaryText);
  card->row()->addWidget(chevron, 0, Qt::AlignVCenter);
  // The row is filled before finish() is called, here and for the profile toggle; keep new
  // children above this call.
  card->finish();
  return card;
}

QLineEdit* lineField(const char* name, const QString& hint, TextFieldModel* model,
                     QWidget* parent) {
  auto* field = new QLineEdit(parent);
  // The object name is also the key by which rebuildNow() finds the field again to restore the
  // focus, so it has to stay the same from one build to the next and be unique within the body.
  field->setObjectName(QString::fromLatin1(name));
  field->setPlaceholderText(hint);
  field->setMinimumHeight(40);
  bindTextField(field, model);
  return field;
}

QPlainTextEdit* multiLineField(const char* name, const QString& hint, TextFieldModel* model,
                               int minLines, int maxLines, QWidget* parent) {
  auto* field = new QPlainTextEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setPlaceholderText(hint);
  field->setTabChangesFocus(true);
  const int line = field->fontMetrics().lineSpacing();
  // The limits are text lines plus 20 pixels of allowance. With a line spacing of 18, a field of 3
  // to 5 lines is between 74 and 110 pixels high.
  field->setMinimumHeight(line * minLines + 20);
  field->setMaximumHeight(line * maxLines + 20);
  bindTextField(field, model);
  return field;
}

} // namespace

AgentCreatePage::AgentCreatePage(AgentCreateController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("agentCreatePage"));
  appBar_ = new core::PageAppBar(i18n::tr(u"ai_agent_create"), true, this);
  // On the form, back returns to the type cards; on the cards it leaves the route.
  disconnect(appBar_->backButton(), nullptr, appBar_, nullptr);
  // The disconnect above removes what the bar itself had connected to its button; otherwise a
  // click would run that handler as well as goBack().
  connect(appBar_->backButton(), &QAbstractButton::clicked, this, &AgentCreatePage::goBack);
  const AgentPageFrame frame =
      agentPageFrame(this, QString(), QStringLiteral("agent-create-scroll"), appBar_);
  scroll_ = frame.scroll;
  QVBoxLayout* column = frame.column;
  // The bar's host is a child of the page, not of the scrolled body, so it stays in place while
  // rebuildNow() exchanges the body and the bar's content.
  barHost_ = new QWidget(this);
  barHost_->setObjectName(QStringLiteral("agent-create-bottom"));
  auto* barLayout = new QVBoxLayout(barHost_);
  barLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(barHost_);

  // A hook that is already set is kept. The QPointer turns the call into a no-op once the page is
  // gone, since the closure is stored in the controller.
  if (!controller_.clearFocus) {
    QPointer<AgentCreatePage> self = this;
    controller_.clearFocus = [self] {
      if (!self) return;
      if (QWidget* focused = self->focusWidget()) focused->clearFocus();
    };
  }

  // The timer has to exist before the first rebuildNow(), which stops it. Later builds come from
  // the properties registered here; the first one is called directly, as registration alone builds
  // nothing.
  rebuild_ = agentPageRebuild(this, [this] { rebuildNow(); });
  AgentCreateController& c = controller_;
  rebuildOnChange(rebuild_, notifiers_, c.step, c.providerType, c.profileExpanded, c.creating,
                  c.voiceModelsLoading, c.voiceModels, c.selectedVoiceModelId, c.fieldErrors);
  rebuildNow();
}

void AgentCreatePage::goBack() {
  // Step 1 is the form. Going back from it only changes the controller's state, and the cards
  // return through the rebuild; in any other step the route is popped if there is a root router.
  if (controller_.step.value() == 1) {
    controller_.backToTypeChoice();
    return;
  }
  if (core::Router* router = core::Router::root()) router->pop();
}

void AgentCreatePage::rebuildNow() {
  // A direct call already covers the changes that started the timer, so a pending run is cancelled
  // instead of building the same state twice.
  rebuild_->stop();
  AgentCreateController& c = controller_;
  const bool form = c.step.value() == 1;
  // shownStep_ starts at -1, so the first build counts as a new step. A new step opens at the top;
  // a rebuild within the step, such as after a field error, keeps its scroll position.
  const bool sameStep = shownStep_ == c.step.value();
  const int scrolled = sameStep ? scroll_->verticalScrollBar()->value() : 0;
  QWidget* focused = focusWidget();
  // Only the name is kept, since the widget itself is about to go. It must be read before the old
  // body is hidden, because hiding takes the focus away.
  const QString focusName = focused ? focused->objectName() : QString();
  // takeWidget() hands the old body over to the caller. It is hidden at once and deleted from the
  // event loop, so a widget whose signal handler is still on the stack is not destroyed under it.
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  appBar_->titleLabel()->setText(
      i18n::tr(form ? u"ai_agent_create_required_title" : u"ai_agent_create"));
  scroll_->setWidget(form ? buildForm() : buildChooser());
  // Comes after setWidget(), as the position can only be set once the new body is laid out and the
  // scroll bar has its range.
  restoreScroll(scroll_, scrolled);
  QLayout* layout = barHost_->layout();
  // takeAt() gives up the layout item but not its widget, so both are disposed of: the item now,
  // the widget later.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (form) layout->addWidget(buildSubmitBar());
  barHost_->setVisible(form);
  // The name field takes the focus when the form opens; a rebuild keeps the focused field.
  QString wanted = focusName;
  // A newly opened form overrides the remembered name. On the chooser no focus is set, and a name
  // missing from the new form leaves the focus alone.
  if (form && !sameStep) wanted = QStringLiteral("agent-create-name-field");
  if (form && !wanted.isEmpty())
    if (auto* target = scroll_->widget()->findChild<QWidget*>(wanted)) target->setFocus();
  // Updated last, because the comparison at the top needs the step of the previous build.
  shownStep_ = c.step.value();
}

QWidget* AgentCreatePage::buildChooser() {
  const AgentPageBody page = agentCentredBody(kBodyMaxWidth, QMargins(20, 24, 20, 24), 12);
  QWidget* content = page.content;
  QWidget* body = page.body;
  QVBoxLayout* column = page.column;
  auto* heading = new core::ThemedLabel(
      i18n::tr(u"ai_agent_create_choose_title"),
      [](const theme::Theme& t) { return t.text.headlineSmall; }, body);
  heading->setWordWrap(true);
  column->addWidget(heading);
  column->addWidget(agentMutedText(i18n::tr(u"ai_agent_create_choose_hint"), body));
  column->addSpacing(4);
  for (const TypeLook& look : kTypes) {
    // The badge follows the type number, not the row, so reordering the table does not move it to
    // another card.
    AgentChoiceCard* card = typeCard(look, look.type == int(kAgentApiAgent), body);
    // Copied for the lambda, which runs long after the loop has ended.
    const int type = look.type;
    connect(card, &AgentChoiceCard::clicked, this, [this, type] { controller_.selectType(type); });
    column->addWidget(card);
  }
  column->addStretch(1);
  return content;
}

// Lays out the common name field, then the fields of the provider type, then the foldable profile.
// The widget is returned without a parent; setWidget() in rebuildNow() takes ownership.
QWidget* AgentCreatePage::buildForm() {
  AgentCreateController& c = controller_;
  const theme::Theme& t = core::themeOf(this);
  const AgentPageBody page = agentCentredBody(kBodyMaxWidth, QMargins(20, 20, 20, 20), 6);
  QWidget* content = page.content;
  QWidget* body = page.body;
  QVBoxLayout* column = page.column;

  // The header card: the chosen type and the way back to the cards.
  const TypeLook* look = lookOf(c.providerType.value());
  auto* header = new QFrame(body);
  header->setObjectName(QStringLiteral("agent-create-type-header"));
  // The selector names this one frame, so its border does not spread to the labels inside. HexArgb
  // keeps the alpha of the tinted colours, which a plain name() would drop.
  header->setStyleSheet(
      QStringLiteral("#agent-create-type-header{background:%1;border:1px solid %2;"
                     "border-radius:14px;}")
          .arg(theme::withOpacity(t.colors.primary, 0.06).name(QColor::HexArgb),
               theme::withOpacity(t.colors.primary, 0.35).name(QColor::HexArgb)));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(14, 10, 8, 10);
  headerRow->setSpacing(12);
  if (look) {
    auto* icon = new core::IconView(look->icon, 26, header);
    icon->setColor(t.colors.primary);
    headerRow->addWidget(icon);
    auto* title = new core::ThemedLabel(i18n::tr(look->title), agentBoldStyle, header);
    title->setObjectName(QStringLiteral("agent-create-type-title"));
    headerRow->addWidget(title, 1);
  } else {
    headerRow->addStretch(1);
  }
  auto* change = new QPushButton(i18n::tr(u"ai_agent_create_change_type"), header);
  change->setObjectName(QStringLiteral("agent-create-change-type"));
  change->setProperty("variant", QStringLiteral("text"));
  change->setCursor(Qt::PointingHandCursor);
  connect(change, &QPushButton::clicked, this, [this] { controller_.backToTypeChoice(); });
  headerRow->addWidget(change);
  column->addWidget(header);
  column->addSpacing(6);
  column->addWidget(agentMutedText(i18n::tr(u"ai_agent_create_required_hint"), body));

  auto* name = lineField("agent-create-name-field", i18n::tr(u"ai_agent_name_hint"),
                         &c.nameController, body);
  // QLineEdit counts UTF-16 units, and a code point takes one or two. For a limit of 10, ten emoji
  // of two units each need 20, so the doubled length never cuts off a valid name; it also lets
  // through 20 plain letters, so it is not the exact limit.
  name->setMaxLength(kAgentNameMaxCodePoints * 2);
  addAgentField(column, i18n::tr(u"ai_agent_name"), name, errorLabel(c, "name", body));

  // The field that Return in the name field moves to. It stays null where the type adds no text
  // field, as for the agent API, and then Return is not connected.
  QLineEdit* next = nullptr;
  switch (c.providerType.value()) {
  case int(kRemoteModelAgent): {
    auto* provider =
        lineField("agent-create-remote-provider-field", i18n::tr(u"ai_agent_model_provider_hint"),
                  &c.modelProviderController, body);
    addAgentField(column, i18n::tr(u"ai_agent_model_provider"), provider);
    addAgentField(column, i18n::tr(u"ai_agent_system_prompt"),
                  multiLineField("agent-create-prompt-field",
                                 i18n::tr(u"ai_agent_system_prompt_hint"),
                                 &c.systemPromptController, 3, 5, body));
    next = provider;
    break;
  }
  case int(kLocalModelAgent): {
    auto* endpoint =
        lineField("agent-create-local-endpoint-field", i18n::tr(u"ai_agent_local_endpoint_hint"),
                  &c.localEndpointController, body);
    addAgentField(column, i18n::tr(u"ai_agent_local_endpoint"), endpoint,
                  errorLabel(c, "local_endpoint", body));
    addAgentField(column, i18n::tr(u"ai_agent_model_name"),
                  lineField("agent-create-local-model-field", i18n::tr(u"ai_agent_model_name_hint"),
                            &c.localModelNameController, body));
    next = endpoint;
    break;
  }
  case int(kAgentApiAgent): {
    column->addSpacing(8);
    auto* info = new QFrame(body);
    info->setObjectName(QStringLiteral("agent-create-api-info"));
    info->setStyleSheet(QStringLiteral("#agent-create-api-info{background:%1;border-radius:10px;}")
                            .arg(theme::withOpacity(t.colors.primary, 0.08).name(QColor::HexArgb)));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    infoRow->setSpacing(10);
    auto* mark = new core::IconView(theme::AppIcon::infoOutline, 20, info);
    mark->setColor(t.colors.primary);
    infoRow->addWidget(mark, 0, Qt::AlignTop);
    auto* text = new core::ThemedLabel(
        i18n::tr(u"ai_agent_create_api_next_hint"),
        [](const theme::Theme& th) { return th.text.bodyMedium; }, info);
    text->setWordWrap(true);
    infoRow->addWidget(text, 1);
    column->addWidget(info);
    break;
  }
  case int(kVoiceAgent): {
    // While the models load, a ring takes the place of the combo box. The key field below is built
    // in both cases, so a key can be typed meanwhile.
    if (c.voiceModelsLoading.value()) {
      column->addSpacing(8);
      auto* ring = new core::CircularProgressIndicator(24, 2.5, body);
      ring->setObjectName(QStringLiteral("agent-create-voice-loading"));
      column->addWidget(ring, 0, Qt::AlignLeft);
    } else {
      auto* box = agentFormCombo(body);
      box->setObjectName(QStringLiteral("agent-create-voice-model-field"));
      const QList<VoiceModel> models = c.voiceModels.value();
      for (const VoiceModel& model : models) {
        // Only the visible label is shortened to 600 pixels; the full id travels as item data, so
        // a cut label does not affect the selection.
        const QString label = box->fontMetrics().elidedText(model.label, Qt::ElideRight, 600);
        box->addItem(label, model.id);
      }
      // findData() gives -1 for an id that is not in the list, and index -1 leaves the box with
      // nothing selected.
      box->setCurrentIndex(box->findData(c.selectedVoiceModelId.value()));
      AgentCreateController* controller = &c;
      // activated fires for a choice by the user, not for setCurrentIndex(), so filling the box in
      // a rebuild does not write back to the controller.
      connect(box, &QComboBox::activated, this, [controller, box](int index) {
        controller->selectVoiceModel(box->itemData(index).toString());
      });
      addAgentField(column, i18n::tr(u"ai_voice_model_label"), box,
                    errorLabel(c, "voice_model", body));
      // Loading has ended and the list is still empty, so the user gets a way to ask again.
      if (models.isEmpty()) {
        auto* retry = new QPushButton(i18n::tr(u"common_retry"), body);
        retry->setObjectName(QStringLiteral("agent-create-voice-retry"));
        connect(retry, &QPushButton::clicked, this,
                [this] { core::Task<void> loading = controller_.loadVoiceModels(); });
        column->addWidget(retry, 0, Qt::AlignLeft);
      }
    }
    auto* key = lineField("agent-create-voice-key-field", i18n::tr(u"ai_voice_api_key_hint"),
                          &c.voiceApiKeyController, body);
    key->setEchoMode(QLineEdit::Password);
    addAgentField(column, i18n::tr(u"ai_voice_api_key_label"), key,
                  errorLabel(c, "voice_api_key", body));
    next = key;
    break;
  }
  default:
    break;
  }
  // The keyboard action of the name field moves on to the next field.
  if (next) connect(name, &QLineEdit::returnPressed, next, [next] { next->setFocus(); });

  // The optional profile.
  column->addSpacing(12);
  auto* toggle =
      new AgentChoiceCard(QStringLiteral("agent-create-optional-profile-toggle"), false, body);
  toggle->setAccessibleName(i18n::tr(u"ai_agent_create_optional_profile"));
  toggle->row()->setContentsMargins(14, 10, 12, 10);
  toggle->row()->setSpacing(12);
  auto* personIcon = new core::IconView(theme::AppIcon::person, 22, toggle);
  personIcon->setColor(t.palette.secondaryText);
  toggle->row()->addWidget(personIcon);
  auto* toggleTexts = new QVBoxLayout;
  toggleTexts->setSpacing(2);
  toggleTexts->addWidget(
      new core::ThemedLabel(i18n::tr(u"ai_agent_create_optional_profile"), agentBoldStyle, toggle));
  toggleTexts->addWidget(
      agentMutedText(i18n::tr(u"ai_agent_create_optional_profile_hint"), toggle));
  toggle->row()->addLayout(toggleTexts, 1);
  // The arrow is picked at build time. A press changes profileExpanded, which rebuilds the form
  // with the other arrow, so nothing is updated in place.
  auto* arrow = new core::IconView(c.profileExpanded.value() ? theme::AppIcon::expandLess
                                                             : theme::AppIcon::expandMore,
                                   24, toggle);
  arrow->setColor(t.palette.secondaryText);
  toggle->row()->addWidget(arrow);
  toggle->finish();
  connect(toggle, &AgentChoiceCard::clicked, this, [this] { controller_.toggleProfile(); });
  column->addWidget(toggle);
  // Folding removes the field but not its text, which stays in introductionController.
  if (c.profileExpanded.value()) {
    addAgentField(column, i18n::tr(u"ai_agent_introduction"),
                  multiLineField("agent-create-introduction-field",
                                 i18n::tr(u"ai_agent_introduction_hint"), &c.introductionController,
                                 2, 4, body));
  }
  column->addStretch(1);
  return content;
}

QWidget* AgentCreatePage::buildSubmitBar() {
  AgentCreateController& c = controller_;
  const theme::Theme& t = core::themeOf(this);
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("agent-create-submit-bar"));
  bar->setStyleSheet(QStringLiteral("#agent-create-submit-bar{border-top:1px solid %1;}")
                         .arg(t.colors.outlineVariant.name()));
  auto* outer = new QHBoxLayout(bar);
  outer->setContentsMargins(20, 12, 20, 12);
  // Read once, so label, enabled state and icon agree within one build; a change of creating
  // brings a new bar.
  const bool busy = c.creating.value();
  auto* submit =
      new QPushButton(i18n::tr(busy ? u"common_saving" : u"ai_agent_create_and_continue"), bar);
  submit->setObjectName(QStringLiteral("agent-create-submit"));
  submit->setProperty("variant", QStringLiteral("filled"));
  submit->setFixedHeight(48);
  submit->setMaximumWidth(kBodyMaxWidth);
  submit->setCursor(Qt::PointingHandCursor);
  submit->setEnabled(!busy);
  if (busy) {
    auto* ring = new core::CircularProgressIndicator(16, 2, submit);
    ring->setColor(t.colors.onPrimary);
    // Placed by hand, outside any layout: in a button 48 pixels high, a 16 pixel ring at y = 16
    // leaves 16 above and below.
    ring->move(16, 16);
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
  } else {
    submit->setIcon(core::glyphIcon(theme::AppIcon::check, 18, t.colors.onPrimary));
  }
  connect(submit, &QPushButton::clicked, this,
          [this] { core::Task<void> submitting = controller_.submit(); });
  outer->addWidget(submit, 1);
  return bar;
}

} // namespace yorb::agents
