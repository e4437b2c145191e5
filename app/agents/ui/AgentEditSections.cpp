/*
 * Builds the parts of the agent edit form that depend on the provider type: remote model, local
 * model, agent API credentials and voice. A builder reads the controller's values at the moment it
 * runs and makes new widgets from them, so a later change to a value such as a list, an error or
 * the busy flag shows only when the section is built again. Text fields work differently: they are
 * bound to the controller's text models, which keep what was typed when the widgets are replaced.
 * Clicks and choices go back through a raw controller pointer held in the lambdas, so the
 * controller has to outlive the sections. The install type sheet is the exception, as it stays
 * open across a suspension and guards its pointer.
 */
#include "agents/ui/AgentEditSections.h"

#include "agents/AgentEditController.h"
#include "agents/AgentGuideTexts.h"
#include "agents/ui/AgentFormParts.h"
#include "agents/ui/AgentSetupWidgets.h"
#include "agents/ui/TextFieldBinding.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/toast/SnackbarSink.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

// Number of text lines a prompt field shows; promptField turns it into a fixed height.
constexpr int kPromptLines = 5;
// Width in pixels at which combo texts are cut with an ellipsis, so a long model or voice name
// can't stretch the form.
constexpr int kComboTextWidth = 420;
// Item data of the "custom voice" row in the voice combo. It shares the value space of the real
// voice ids, so no voice may use it as its id.
const char* const kCustomVoice = "__custom__";

// Passing the section to the layout's constructor installs the layout on it, so a section must not
// have one already. The margins are zero because the form around it does the spacing.
QVBoxLayout* sectionColumn(QWidget* section) {
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  return column;
}

// The text lives in the model, not in the widget: binding a new field to the same model after a
// rebuild brings the typed text back.
QLineEdit* lineField(const QString& name, const QString& hint, TextFieldModel* model,
                     QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setPlaceholderText(hint);
  bindTextField(field, model);
  return field;
}

QPlainTextEdit* promptField(const QString& name, const QString& hint, TextFieldModel* model,
                            QWidget* parent) {
  auto* field = new QPlainTextEdit(parent);
  field->setObjectName(name);
  field->setPlaceholderText(hint);
  // Tab moves on to the next field instead of inserting a tab character, so the form can be walked
  // through by keyboard.
  field->setTabChangesFocus(true);
  // The height comes from the font at build time: with a line spacing of 17 pixels it is 17 * 5 +
  // 24 = 109. Longer prompts scroll inside the field.
  field->setFixedHeight(field->fontMetrics().lineSpacing() * kPromptLines + 24);
  bindTextField(field, model);
  return field;
}

QPushButton* textAction(theme::AppIcon icon, const QString& text, const QString& name,
                        QWidget* parent) {
  // The colours are written into the icon and the style sheet here, so the button keeps them until
  // it is built again.
  const theme::Theme& t = core::themeOf(parent);
  auto* button = new QPushButton(core::glyphIcon(icon, 18, t.colors.primary), text, parent);
  button->setObjectName(name);
  button->setCursor(Qt::PointingHandCursor);
  button->setFlat(true);
  // The hover colour is named as HexArgb because the default name() drops the alpha channel, which
  // would turn the faint tint into a solid fill. The disabled rule is what makes a busy or empty
  // action look inactive.
  button->setStyleSheet(
      QStringLiteral("QPushButton{color:%1;border:none;padding:6px 10px;background:transparent;"
                     "border-radius:8px;font-weight:600;}"
                     "QPushButton:hover{background:%2;}"
                     "QPushButton:disabled{color:%3;}")
          .arg(t.colors.primary.name(),
               theme::withOpacity(t.colors.primary, 0.08).name(QColor::HexArgb),
               t.palette.secondaryText.name()));
  return button;
}

// Shortens only what is displayed. Callers keep the full id as the item's data, so the cut text
// never reaches the controller.
QString elided(const QWidget* w, const QString& text) {
  return w->fontMetrics().elidedText(text, Qt::ElideRight, kComboTextWidth);
}

// The name is taken from the text model, so it is the name as typed right now, saved or not. The
// values are matched by position: name, agent id, endpoint, key.
AgentGuideValues guideValues(const AgentEditController& c) {
  return {c.profile.nameController.text(), c.agentId.value(), c.apiEndpoint.value(),
          c.apiKey.value()};
}

// Can be empty, for which the callers have their own branches; test the result before reading it.
std::optional<AgentInstallTypeOption> editInstallOption(const AgentEditController& c) {
  return currentInstallOption(c.installTypes.value(), c.selectedInstallType.value());
}

// The install-type part of the credentials block.
QWidget* buildInstallTypePart(AgentEditController& c, QWidget* parent) {
  auto* part = new QWidget(parent);
  QVBoxLayout* column = sectionColumn(part);
  const std::optional<AgentInstallTypeOption> option = editInstallOption(c);
  // Stays empty without an option, in which case the object name below ends in its dash.
  const QString type = option ? text::trimmed(option->type) : QString();
  // Without an option the field gets an empty value and a hint that tells a list still loading
  // from one that waits for a choice.
  auto* field = new PickerField(
      i18n::tr(u"ai_agent_api_install_type_label"), option ? option->label : QString(),
      i18n::tr(c.installTypesLoading.value() ? u"ai_agent_api_install_type_loading"
                                             : u"ai_agent_api_install_type_hint"),
      theme::AppIcon::chevronRight, part);
  field->setObjectName(QStringLiteral("agent_api_install_type_field-") + type);
  AgentEditController* controller = &c;
  // An empty list makes the click do nothing, so no empty sheet opens. The handler doesn't wait
  // for the sheet; pickEditInstallType applies the choice itself.
  QObject::connect(field, &QAbstractButton::clicked, part, [controller, field] {
    if (controller->installTypes.value().isEmpty()) return;
    core::Task<void> picking = pickEditInstallType(field, *controller);
  });
  column->addWidget(field);

  auto* note = new QHBoxLayout;
  note->setSpacing(6);
  auto* noteIcon = new core::IconView(theme::AppIcon::autoAwesome, 14, part);
  noteIcon->setColor(core::themeOf(part).palette.secondaryText);
  note->addWidget(noteIcon, 0, Qt::AlignTop);
  note->addWidget(agentMutedText(i18n::tr(u"ai_agent_api_install_type_auto_note"), part), 1);
  column->addLayout(note);

  // All that follows reads the option, so this branch must return. It tells the user whether the
  // types are still on their way or can't be had.
  if (!option) {
    column->addWidget(agentMutedText(i18n::tr(c.installTypesLoading.value()
                                                  ? u"ai_agent_api_install_type_loading"
                                                  : u"ai_agent_api_install_type_unavailable"),
                                     part));
    return part;
  }
  const QString intro = text::trimmed(option->intro);
  if (!intro.isEmpty()) column->addWidget(agentMutedText(intro, part));
  // Taken once for the guide shown below. A name typed afterwards gets into that guide only with
  // the next rebuild, unlike the copy-all text, which is made on the click.
  const AgentGuideValues values = guideValues(c);
  // An option's guide is either a link to open or a text to copy. The link gets a row with two
  // buttons, the text a copyable row.
  if (isLinkGuide(*option)) {
    // The key goes into the link only when it is https.
    const QString url = fillGuideLink(option->linkUrl, values);
    auto* box = new QFrame(part);
    box->setObjectName(QStringLiteral("agent_api_install_guide_link_box"));
    box->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 4, 4, 4);
    // A blank label falls back to the filled link itself, so the button always has a text, and the
    // icon button the same one.
    const QString label = text::trimmed(option->linkLabel);
    auto* open = textAction(theme::AppIcon::link, label.isEmpty() ? url : label,
                            QStringLiteral("agent_api_install_guide_link_text"), box);
    QFont underlined = open->font();
    underlined.setUnderline(true);
    open->setFont(underlined);
    row->addWidget(open, 1, Qt::AlignLeft);
    auto* go = new core::IconButton(theme::AppIcon::openInNew, label.isEmpty() ? url : label, box);
    go->setObjectName(QStringLiteral("agent_api_install_guide_link_button"));
    row->addWidget(go);
    // One handler serves both the text and the icon button. It holds its own copy of the link, as
    // the local one is gone by the time of a click.
    const auto openLink = [controller, url] {
      core::Task<void> opening = controller->openGuideLink(url);
    };
    QObject::connect(open, &QAbstractButton::clicked, box, openLink);
    QObject::connect(go, &QAbstractButton::clicked, box, openLink);
    column->addWidget(box);
  } else {
    const QString content = fillGuideTemplate(option->contentTemplate, values);
    // The first text is the label, left empty here, the second is what is shown and the third is
    // what gets copied. For a guide the last two are the same.
    auto* guide = new CopyableValueRow(
        QString(), content, content, [controller](QString v) { controller->copyValue(v); }, part);
    guide->setObjectName(QStringLiteral("agent_api_install_guide"));
    guide->copyButton()->setObjectName(QStringLiteral("agent_api_install_guide_copy_button"));
    column->addWidget(guide);
  }
  return part;
}

// A label above its field, the field's check message under it; the edit page's fields stand a
// little further apart than the create form's.
void addField(QVBoxLayout* column, const QString& label, QWidget* field, QWidget* below = nullptr) {
  addAgentField(column, label, field, below, 6);
}

} // namespace

// Looks up the field's message and passes it to the overload that takes the text. A field without
// an entry yields an empty string, so callers needn't check first. The name must match the key
// used in fieldErrors exactly.
QLabel* agentFieldError(const AgentEditController& c, const QString& field, QWidget* parent) {
  return agentFieldError(field, c.fieldErrors.value().value(field), parent);
}

QWidget* buildRemoteModelSection(AgentEditController& c, QWidget* parent) {
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("agent_remote_section"));
  QVBoxLayout* column = sectionColumn(section);
  addField(column, i18n::tr(u"ai_agent_model_provider"),
           lineField(QStringLiteral("agent_model_provider_field"),
                     i18n::tr(u"ai_agent_model_provider_hint"), &c.modelProviderController,
                     section));
  // The voice section binds its prompt to this same model, so the prompt carries over when the
  // provider type is switched.
  addField(column, i18n::tr(u"ai_agent_system_prompt"),
           promptField(QStringLiteral("agent_system_prompt_field"),
                       i18n::tr(u"ai_agent_system_prompt_hint"), &c.systemPromptController,
                       section));
  return section;
}

QWidget* buildLocalModelSection(AgentEditController& c, QWidget* parent) {
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("agent_local_section"));
  QVBoxLayout* column = sectionColumn(section);
  // The check message is filed under "local_endpoint", which is not the object name of the field.
  addField(column, i18n::tr(u"ai_agent_local_endpoint"),
           lineField(QStringLiteral("agent_local_endpoint_field"),
                     i18n::tr(u"ai_agent_local_endpoint_hint"), &c.localEndpointController,
                     section),
           agentFieldError(c, QStringLiteral("local_endpoint"), section));
  addField(column, i18n::tr(u"ai_agent_model_name"),
           lineField(QStringLiteral("agent_model_name_field"),
                     i18n::tr(u"ai_agent_model_name_hint"), &c.localModelNameController, section));
  column->addSpacing(8);
  auto* context = new core::SettingsTile(
      i18n::tr(u"ai_agent_context_file"), i18n::tr(u"ai_agent_context_file_hint"),
      theme::AppIcon::description, theme::AppIcon::chevronRight, section);
  context->setObjectName(QStringLiteral("agent_context_file_row"));
  context->setTappable(true);
  AgentEditController* controller = &c;
  QObject::connect(context, &core::SettingsTile::tapped, section, [controller] {
    // A missing id and one made of blanks both become an empty string here, so a single test
    // covers the two.
    const QString id = text::trimmed(controller->persistedAgentId.value_or(QString()));
    // The context page is opened by agent id, so an agent that has not been saved yet gets a
    // message instead. This is tested on the tap, not at build time, so the row works as soon as
    // the controller has an id.
    if (!controller->isEditing || id.isEmpty()) {
      core::requestSnackbar(QString(), i18n::tr(u"ai_agent_save_first"));
      return;
    }
    const QVariantMap arguments{{QStringLiteral("agent_id"), id}};
    core::Task<QVariant> opening =
        openNamedRouteOnRoot(QStringLiteral("/agent/context"), arguments);
  });
  column->addWidget(context);
  return section;
}

QWidget* buildAgentApiCredentials(AgentEditController& c, QWidget* parent) {
  // The id decides which form step 2 takes: with a blank id there is nothing to install yet, and
  // the card is shown locked and without content.
  const QString agentId = text::trimmed(c.agentId.value());
  if (agentId.isEmpty()) {
    auto* locked = new AgentStepCard(2, i18n::tr(u"ai_agent_step_install_title"),
                                     i18n::tr(u"ai_agent_step_install_pending"),
                                     AgentStepCard::State::locked, nullptr, parent);
    locked->setObjectName(QStringLiteral("agent-api-step-2-locked"));
    return locked;
  }
  // Made without a parent because the card that receives it is created last, at the end of the
  // function. A return added in between would leave the widget without an owner.
  auto* child = new QWidget;
  auto* column = new QVBoxLayout(child);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(buildInstallTypePart(c, child));
  AgentEditController* controller = &c;
  const auto copy = [controller](QString v) { controller->copyValue(v); };
  auto* idRow = new CopyableValueRow(i18n::tr(u"ai_agent_api_agent_id"), c.agentId.value(),
                                     c.agentId.value(), copy, child);
  idRow->setObjectName(QStringLiteral("agent_api_agent_id_row"));
  column->addWidget(idRow);
  auto* endpointRow =
      new CopyableValueRow(i18n::tr(u"ai_agent_api_endpoint"), c.apiEndpoint.value(),
                           c.apiEndpoint.value(), copy, child);
  endpointRow->setObjectName(QStringLiteral("agent_api_endpoint_row"));
  column->addWidget(endpointRow);
  // Here the shown and the copied text differ: the display is made from the key and its hint,
  // while copying uses the key itself without outer blanks, so " abc " is copied as "abc". With no
  // key at hand the copied text is empty.
  auto* keyRow = new CopyableValueRow(i18n::tr(u"ai_agent_api_key"),
                                      apiKeyDisplay(c.apiKey.value(), c.apiKeyHint.value()),
                                      text::trimmed(c.apiKey.value()), copy, child);
  keyRow->setObjectName(QStringLiteral("agent_api_key_row"));
  column->addWidget(keyRow);
  // The actions need an agent that is already stored. The order of the tests matters: the optional
  // is dereferenced only after it is known to hold a value.
  if (c.isEditing && c.persistedAgentId && !text::trimmed(*c.persistedAgentId).isEmpty()) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* rotate = textAction(theme::AppIcon::autorenew, i18n::tr(u"ai_agent_api_rotate"),
                              QStringLiteral("agent_api_rotate_button"), child);
    // Keeps a second rotation from being started while the controller was busy at the time of
    // building.
    rotate->setEnabled(!c.busy.value());
    QObject::connect(rotate, &QPushButton::clicked, child,
                     [controller] { core::Task<void> rotating = controller->rotateApiKey(); });
    actions->addWidget(rotate);
    // Serves only to decide whether the button is enabled; the click handler doesn't use this
    // text.
    const QString all = copyAllText(editInstallOption(c), guideValues(c));
    auto* copyAll = textAction(theme::AppIcon::copy, i18n::tr(u"ai_agent_api_copy_all"),
                               QStringLiteral("agent_api_copy_all_button"), child);
    copyAll->setEnabled(!all.isEmpty());
    // The text is made when pressed, so it has the name as typed by then.
    QObject::connect(copyAll, &QPushButton::clicked, child, [controller] {
      const QString text = copyAllText(editInstallOption(*controller), guideValues(*controller));
      // Tested again because the option and the values may have changed since the button was
      // enabled.
      if (!text.isEmpty()) controller->copyValue(text);
    });
    actions->addWidget(copyAll);
    actions->addStretch(1);
    column->addLayout(actions);
  }
  auto* ready = new AgentStepCard(2, i18n::tr(u"ai_agent_step_install_title"),
                                  i18n::tr(u"ai_agent_step_install_hint"),
                                  AgentStepCard::State::open, child, parent);
  ready->setObjectName(QStringLiteral("agent-api-step-2-ready"));
  return ready;
}

// The welcome builder and the refresh callback may both be empty and are tested before use.
// Refresh is called after a voice is picked from the combo, since that choice decides which
// widgets the section has.
QWidget* buildVoiceSection(AgentEditController& c, const WelcomeTextsEditorBuilder& welcome,
                           std::function<void()> refresh, QWidget* parent) {
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("agent_voice_section"));
  QVBoxLayout* column = sectionColumn(section);
  AgentEditController* controller = &c;

  // 1. The model.
  const QList<VoiceModel> models = c.voiceModels.value();
  // A list that is already there wins over the loading flag, so a reload doesn't replace the combo
  // with the spinner. The "empty" text appears only when there are no models and none are being
  // loaded.
  if (!models.isEmpty()) {
    auto* box = agentFormCombo(section);
    box->setObjectName(QStringLiteral("voice_model_field"));
    box->setMinimumHeight(40);
    for (const VoiceModel& model : models)
      box->addItem(elided(box, model.label), model.id);
    // An id that isn't in the list gives findData() = -1, which leaves the combo without a
    // selection instead of showing a model that wasn't chosen.
    box->setCurrentIndex(box->findData(c.selectedVoiceModelId.value()));
    // The activated signal comes from user choices only, so setting the current index above
    // doesn't write back to the controller.
    QObject::connect(box, &QComboBox::activated, section, [controller, box](int index) {
      controller->selectVoiceModel(box->itemData(index).toString());
    });
    addField(column, i18n::tr(u"ai_voice_model_label"), box,
             agentFieldError(c, QStringLiteral("voice_model"), section));
  } else if (c.voiceModelsLoading.value()) {
    column->addWidget(new core::CircularProgressIndicator(24, 2.5, section), 0, Qt::AlignLeft);
  } else {
    column->addWidget(agentMutedText(i18n::tr(u"ai_voice_model_empty"), section));
  }

  // 2. The model name.
  auto* modelName = lineField(QStringLiteral("voice_model_name_field"), QString(),
                              &c.voiceModelController, section);
  addField(column, i18n::tr(u"ai_voice_model_name_label"), modelName,
           agentMutedText(i18n::tr(u"ai_voice_model_name_hint"), section));
  // The hint already takes the place under the field in addField, so the check message gets a row
  // of its own.
  column->addWidget(agentFieldError(c, QStringLiteral("voice_model_name"), section));

  // 3. The voice.
  const QList<VoiceOption> voices = c.voiceOptions.value();
  if (!voices.isEmpty()) {
    const QString voiceId = text::trimmed(c.voiceIdController.text());
    // Starts as custom and is replaced when the trimmed id is in the list. With voices "alloy" and
    // "echo", " echo " selects the echo row, while "mine" or an empty id selects the custom row.
    QString shown = QLatin1String(kCustomVoice);
    for (const VoiceOption& voice : voices)
      if (voice.id == voiceId) shown = voice.id;
    auto* box = agentFormCombo(section);
    // The name carries the model id, so the combo of one model can be told from that of another.
    box->setObjectName(QStringLiteral("voice_preset_") + c.selectedVoiceModelId.value());
    box->setMinimumHeight(40);
    for (const VoiceOption& voice : voices)
      box->addItem(elided(box, voice.id + QChar(0xFF08) + voice.label + QChar(0xFF09)), voice.id);
    // Added last, after the presets. Its data must be the same marker that shown may hold, or
    // findData() wouldn't find the row.
    box->addItem(i18n::tr(u"ai_voice_custom_voice"), QLatin1String(kCustomVoice));
    box->setCurrentIndex(box->findData(shown));
    // Picking a preset puts its id into the text model the way typing would, with both positions
    // at its end: 5 and 5 for "alloy". Picking custom clears the id, which then matches no preset,
    // so the next build shows the free text field. Refresh has to come after the edit, because the
    // rebuilt section works out its row from the new id.
    QObject::connect(box, &QComboBox::activated, section, [controller, box, refresh](int index) {
      const QString value = box->itemData(index).toString();
      TextFieldModel& field = controller->voiceIdController;
      if (value == QLatin1String(kCustomVoice))
        field.editByUser(QString(), 0, 0);
      else
        field.editByUser(value, int(value.size()), int(value.size()));
      if (refresh) refresh();
    });
    addField(column, i18n::tr(u"ai_voice_voice_label"), box);
    if (shown == QLatin1String(kCustomVoice))
      addField(column, i18n::tr(u"ai_voice_custom_voice_hint"),
               lineField(QStringLiteral("voice_custom_voice_field"), QStringLiteral("alloy"),
                         &c.voiceIdController, section));
  } else {
    // Without a list of presets the id is typed directly, into the same model and under the same
    // object name as the custom field above.
    addField(column, i18n::tr(u"ai_voice_voice_label"),
             lineField(QStringLiteral("voice_custom_voice_field"), QStringLiteral("alloy"),
                       &c.voiceIdController, section));
  }

  // 4. The key: a new one only, masked.
  const QString hint = text::trimmed(c.voiceApiKeyHint.value());
  auto* key = lineField(
      QStringLiteral("voice_api_key_field"),
      hint.isEmpty() ? i18n::tr(u"ai_voice_api_key_hint")
                     : i18n::tr(u"ai_voice_api_key_set_hint", {{QStringLiteral("hint"), hint}}),
      &c.voiceApiKeyController, section);
  key->setEchoMode(QLineEdit::Password);
  addField(column, i18n::tr(u"ai_voice_api_key_label"), key,
           agentFieldError(c, QStringLiteral("voice_api_key"), section));

  // 5. The prompt.
  addField(column, i18n::tr(u"ai_agent_system_prompt"),
           promptField(QStringLiteral("voice_system_prompt_field"), QString(),
                       &c.systemPromptController, section));

  // 6. The welcome texts.
  if (welcome) {
    column->addSpacing(6);
    column->addWidget(agentFieldLabel(i18n::tr(u"ai_voice_welcome_label"), section));
    // The editor starts from the current texts and reports changes as a whole set, which is moved
    // on to the controller. The builder may return null, hence the test before the editor is named
    // and added.
    QWidget* editor = welcome(
        c.welcomeTexts.value(),
        [controller](QHash<QString, QString> texts) {
          controller->chooseWelcomeTexts(std::move(texts));
        },
        section);
    if (editor) {
      editor->setObjectName(QStringLiteral("voice_welcome_editor"));
      column->addWidget(editor);
    }
  }

  // 7, 8. The limits, digits only.
  const auto digits = [](QLineEdit* field) {
    // The validator accepts digits or nothing, so "120" and an empty field pass while "-5" and
    // "1.5" don't. It sets no upper bound. The field is the validator's parent and deletes it.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    // Only suggests a digit keyboard on devices that have one on screen; the validator does the
    // restricting.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
  };
  addField(column, i18n::tr(u"ai_voice_max_call_seconds"),
           digits(lineField(QStringLiteral("voice_max_call_seconds_field"), QStringLiteral("0"),
                            &c.maxCallSecondsController, section)));
  addField(column, i18n::tr(u"ai_voice_daily_call_limit"),
           digits(lineField(QStringLiteral("voice_daily_call_limit_field"), QStringLiteral("0"),
                            &c.dailyCallLimitController, section)));

  // 9. Visitors.
  column->addSpacing(8);
  auto* visitorRow = new QHBoxLayout;
  auto* visitorTexts = new QVBoxLayout;
  visitorTexts->setSpacing(2);
  visitorTexts->addWidget(new core::ThemedLabel(
      i18n::tr(u"ai_voice_allow_visitor"), [](const theme::Theme& t) { return t.text.bodyLarge; },
      section));
  visitorTexts->addWidget(agentMutedText(i18n::tr(u"ai_voice_allow_visitor_hint"), section));
  visitorRow->addLayout(visitorTexts, 1);
  auto* visitor = new core::SettingsSwitch(section);
  visitor->setObjectName(QStringLiteral("voice_allow_visitor_switch"));
  visitor->setAccessibleName(i18n::tr(u"ai_voice_allow_visitor"));
  // Set before the signal is connected. The other way round, building the section for an agent
  // that allows visitors would report a user choice nobody made.
  visitor->setChecked(c.allowVisitor.value());
  QObject::connect(visitor, &QAbstractButton::toggled, section,
                   [controller](bool on) { controller->chooseAllowVisitor(on); });
  visitorRow->addWidget(visitor, 0, Qt::AlignVCenter);
  column->addLayout(visitorRow);

  // 10. The test call, for a saved voice agent.
  if (c.canStartVoiceTestCall()) {
    column->addSpacing(8);
    const theme::Theme& t = core::themeOf(section);
    auto* call = new QPushButton(core::glyphIcon(theme::AppIcon::call, 18, t.colors.onPrimary),
                                 i18n::tr(u"ai_voice_test_call"), section);
    call->setObjectName(QStringLiteral("voice_test_call_button"));
    call->setProperty("variant", QStringLiteral("filled"));
    call->setMinimumHeight(44);
    call->setEnabled(!c.busy.value());
    QObject::connect(call, &QPushButton::clicked, section,
                     [controller] { core::Task<void> calling = controller->startVoiceTestCall(); });
    column->addWidget(call);
  }
  return section;
}

// The references to the widget and the controller are used only up to the co_await. While the
// sheet is open either may be destroyed, so code after that point must go through the QPointer.
core::Task<void> pickEditInstallType(const QWidget* context, AgentEditController& c) {
  QPointer<AgentEditController> controller = &c;
  const std::optional<AgentInstallTypeOption> current = editInstallOption(c);
  const QString currentType = current ? text::trimmed(current->type) : QString();
  QList<SheetChoice> choices;
  for (const AgentInstallTypeOption& option : c.installTypes.value()) {
    SheetChoice choice;
    choice.value = text::trimmed(option.type);
    choice.title = option.label;
    choice.subtitle = text::trimmed(option.intro);
    // Both sides are trimmed, so " a " and "a" count as the same type. Testing current first keeps
    // an option with a blank type from being ticked when nothing is selected.
    choice.checked = current && choice.value == currentType;
    choice.objectName = QStringLiteral("agent_api_install_type_option-") + choice.value;
    choices << choice;
  }
  core::Task<std::optional<QString>> picking =
      pickFromSheet(context, i18n::tr(u"ai_agent_api_install_type_hint"), choices, 0.6,
                    QStringLiteral("agent_api_install_type_sheet"));
  const std::optional<QString> chosen = co_await std::move(picking);
  // No value means the sheet was left without a choice, and the selection stays as it is. The
  // QPointer is null if the controller went away in the meantime.
  if (chosen && controller) controller->selectInstallType(*chosen);
}

} // namespace yorb::agents
