/*
 * Edits one agent in a scrolled form that mixes fixed widgets with rebuilt ones. The fixed
 * widgets, such as the name and introduction fields, are made once and bound to the controller's
 * text models. Parts that depend on other state are slots: addSlot() stores a host and a build
 * function, and rebuildNow() empties and refills them. Watched properties start a timer that leads
 * there, while the save button, name error and type selector have their own notifiers and update
 * directly. The destructor withdraws the hooks that the constructor placed in the controller.
 */
#include "agents/ui/AgentEditPage.h"

#include "agents/AgentCategoriesController.h"
#include "agents/AgentCategoryService.h"
#include "agents/AgentEditController.h"
#include "agents/AgentGuideTexts.h"
#include "agents/ui/AgentFormParts.h"
#include "agents/ui/AgentSetupWidgets.h"
#include "agents/ui/IdPickerSheet.h"
#include "agents/ui/IntroductionEditor.h"
#include "agents/ui/TextFieldBinding.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/views/AvatarColor.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace yorb::agents {

namespace {

constexpr int kFormMaxWidth = 720;
constexpr int kIntroductionLines = 5;
constexpr int kAvatarSize = 72;
constexpr int kSaveFadeMs = 180;
constexpr int kCategoryIndent = 24;

// The introduction's field, with room on its right for the expand button.
class IntroductionField : public QPlainTextEdit {
public:
  using QPlainTextEdit::QPlainTextEdit;
  using QPlainTextEdit::setViewportMargins;
};

// Keeps a button on the top right corner of a field whatever the field's width.
class CornerKeeper : public QObject {
public:
  // The field is the parent, so the helper goes with the field and its two pointers need no
  // separate cleanup.
  CornerKeeper(QWidget* field, QWidget* button) : QObject(field), field_(field), button_(button) {
    field->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // Show is handled as well as Resize, so the button is in place when the field first appears.
    // With a field 300 wide and a button 32 wide, x is 300 - 32 - 4 = 264.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
      button_->move(field_->width() - button_->width() - 4, 4);
    // False lets the field go on to handle the event itself.
    return false;
  }

private:
  QWidget* field_;
  QWidget* button_;
};

// A name of blanks only counts as empty and shows the hint text instead.
QString displayName(const AgentEditController& c) {
  const QString name = text::trimmed(c.profile.nameController.text());
  return name.isEmpty() ? i18n::tr(u"ai_agent_name_hint") : name;
}

// A bordered box in the error colour: the delete action.
class DangerZone : public QFrame {
public:
  using QFrame::QFrame;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red = core::themeOf(this).colors.error;
    p.setPen(QPen(theme::withOpacity(red, 0.5), 1));
    p.setBrush(theme::withOpacity(red, 0.05));
    // Half a pixel is taken off each side so the one pixel line runs through pixel centres and
    // stays inside the widget: a 100 by 40 frame draws a 99 by 39 rectangle starting at 0.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

} // namespace

// Lays the new parts out now, so the form keeps its scroll position instead of being clamped to
// the height of a half-built form.
void restoreScroll(QScrollArea* scroll, int value) {
  // A null receiver delivers the pending layout requests of all objects in this thread. Laying out
  // an inner widget can post a new request for its parent, so several passes let a changed height
  // travel outwards.
  for (int pass = 0; pass < 3; ++pass)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // The scroll bar clamps to its range, so a wanted 400 in a form that now scrolls only to 150
  // ends at 150.
  scroll->verticalScrollBar()->setValue(value);
}

// The agent's avatar: the picked picture, or the letter avatar; a small camera badge on its
// corner. A press picks a new picture.
class AgentProfileAvatar : public QAbstractButton {
public:
  explicit AgentProfileAvatar(QWidget* parent) : QAbstractButton(parent) {
    // The extra 4 pixels are for the badge: it starts at 72 - 22 = 50 and is 26 wide, so it ends
    // at 76, past the picture's edge at 72.
    setFixedSize(kAvatarSize + 4, kAvatarSize + 4);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("agent_avatar_button"));
    letters_ = new core::LetterAvatar({}, this);
    // The letter avatar covers most of the button, so mouse events have to pass through it for a
    // press to reach the button.
    letters_->setAttribute(Qt::WA_TransparentForMouseEvents);
    letters_->setGeometry(0, 0, kAvatarSize, kAvatarSize);
  }
  // Takes the state from the controller and is called on each rebuild and name change. It hides
  // QWidget::show() for callers that hold this type.
  void show(const AgentEditController& c) {
    const std::optional<QByteArray>& bytes = c.profile.pickedAvatarBytes.value();
    // Cleared first, so a removed picture does not linger. Bytes that cannot be decoded leave the
    // image null, and the letter avatar is shown as if nothing had been picked.
    picked_ = QImage();
    if (bytes) picked_.loadFromData(*bytes);
    core::LetterAvatarConfig config;
    config.name = displayName(c);
    const QString id = text::trimmed(c.agentId.value());
    // With an id the colour comes from the id and holds still while the name is typed; without one
    // it follows the displayed name.
    config.color = core::avatarColorFor(id.isEmpty() ? config.name : id);
    config.imageUrl = c.profile.avatarUrl.value();
    config.size = kAvatarSize;
    letters_->setConfig(config);
    // A child widget paints over its parent, so the letters must be hidden for the picked picture
    // to be seen.
    letters_->setVisible(picked_.isNull());
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const theme::Theme& t = core::themeOf(this);
    if (!picked_.isNull()) {
      QPainterPath clip;
      clip.addRoundedRect(QRectF(0, 0, kAvatarSize, kAvatarSize), 16, 16);
      p.setClipPath(clip);
      // The picture is scaled to fill the square and the excess is cut by the clip. A 200 by 100
      // image becomes 144 by 72 and is drawn at x = (72 - 144) / 2 = -36, which centres it.
      const QImage cover = picked_.scaled(kAvatarSize, kAvatarSize, Qt::KeepAspectRatioByExpanding,
                                          Qt::SmoothTransformation);
      p.drawImage(
          QPointF((kAvatarSize - cover.width()) / 2.0, (kAvatarSize - cover.height()) / 2.0),
          cover);
      // The badge reaches past the rounded picture area, so the clip has to be lifted before it is
      // drawn.
      p.setClipping(false);
    }
    const QRectF badge(kAvatarSize - 22, kAvatarSize - 22, 26, 26);
    p.setPen(QPen(t.colors.surface, 2));
    p.setBrush(t.colors.primary);
    p.drawEllipse(badge);
    core::paintIcon(p, badge.adjusted(5, 5, -5, -5), theme::AppIcon::camera, 16,
                    t.colors.onPrimary);
  }

private:
  core::LetterAvatar* letters_ = nullptr;
  QImage picked_;
};

AgentEditPage::AgentEditPage(AgentEditController& controller,
                             WelcomeTextsEditorBuilder welcomeEditor,
                             core::ServiceRegistry* registry, QWidget* parent)
    : QWidget(parent), controller_(controller), welcomeEditor_(std::move(welcomeEditor)),
      registry_(registry) {
  setObjectName(QStringLiteral("agentEditPage"));
  const theme::Theme& t = core::themeOf(this);
  // An existing categories controller is shared; if there is none, the page registers one and
  // remembers that, so the destructor can remove it. Without a registry there is no category data,
  // and the code below works with an empty tree.
  if (registry_) {
    categories_ = registry_->find<AgentCategoriesController>();
    if (!categories_) {
      categories_ =
          registry_->put<AgentCategoriesController>(new AgentCategoriesController(*registry_));
      ownsCategories_ = true;
    }
  }
  // The hooks are stored in the controller, so they hold a QPointer instead of the bare page.
  QPointer<QWidget> self = this;
  controller_.surface.clearFocus = [self] {
    if (!self) return;
    if (QWidget* focused = self->focusWidget()) focused->clearFocus();
  };
  // The dialog's answer becomes the result of the task. The string argument is not used; the
  // dialog shows a fixed text.
  controller_.surface.confirmDelete = [self](QString) -> core::Task<bool> {
    core::ConfirmDialogOptions options;
    options.destructive = true;
    options.confirmText = i18n::tr(u"common_delete");
    auto asking = core::showConfirmDialog(self.data(), i18n::tr(u"ai_agents_delete_confirm"),
                                          i18n::tr(u"common_confirm"), options);
    co_return co_await std::move(asking);
  };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(controller_.titleKey()), true, this);
  // Created without text or object name. showSaveState() fills in both and takes the empty name as
  // the sign of the first display.
  save_ = new QPushButton(this);
  styleTextAction(save_);
  // The effect is attached from the start, and showSaveState() animates its opacity when the label
  // changes.
  save_->setGraphicsEffect(new QGraphicsOpacityEffect(save_));
  connect(save_, &QPushButton::clicked, this, [this] { controller_.save(); });
  bar->setTrailing(save_);
  column->addWidget(bar);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  const AgentPageBody page = agentCentredBody(kFormMaxWidth, QMargins(20, 20, 20, 28), 6);
  QWidget* content = page.content;
  QWidget* form = page.body;
  QVBoxLayout* fields = page.column;

  // 1. The first step of an agent-API agent.
  fields->addWidget(addSlot(
      [this](QWidget* host) -> QWidget* {
        // A null result means the slot has nothing to show; rebuildNow() then hides its host.
        if (controller_.providerType.value() != kAgentApiAgent) return nullptr;
        const bool done = !text::trimmed(controller_.agentId.value()).isEmpty();
        auto* card = new AgentStepCard(
            1, i18n::tr(u"ai_agent_step_basic_title"),
            i18n::tr(done ? u"ai_agent_step_basic_done" : u"ai_agent_step_basic_pending"),
            done ? AgentStepCard::State::done : AgentStepCard::State::open, nullptr, host);
        card->setObjectName(QStringLiteral("agent-api-step-1"));
        return card;
      },
      form));

  // 2. The profile card.
  auto* profile = new QFrame(form);
  profile->setObjectName(QStringLiteral("agent_profile_card"));
  auto* profileRow = new QHBoxLayout(profile);
  profileRow->setContentsMargins(0, 10, 0, 10);
  profileRow->setSpacing(16);
  avatar_ = new AgentProfileAvatar(profile);
  connect(avatar_, &QAbstractButton::clicked, this, [this] {
    // The avatar is not disabled while the controller is busy, so the press is dropped here
    // instead.
    if (controller_.busy.value()) return;
    core::Task<void> picking = controller_.pickAgentAvatar();
  });
  profileRow->addWidget(avatar_);
  auto* profileTexts = new QVBoxLayout;
  profileTexts->setSpacing(2);
  profileTexts->addWidget(new core::ThemedLabel(
      i18n::tr(u"ai_agent_profile"),
      [](const theme::Theme& th) {
        theme::TextStyle s = th.text.titleMedium;
        s.weight = 700;
        return s;
      },
      profile));
  profileName_ = new core::ThemedLabel(
      QString(),
      [](const theme::Theme& th) { return th.text.bodyMedium.withColor(th.palette.secondaryText); },
      profile);
  profileName_->setObjectName(QStringLiteral("agent_profile_name"));
  profileTexts->addWidget(profileName_);
  profileRow->addLayout(profileTexts, 1);
  fields->addWidget(profile);

  // 3. The name.
  fields->addWidget(agentFieldLabel(i18n::tr(u"ai_agent_name"), form));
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

  // 4, 5. The introduction with its insert-id and expand buttons.
  auto* introHeader = new QHBoxLayout;
  introHeader->addWidget(agentFieldLabel(i18n::tr(u"ai_agent_introduction"), form));
  introHeader->addStretch(1);
  auto* insert =
      new QPushButton(mentionIcon(18, t.colors.primary), i18n::tr(u"ai_agent_insert_id"), form);
  insert->setObjectName(QStringLiteral("agent_insert_id_button"));
  styleTextAction(insert);
  // The lambda captures the page and reads introduction_ when clicked, so it does not matter that
  // the field is created further down.
  connect(insert, &QPushButton::clicked, this,
          [this] { insertIdFromPicker(controller_, this, introduction_); });
  introHeader->addWidget(insert);
  fields->addLayout(introHeader);

  auto* introBox = new QWidget(form);
  auto* introRow = new QHBoxLayout(introBox);
  introRow->setContentsMargins(0, 0, 0, 0);
  introRow->setSpacing(0);
  // The local keeps the derived type, because setViewportMargins() is protected in QPlainTextEdit
  // and callable only through IntroductionField.
  auto* introduction = new IntroductionField(introBox);
  introduction_ = introduction;
  introduction_->setObjectName(QStringLiteral("agent_introduction_field"));
  introduction_->setPlaceholderText(i18n::tr(u"ai_agent_introduction_hint"));
  introduction_->setTabChangesFocus(true);
  const int lineHeight = introduction_->fontMetrics().lineSpacing();
  // Five lines plus 24 pixels of allowance: with a line spacing of 18 the field is 114 high.
  // Longer texts scroll inside it or are edited through the expand button.
  introduction_->setFixedHeight(lineHeight * kIntroductionLines + 24);
  // Room on the right for the expand button over the field's corner.
  introduction->setViewportMargins(0, 0, 36, 0);
  bindTextField(introduction_, &controller_.profile.introductionController);
  introRow->addWidget(introduction_);
  auto* expand = new core::IconButton(theme::AppIcon::openInFull, i18n::tr(u"chat_input_expand"),
                                      introduction_);
  expand->setObjectName(QStringLiteral("agent_introduction_expand_button"));
  // The width of 32 and the gap of 4 that CornerKeeper leaves add up to the field's right margin
  // of 36, so the text does not run under the button. Change the three together.
  expand->setFixedSize(32, 32);
  connect(expand, &QAbstractButton::clicked, this,
          [this] { openIntroductionEditor(this, controller_); });
  fields->addWidget(introBox);
  // The button is a child of the field next to the field's viewport and not part of a layout, so
  // it is raised to lie above the text area.
  expand->raise();
  // Not stored: the helper is owned by the field it watches.
  new CornerKeeper(introduction_, expand);
  fields->addSpacing(10);

  // 6. The category.
  fields->addWidget(addSlot(
      [this](QWidget* host) -> QWidget* {
        // Read at each build, so the shown name follows both the chosen id and changes to the
        // category list.
        const QString id = controller_.categoryId.value();
        const QList<AgentCategoryNode> tree =
            categories_ ? categories_->categoryTree() : QList<AgentCategoryNode>();
        auto* field =
            new PickerField(i18n::tr(u"ai_agent_category_title"), categoryNameFor(tree, id),
                            QString(), theme::AppIcon::chevronRight, host);
        field->setObjectName(QStringLiteral("agent-category-field-") + id);
        connect(field, &QAbstractButton::clicked, this, &AgentEditPage::openCategorySheet);
        return field;
      },
      form));
  fields->addSpacing(10);

  // 7, 8. The provider type.
  fields->addWidget(agentFieldLabel(i18n::tr(u"ai_agent_provider_type"), form));
  auto* segmentRow = new QWidget(form);
  segmentRow->setObjectName(QStringLiteral("agent_provider_selector"));
  auto* segmentLayout = new QHBoxLayout(segmentRow);
  segmentLayout->setContentsMargins(0, 0, 0, 0);
  segmentLayout->setSpacing(0);
  // Each button's id in the group is its provider type number, which lets a click pass the type
  // straight on and lets showProviderType() find the button by type.
  segments_ = new QButtonGroup(this);
  segments_->setExclusive(true);
  struct Segment {
    qint64 type;
    theme::AppIcon icon;
    QStringView label;
  };
  QList<Segment> shown{{kRemoteModelAgent, theme::AppIcon::autoAwesome, u"ai_provider_remote"},
                       {kLocalModelAgent, theme::AppIcon::computer, u"ai_provider_local"},
                       {kAgentApiAgent, theme::AppIcon::terminal, u"ai_provider_agent_api"}};
  // The voice segment is added only if the flag service exists and the flag is on. The check is
  // made once, as the selector is not a slot.
  if (controller_.featureFlags &&
      controller_.featureFlags->isEnabled(QStringLiteral("agent_voice_llm")))
    shown << Segment{kVoiceAgent, theme::AppIcon::graphicEq, u"ai_provider_voice"};
  const QString border = t.colors.outlineVariant.name();
  for (int i = 0; i < shown.size(); ++i) {
    const Segment& s = shown[i];
    auto* button = new QPushButton(core::glyphIcon(s.icon, 18, t.colors.onSurfaceVariant),
                                   i18n::tr(s.label), segmentRow);
    button->setObjectName(QStringLiteral("agent_provider_segment_%1").arg(s.type));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    // Only the outer ends are rounded: the first button on its left, the last on its right. The
    // last is found by position, so it is right with three segments as well as with four.
    const QString radius = i == 0 ? QStringLiteral("border-top-left-radius:20px;"
                                                   "border-bottom-left-radius:20px;")
                           : i == shown.size() - 1
                               ? QStringLiteral("border-top-right-radius:20px;"
                                                "border-bottom-right-radius:20px;")
                               : QString();
    // All but the first button drop their left border, so neighbours share one line instead of
    // showing two. The values are filled in by a single arg() call and must keep the order of %1
    // to %7.
    button->setStyleSheet(
        QStringLiteral("QPushButton{border:1px solid %1;%2padding:6px 10px;background:transparent;"
                       "color:%3;%4}QPushButton:checked{background:%5;color:%6;font-weight:600;}"
                       "QPushButton:hover:!checked{background:%7;}")
            .arg(border, radius, t.colors.onSurface.name(),
                 i == 0 ? QString() : QStringLiteral("border-left:none;"),
                 theme::withOpacity(t.colors.primary, 0.14).name(QColor::HexArgb),
                 t.colors.primary.name(),
                 theme::withOpacity(t.colors.onSurface, 0.04).name(QColor::HexArgb)));
    segments_->addButton(button, int(s.type));
    segmentLayout->addWidget(button, 1);
  }
  // idClicked is sent for a user's click and not for setChecked(), so showProviderType() can set
  // the selection without calling chooseProviderType() again.
  connect(segments_, &QButtonGroup::idClicked, this,
          [this](int id) { controller_.chooseProviderType(id); });
  fields->addWidget(segmentRow);
  fields->addSpacing(10);

  // 9. The section of the provider type.
  fields->addWidget(addSlot(
      [this](QWidget* host) -> QWidget* {
        // A type without a section gives null and so an empty, hidden slot.
        switch (controller_.providerType.value()) {
        case kRemoteModelAgent:
          return buildRemoteModelSection(controller_, host);
        case kLocalModelAgent:
          return buildLocalModelSection(controller_, host);
        case kAgentApiAgent:
          return buildAgentApiCredentials(controller_, host);
        case kVoiceAgent:
          // The voice section also gets a callback, through which it can ask for a rebuild itself.
          return buildVoiceSection(
              controller_, welcomeEditor_, [this] { scheduleRebuild(); }, host);
        default:
          return nullptr;
        }
      },
      form));

  // 10. The danger zone of a saved agent.
  fields->addWidget(addSlot(
      [this](QWidget* host) -> QWidget* {
        // Without an id there is nothing to delete, so the slot stays empty until the agent has
        // one.
        if (text::trimmed(controller_.agentId.value()).isEmpty()) return nullptr;
        auto* zone = new DangerZone(host);
        zone->setObjectName(QStringLiteral("agent_danger_zone"));
        auto* col = new QVBoxLayout(zone);
        col->setContentsMargins(16, 14, 16, 14);
        col->setSpacing(8);
        col->addWidget(new core::ThemedLabel(
            i18n::tr(u"ai_agent_danger_zone"),
            [](const theme::Theme& th) {
              theme::TextStyle s = th.text.titleSmall.withColor(th.colors.error);
              s.weight = 700;
              return s;
            },
            zone));
        col->addWidget(agentMutedText(i18n::tr(u"ai_agents_delete_confirm"), zone));
        // The build function runs again long after the constructor has returned, so it looks the
        // theme up anew instead of using the constructor's local reference.
        const theme::Theme& th = core::themeOf(host);
        auto* remove =
            new QPushButton(core::glyphIcon(theme::AppIcon::deleteForever, 18, th.colors.error),
                            i18n::tr(u"ai_agent_delete"), zone);
        remove->setObjectName(QStringLiteral("agent_delete_button"));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setStyleSheet(
            QStringLiteral("QPushButton{color:%1;border:1px solid %1;"
                           "border-radius:18px;padding:7px 16px;"
                           "background:transparent;}"
                           "QPushButton:hover{background:%2;}"
                           "QPushButton:disabled{color:%3;border-color:%3;}")
                .arg(th.colors.error.name(),
                     theme::withOpacity(th.colors.error, 0.08).name(QColor::HexArgb),
                     th.palette.secondaryText.name()));
        // Set once per build; busy is among the watched properties, so a change brings a new
        // button with the right state.
        remove->setEnabled(!controller_.busy.value());
        connect(remove, &QPushButton::clicked, this,
                [this] { core::Task<void> deleting = controller_.confirmDelete(); });
        col->addWidget(remove, 0, Qt::AlignLeft);
        return zone;
      },
      form));
  fields->addStretch(1);

  scroll_->setWidget(content);
  column->addWidget(scroll_, 1);

  rebuild_ = agentPageRebuild(this, [this] { rebuildNow(); });
  const auto later = [this] { scheduleRebuild(); };
  AgentEditController& c = controller_;
  // Generic because the properties have different value types. The handles must be kept:
  // destroying one ends its registration.
  const auto watch = [this, later](auto& property) {
    notifiers_.push_back(property.addNotifier(later));
  };
  watch(c.providerType);
  watch(c.agentId);
  watch(c.apiEndpoint);
  watch(c.apiKey);
  watch(c.apiKeyHint);
  watch(c.installTypes);
  watch(c.installTypesLoading);
  watch(c.selectedInstallType);
  watch(c.categoryId);
  watch(c.busy);
  watch(c.voiceModels);
  watch(c.voiceModelsLoading);
  watch(c.selectedVoiceModelId);
  watch(c.voiceOptions);
  watch(c.voiceApiKeyHint);
  watch(c.allowVisitor);
  watch(c.fieldErrors);
  watch(c.profile.pickedAvatarBytes);
  watch(c.profile.avatarUrl);
  // These update fixed widgets outside the slots, so they do not wait for the timer. busy,
  // fieldErrors and providerType therefore have two notifiers each, one for the slots and one for
  // the widget.
  notifiers_.push_back(c.saveState.addNotifier([this] { showSaveState(); }));
  notifiers_.push_back(c.busy.addNotifier([this] { showSaveState(); }));
  notifiers_.push_back(c.fieldErrors.addNotifier([this] { showFieldErrors(); }));
  notifiers_.push_back(c.providerType.addNotifier([this] { showProviderType(); }));
  // The profile card follows the name as typed; an agent-API guide shows the name too.
  connect(&c.profile.nameController, &TextFieldModel::changed, this, [this] {
    avatar_->show(controller_);
    profileName_->setText(displayName(controller_));
    if (controller_.providerType.value() == kAgentApiAgent) scheduleRebuild();
  });
  if (categories_)
    if (AgentCategoryService* service = categories_->categoryService()) watch(service->categories);
  // Notifiers report changes and not the present value, so the first state is drawn by hand. Until
  // rebuildNow() runs, the slots are empty.
  showSaveState();
  showProviderType();
  rebuildNow();
}

// The categories controller is removed only if the registry still holds the very one this page put
// there, so a replacement registered since then stays.
AgentEditPage::~AgentEditPage() {
  // Goes first, so that property changes during the rest of the teardown no longer call into the
  // page.
  notifiers_.clear();
  // Writing to the controller here means it has to outlive the page.
  controller_.surface.clearFocus = nullptr;
  controller_.surface.confirmDelete = nullptr;
  // Only the categories controller this page registered goes with it.
  if (ownsCategories_ && categories_ && registry_ &&
      registry_->isCreated<AgentCategoriesController>() &&
      registry_->find<AgentCategoriesController>() == categories_.data())
    registry_->remove<AgentCategoriesController>();
}

// Makes an empty host that keeps its place in the form and stores it with its build function.
// Nothing is built yet; rebuildNow() does that. The function gets the host as parent and may
// return null.
QWidget* AgentEditPage::addSlot(std::function<QWidget*(QWidget*)> build, QWidget* parent) {
  auto* host = new QWidget(parent);
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  parts_.push_back({host, std::move(build)});
  return host;
}

void AgentEditPage::scheduleRebuild() {
  // Starting a running timer restarts it, so a series of changes before it fires leads to one
  // rebuild.
  rebuild_->start();
}

void AgentEditPage::rebuildNow() {
  // This run covers the pending changes, so the timer need not fire for them.
  rebuild_->stop();
  // The field that had the focus gets it back in the new part.
  QWidget* focused = focusWidget();
  // Taken before the old parts are hidden, since hiding a widget costs it the focus.
  const QString focusName = focused ? focused->objectName() : QString();
  const int scrolled = scroll_->verticalScrollBar()->value();
  for (FormSlot& part : parts_) {
    QLayout* layout = part.host->layout();
    // Tracked per slot, so the focus is touched only where it was lost. A user typing in the fixed
    // name or introduction field is not disturbed by a rebuild.
    bool hadFocus = false;
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        // The pointer to the focused widget stays valid throughout the loop, because old parts are
        // only marked for deletion and go later.
        hadFocus = hadFocus || (focused && w->isAncestorOf(focused));
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
    if (QWidget* built = part.build(part.host)) {
      layout->addWidget(built);
      // Shown explicitly, as a widget added to an already visible parent starts hidden and would
      // take no space in the layout pass that restoreScroll() forces.
      built->show();
      if (hadFocus && !focusName.isEmpty())
        if (auto* again = built->findChild<QWidget*>(focusName)) again->setFocus();
    }
    // A hidden host is skipped by the form's layout together with its spacing, so an empty slot
    // leaves no gap.
    part.host->setVisible(layout->count() > 0);
  }
  avatar_->show(controller_);
  profileName_->setText(displayName(controller_));
  // Last, because the position depends on the height of the rebuilt parts.
  restoreScroll(scroll_, scrolled);
}

void AgentEditPage::openCategorySheet() {
  QList<SheetChoice> choices;
  SheetChoice root;
  // The top level is an ordinary choice with its own value, so picking it goes through
  // chooseCategory() like any other row.
  root.value = QLatin1String(kTopLevelCategory);
  root.title = i18n::tr(u"ai_agent_category_root");
  root.icon = theme::AppIcon::folderOpen;
  root.objectName = QStringLiteral("agent_category_option-0");
  root.dividerAfter = true;
  choices << root;
  // The tree becomes a flat list of rows, each with its depth. Without a categories controller the
  // sheet offers the top level alone.
  const QList<AgentCategoryNode> rows = categories_
                                            ? flattenAgentCategoryTree(categories_->categoryTree())
                                            : QList<AgentCategoryNode>();
  for (const AgentCategoryNode& node : rows) {
    SheetChoice row;
    row.value = node.category.id;
    row.title = node.category.name;
    row.icon = node.depth == 0 ? theme::AppIcon::folder : theme::AppIcon::subdirectoryArrowRight;
    // Each level moves the row by 24 pixels: depth 0 stays at 0, depth 2 starts at 48.
    row.indent = node.depth * kCategoryIndent;
    row.objectName = QStringLiteral("agent_category_option-") + node.category.id;
    choices << row;
  }
  QPointer<AgentEditPage> self = this;
  // The coroutine takes its state as parameters and captures nothing. Parameters are copied into
  // the coroutine's frame, whereas captures would live in this local lambda, which is gone once
  // the function returns while the sheet is still open.
  auto pick = [](QPointer<AgentEditPage> page, QString title,
                 QList<SheetChoice> choices) -> core::Task<void> {
    core::Task<std::optional<QString>> picking = pickFromSheet(
        page.data(), title, std::move(choices), 0.6, QStringLiteral("agent_category_sheet"));
    const std::optional<QString> chosen = co_await std::move(picking);
    // The page can be closed while the sheet is open, so the pointer is tested after the wait.
    // Leaving the sheet without a choice changes nothing.
    if (chosen && page) page->controller_.chooseCategory(*chosen);
  };
  core::Task<void> picking = pick(self, i18n::tr(u"ai_agent_category_select"), choices);
}

void AgentEditPage::showSaveState() {
  QString key;
  QString name;
  QIcon icon;
  const theme::Theme& t = core::themeOf(this);
  switch (controller_.saveState.value()) {
  case AgentSaveButtonState::idle:
    key = QStringLiteral("common_save");
    name = QStringLiteral("agent-save-button-idle");
    break;
  case AgentSaveButtonState::saving:
    key = QStringLiteral("common_saving");
    name = QStringLiteral("agent-save-button-saving");
    icon = core::glyphIcon(theme::AppIcon::autorenew, 16, t.colors.primary);
    break;
  case AgentSaveButtonState::saved:
    key = QStringLiteral("common_saved");
    name = QStringLiteral("agent-save-button-saved");
    icon = core::glyphIcon(theme::AppIcon::checkCircle, 16, t.colors.primary);
    break;
  }
  // The object name doubles as a record of the state on display. This method also runs when only
  // busy changes, and the comparison keeps the label from fading in again.
  if (save_->objectName() != name) {
    const bool first = save_->objectName().isEmpty();
    save_->setText(i18n::tr(key));
    save_->setIcon(icon);
    save_->setObjectName(name);
    // A short fade in of the new label.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(save_->graphicsEffect());
    // The first display, called from the constructor, appears without a fade.
    if (effect && !first) {
      auto* fade = new QVariantAnimation(save_);
      fade->setDuration(kSaveFadeMs);
      fade->setStartValue(0.0);
      fade->setEndValue(1.0);
      connect(fade, &QVariantAnimation::valueChanged, effect,
              [effect](const QVariant& v) { effect->setOpacity(v.toReal()); });
      // The animation deletes itself at the end, and being a child of the button it also goes if
      // the button is destroyed earlier.
      fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
  }
  // Outside the condition above, since busy can change while the save state stays the same.
  save_->setEnabled(!controller_.busy.value());
}

void AgentEditPage::showFieldErrors() {
  // The map holds translation keys. A name without an error gives an empty key, and the label is
  // then hidden and takes no room.
  const QString key = controller_.fieldErrors.value().value(QStringLiteral("name"));
  nameError_->setText(key.isEmpty() ? QString() : i18n::tr(key));
  nameError_->setVisible(!key.isEmpty());
}

void AgentEditPage::showProviderType() {
  // A type without a segment, such as voice with its flag off, finds no button and leaves the
  // selection as it is.
  if (QAbstractButton* button = segments_->button(int(controller_.providerType.value())))
    button->setChecked(true);
}

} // namespace yorb::agents
