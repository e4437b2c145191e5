#include "settings/ui/AccountSettingsPage.h"

#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "connector/ui/SkillLibraryPage.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/AppLocaleChange.h"
#include "core/i18n/SupportedLanguages.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/CustomToast.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/RootDialog.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/ui/ToastOverlay.h"
#include "settings/ui/SettingsLanguageSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantMap>

namespace yorb::settings {

using core::SettingsTile;
using theme::AppIcon;

const QList<quint32>& chatBackgroundPalette() {
  static const QList<quint32> palette = {0xFFF2F2F2, 0xFFFFFFFF, 0xFFFFF3E0, 0xFFE8F5E9,
                                         0xFFE3F2FD, 0xFFEDE7F6, 0xFFFFEBEE, 0xFFFFFDE7,
                                         0xFFCFD8DC, 0xFFE0F2F1, 0xFFF3E5F5, 0xFFFFF8E1};
  return palette;
}

QString chatBackgroundColorLabel(quint32 argb) {
  return QStringLiteral("#") +
         QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// --- choice handlers ---

namespace {

// The service's answer to a choice: the sheet closes when it was stored, else the failure toast.
void finishChoice(bool stored, const ChatChoiceContext& context, const QString& failureKey) {
  if (stored)
    context.closeSheet();
  else
    context.toastError(failureKey);
}

// A chosen agent id, trimmed; none for "no agent".
std::optional<QString> chosenAgentId(const QString& chosen) {
  const QString id = chosen.trimmed();
  return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

} // namespace

core::Task<void> selectAllowGroupInvite(UserSettingsService* service, bool marked, bool chosen,
                                        ChatChoiceContext context) {
  if (marked == chosen) {
    context.closeSheet();
    co_return;
  }
  core::Task<bool> updating = service->updateAllowGroupInvite(chosen);
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_allow_group_invite_save_failed"));
}

core::Task<void> selectFriendAddSetting(UserSettingsService* service, int marked, int chosen,
                                        ChatChoiceContext context) {
  if (marked == chosen) {
    context.closeSheet();
    co_return;
  }
  core::Task<bool> updating = service->updateFriendAddSetting(chosen);
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_friend_add_save_failed"));
}

core::Task<void> selectDefaultAgent(UserSettingsService* service, QString marked, QString chosen,
                                    ChatChoiceContext context) {
  marked = marked.trimmed();
  chosen = chosen.trimmed();
  if (marked == chosen) {
    context.closeSheet();
    co_return;
  }
  if (!chosen.isEmpty()) {
    core::Task<bool> asking =
        context.confirm(i18n::tr(u"settings_chat_default_agent_confirm_message"));
    if (!co_await asking) co_return;
  }
  core::Task<bool> updating = service->updateAutoDelegateAgentId(chosenAgentId(chosen));
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_default_agent_save_failed"));
}

core::Task<void> selectVoiceBrainAgent(UserSettingsService* service, QString chosen,
                                       ChatChoiceContext context) {
  core::Task<bool> updating = service->updateVoiceBrainAgentId(chosenAgentId(chosen));
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_voice_brain_save_failed"));
}

core::Task<void> selectVoiceDefaultAgent(UserSettingsService* service, QString chosen,
                                         ChatChoiceContext context) {
  core::Task<bool> updating = service->updateVoiceAutoDelegateAgentId(chosenAgentId(chosen));
  const bool stored = co_await updating;
  finishChoice(stored, context, QStringLiteral("settings_chat_voice_default_agent_save_failed"));
}

core::Task<void> setVoiceBrainRealtime(UserSettingsService* service, bool realtime,
                                       ChatChoiceContext context) {
  core::Task<bool> updating = service->updateVoiceBrainRealtime(realtime);
  if (!co_await updating)
    context.toastError(QStringLiteral("settings_chat_voice_brain_realtime_save_failed"));
}

namespace {

// One option of a choice sheet: its text and, when it is the marked one, a check mark.
class ChoiceRow : public QAbstractButton {
public:
  ChoiceRow(const QString& text, bool checked, QWidget* leading, QWidget* parent)
      : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setText(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(16);
    if (leading) row->addWidget(leading);
    // One line: a long agent name ends in an ellipsis rather than pushing the check mark out.
    auto* label = new core::ElidedLabel(
        text, [](const theme::Theme& t) { return t.text.bodyLarge; }, this);
    row->addWidget(label, 1);
    mark_ = new core::IconView(AppIcon::check, 22, this);
    mark_->setObjectName(QStringLiteral("choiceCheck"));
    mark_->setColor(core::themeOf(this).colors.primary);
    mark_->setVisible(checked);
    row->addWidget(mark_);
    for (QWidget* child : findChildren<QWidget*>()) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
      child->setForegroundRole(QPalette::WindowText);
    }
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }
  void setMarked(bool marked) { mark_->setVisible(marked); }

protected:
  void paintEvent(QPaintEvent*) override {
    if (!isEnabled() || (!underMouse() && !isDown() && !hasFocus())) return;
    QPainter p(this);
    p.fillRect(rect(),
               theme::withOpacity(core::themeOf(this).colors.primary, isDown() ? 0.12 : 0.06));
  }

private:
  core::IconView* mark_;
};

struct SheetOption {
  QString text;
  bool checked = false;
  std::function<void(core::ModalRoute*)> choose;
  std::optional<AppIcon> icon;
};

struct SheetSpec {
  QString objectName;
  QString note; // a line above the options (an empty candidate list)
  QList<SheetOption> options;
  qreal maxHeight = 0.5;
  // Taps on the options do nothing while this says so.
  std::function<bool()> busy;
  // The index of the option carrying the check mark (-1 for none). With it, the marks and the
  // options' busy state are drawn again whenever one of `follows` changes while the sheet is open.
  std::function<int()> marked;
  QList<QUntypedBindable> follows;
};

// Holds an open sheet's notifiers for as long as its options exist.
class SheetFollower : public QObject {
public:
  using QObject::QObject;
  std::vector<QPropertyNotifier> notifiers;
};

// A bottom sheet of options under a drag handle; completes when it has closed.
core::Task<void> openChoiceSheet(const QWidget* page, SheetSpec spec) {
  core::DialogBuilder builder = [spec](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* list = new QWidget;
    list->setObjectName(spec.objectName);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    if (!spec.note.isEmpty()) {
      auto* note = new core::ThemedLabel(
          spec.note,
          [](const theme::Theme& t) {
            return t.text.bodyMedium.withColor(t.palette.secondaryText);
          },
          list);
      note->setContentsMargins(20, 4, 20, 8);
      note->setWordWrap(true);
      rows->addWidget(note);
    }
    int index = 0;
    QList<ChoiceRow*> choiceRows;
    for (const SheetOption& option : spec.options) {
      QWidget* leading = nullptr;
      if (option.icon) {
        auto* icon = new core::IconView(*option.icon, 22, list);
        icon->setColor(core::themeOf(list).palette.secondaryText);
        leading = icon;
      }
      auto* row = new ChoiceRow(option.text, option.checked, leading, list);
      row->setObjectName(QStringLiteral("choice_%1").arg(index++));
      const auto choose = option.choose;
      const auto busy = spec.busy;
      QObject::connect(row, &QAbstractButton::clicked, list, [route, choose, busy] {
        if (busy && busy()) return;
        if (choose) choose(route);
      });
      rows->addWidget(row);
      choiceRows << row;
    }
    if (spec.marked) {
      const auto redraw = [choiceRows, marked = spec.marked, busy = spec.busy] {
        const int at = marked();
        const bool idle = !(busy && busy());
        for (int i = 0; i < choiceRows.size(); ++i) {
          choiceRows[i]->setMarked(i == at);
          choiceRows[i]->setEnabled(idle);
        }
      };
      redraw();
      auto* follower = new SheetFollower(list);
      for (QUntypedBindable bindable : spec.follows)
        follower->notifiers.push_back(bindable.addNotifier(redraw));
    }
    return core::buildScrolledBottomSheet(route, core::makeVerticalScrollArea(list),
                                          spec.maxHeight);
  };
  core::ModalRoute* route =
      core::openRootRoute(page, builder, {}, core::ModalRoute::Placement::bottom);
  if (!route) co_return;
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  co_await closing;
}

// The context of a handler run from an open sheet: closing pops it when it is still open.
ChatChoiceContext sheetContext(core::ModalRoute* route, QPointer<QWidget> page) {
  ChatChoiceContext context;
  QPointer<core::ModalRoute> open = route;
  context.closeSheet = [open] {
    if (open && !open->isClosed()) open->pop();
  };
  context.confirm = [page](QString message) {
    return core::showConfirmDialog(page.data(), message, i18n::tr(u"common_confirm"));
  };
  context.toastError = [](QString key) { core::showToast(i18n::tr(key), true); };
  return context;
}

// The stored agent id when one of the candidates has it, else empty: an agent that is gone or
// inactive shows and behaves as none.
QString effectiveAgentId(const QList<agents::Agent>& candidates, const QString& stored) {
  const QString id = stored.trimmed();
  if (id.isEmpty()) return {};
  for (const agents::Agent& a : candidates)
    if (a.id == id) return a.id;
  return {};
}

// What an open sheet of a stored setting follows: the values and the busy flags.
QList<QUntypedBindable> storedSettingsFollows(UserSettingsService* s) {
  return {s->bindableAutoDelegateAgentId(),
          s->bindableVoiceAutoDelegateAgentId(),
          s->bindableVoiceBrainAgentId(),
          s->bindableFriendAddSetting(),
          s->bindableAllowGroupInvite(),
          s->bindableIsLoading(),
          s->bindableIsSaving()};
}

// Picks and uploads a background picture, through the picker the start-up installed.
void uploadChatBackground(core::ChatBackgroundService* bg) {
  bg->pickAndUploadBackgroundImage().then(bg, [](core::ChatBackgroundUploadResult result) {
    if (result == core::ChatBackgroundUploadResult::success)
      core::showToast(i18n::tr(u"settings_chat_background_upload_success"), false);
    else if (result == core::ChatBackgroundUploadResult::failed)
      core::showToast(i18n::tr(u"settings_chat_background_upload_failed"), true);
  });
}

// The trailing value of a row: an optional progress ring, the text, a chevron.
QWidget* trailingValue(const QString& text, bool busy, QWidget* indicator, bool chevron,
                       QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  if (busy) {
    auto* ring = new core::CircularProgressIndicator(14, 2, box);
    row->addWidget(ring);
  }
  if (indicator) row->addWidget(indicator);
  if (!text.isEmpty()) {
    auto* label = new core::ThemedLabel(
        text,
        [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
        box);
    label->setObjectName(QStringLiteral("rowValue"));
    label->setMaximumWidth(180);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 180));
    row->addWidget(label);
  }
  if (chevron) {
    auto* icon = new core::IconView(AppIcon::chevronRight, 20, box);
    icon->setColor(core::themeOf(box).palette.secondaryText);
    row->addWidget(icon);
  }
  return box;
}

// A small round swatch of a colour with a thin border.
class ColorDot : public QWidget {
public:
  ColorDot(quint32 argb, int size, bool selected, QWidget* parent)
      : QWidget(parent), color_(QColor::fromRgba(argb)), selected_(selected) {
    setFixedSize(size, size);
  }
  void setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    const qreal inset = selected_ ? 1.5 : 0.5;
    p.setPen(QPen(selected_ ? t.colors.primary : theme::withOpacity(t.palette.secondaryText, 0.4),
                  selected_ ? 3 : 1));
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    if (selected_) {
      const bool light = color_.lightnessF() > 0.5;
      p.setPen(QPen(light ? QColor(0x21, 0x21, 0x21) : QColor(Qt::white), 2.4, Qt::SolidLine,
                    Qt::RoundCap, Qt::RoundJoin));
      const qreal w = width();
      const QPointF tick[] = {{w * 0.3, w * 0.52}, {w * 0.45, w * 0.66}, {w * 0.72, w * 0.36}};
      p.drawPolyline(tick, 3);
    }
  }

private:
  QColor color_;
  bool selected_;
};

class SwatchButton : public QAbstractButton {
public:
  SwatchButton(quint32 argb, bool selected, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(48, 48);
    setText(chatBackgroundColorLabel(argb));
    dot_ = new ColorDot(argb, 44, selected, this);
    dot_->move(2, 2);
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setSelected(bool selected) { dot_->setSelected(selected); }

protected:
  void paintEvent(QPaintEvent*) override {}

private:
  ColorDot* dot_;
};

// The palette sheet: its title and the twelve swatches, six to a line.
core::Task<void> openBackgroundColorSheet(const QWidget* page, core::ChatBackgroundService* bg) {
  const quint32 current = bg->style().color;
  QPointer<core::ChatBackgroundService> service = bg;
  core::DialogBuilder builder = [current, service](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("backgroundColorSheet"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 0, 20, 12);
    column->setSpacing(12);
    column->addWidget(core::buildSheetDragHandle(route));
    column->addWidget(new core::ThemedLabel(
        i18n::tr(u"settings_chat_background_set_color"),
        [](const theme::Theme& t) { return t.text.titleMedium; }, body));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    int i = 0;
    QPointer<core::ModalRoute> open = route;
    QList<QPair<quint32, SwatchButton*>> swatches;
    for (quint32 argb : chatBackgroundPalette()) {
      auto* swatch = new SwatchButton(argb, argb == current, body);
      swatches << qMakePair(argb, swatch);
      swatch->setObjectName(QStringLiteral("swatch_%1").arg(i));
      QObject::connect(swatch, &QAbstractButton::clicked, body, [service, open, argb] {
        if (service) service->setColor(argb);
        if (open && !open->isClosed()) open->pop();
      });
      grid->addWidget(swatch, i / 6, i % 6);
      ++i;
    }
    column->addLayout(grid);
    if (service) {
      // The selection follows the style while the sheet is open.
      auto* follower = new SheetFollower(body);
      follower->notifiers.push_back(service->bindableStyle().addNotifier([service, swatches] {
        const quint32 color = service ? service->style().color : 0;
        for (const auto& [argb, swatch] : swatches)
          swatch->setSelected(argb == color);
      }));
    }
    auto* panel = new core::BottomSheetPanel(body, nullptr);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(core::buildBottomSheetFrame(route, body, 0.5));
    return panel;
  };
  core::ModalRoute* route =
      core::openRootRoute(page, builder, {}, core::ModalRoute::Placement::bottom);
  if (!route) co_return;
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  co_await closing;
}

QWidget* group(const QString& caption, QWidget* card, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(core::settingsSectionTitle(caption, box));
  layout->addWidget(card);
  return box;
}

SettingsTile* tile(const QString& name, const QString& title, const QString& subtitle, AppIcon icon,
                   QWidget* parent) {
  auto* row = new SettingsTile(title, subtitle, icon, std::nullopt, parent);
  row->setObjectName(name);
  return row;
}

void openRoute(const QString& name, const QVariant& arguments = {}) {
  if (core::Router* router = core::Router::root()) router->toNamed(name, arguments);
}

QString nativeLanguageName() {
  const std::optional<i18n::AppLocale> current = i18n::currentAppLocale();
  for (const i18n::SupportedLanguage& language : i18n::supportedLanguages())
    if (i18n::languageEntryMatches(language, current)) return language.ownName;
  return {};
}

} // namespace

AccountSettingsPage::AccountSettingsPage(core::ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), registry_(registry) {
  setObjectName(QStringLiteral("accountSettingsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new core::PageAppBar(i18n::tr(u"me_account_settings"), true, this));
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("accountSettingsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll, 1);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("accountSettingsContent"));
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(0, 12, 0, 16);
  column_->setSpacing(16);
  scroll->setWidget(content_);

  const auto repaintBackground = [this, scroll] {
    QPalette palette = content_->palette();
    palette.setColor(QPalette::Window, core::themeOf(this).palette.background);
    content_->setPalette(palette);
    content_->setAutoFillBackground(true);
    scroll->viewport()->setPalette(palette);
  };
  repaintBackground();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          [this, repaintBackground] {
            repaintBackground();
            prepare();
            scheduleRebuild();
          });

  const auto follow = [this] { scheduleRebuild(); };
  if (auto* s = registry_.find<UserSettingsService>()) {
    notifiers_.push_back(s->bindableAutoDelegateAgentId().addNotifier(follow));
    notifiers_.push_back(s->bindableVoiceAutoDelegateAgentId().addNotifier(follow));
    notifiers_.push_back(s->bindableVoiceBrainAgentId().addNotifier(follow));
    notifiers_.push_back(s->bindableVoiceBrainRealtime().addNotifier(follow));
    notifiers_.push_back(s->bindableFriendAddSetting().addNotifier(follow));
    notifiers_.push_back(s->bindableAllowGroupInvite().addNotifier(follow));
    notifiers_.push_back(s->bindableIsLoading().addNotifier(follow));
    notifiers_.push_back(s->bindableIsSaving().addNotifier(follow));
    notifiers_.push_back(s->bindableHasLoadedValues().addNotifier(follow));
  }
  if (auto* flags = registry_.find<core::FeatureFlagService>())
    notifiers_.push_back(flags->bindableFeatures().addNotifier(follow));
  if (auto* agents = registry_.find<agents::AgentService>()) {
    notifiers_.push_back(agents->agents.addNotifier(follow));
    notifiers_.push_back(agents->sharedAgents.addNotifier(follow));
  }
  if (auto* auth = registry_.find<auth::AuthService>())
    notifiers_.push_back(auth->bindableUser().addNotifier(follow));
  if (auto* theme = registry_.find<core::ThemePreferenceService>())
    notifiers_.push_back(theme->bindableThemeMode().addNotifier(follow));
  if (auto* font = registry_.find<core::ChatFontSizeService>())
    notifiers_.push_back(font->bindableLevel().addNotifier(follow));
  if (auto* bg = registry_.find<core::ChatBackgroundService>()) {
    notifiers_.push_back(bg->bindableStyle().addNotifier(follow));
    notifiers_.push_back(bg->bindableUploading().addNotifier(follow));
  }
  prepare();
  rebuild();
}

AccountSettingsPage::~AccountSettingsPage() = default;

void AccountSettingsPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    prepare();
    scheduleRebuild();
  }
}

void AccountSettingsPage::prepare() {
  if (auto* bg = registry_.find<core::ChatBackgroundService>()) bg->reloadForCurrentUser();
  UserSettingsService* settings = registry_.find<UserSettingsService>();
  agents::AgentService* agents = registry_.find<agents::AgentService>();
  // The page does not wait: rows follow the values as they arrive.
  auto preparing = [](QPointer<UserSettingsService> s,
                      QPointer<agents::AgentService> a) -> core::Task<void> {
    if (s) {
      core::Task<void> loading = s->ensureLoaded();
      co_await loading;
    }
    if (a) {
      core::Task<void> refreshing = a->refreshAgents();
      co_await refreshing;
    }
  };
  preparing(settings, agents).then(this, [] {});
}

void AccountSettingsPage::scheduleRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildPending_ = false;
    rebuild();
  });
}

bool AccountSettingsPage::busy() const {
  const auto* s = const_cast<core::ServiceRegistry&>(registry_).find<UserSettingsService>();
  return s && (s->isLoading() || s->isSaving());
}

QStringList AccountSettingsPage::chatRowNames() const {
  QStringList names;
  if (auto* card = content_->findChild<QWidget*>(QStringLiteral("chatSettingsCard")))
    for (auto* row : card->findChildren<SettingsTile*>())
      names << row->objectName();
  return names;
}

void AccountSettingsPage::rebuild() {
  // A save rebuilds several times: the place is taken before the first, and the focused row must
  // not pass its focus on to a row that the scroll area would then scroll into view.
  auto* scroll = findChild<QScrollArea*>(QStringLiteral("accountSettingsScroll"));
  if (!restoreScrollTo_) restoreScrollTo_ = scroll->verticalScrollBar()->value();
  if (QWidget* focused = QApplication::focusWidget(); focused && content_->isAncestorOf(focused))
    scroll->setFocus(Qt::OtherFocusReason);
  // The old rows leave the page at once (a pointer or a lookup by name never finds a dying one);
  // deleting them waits, as a rebuild can run inside one of their own handlers.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  QWidget* parent = content_;
  QPointer<AccountSettingsPage> self = this;

  // Appearance.
  auto* themeService = registry_.find<core::ThemePreferenceService>();
  const bool dark = themeService && themeService->themeMode() == theme::Brightness::dark;
  auto* darkRow = new core::SettingsSwitchTile(i18n::tr(u"settings_theme_dark"), QString(), parent,
                                               AppIcon::brush);
  darkRow->setObjectName(QStringLiteral("settingsDarkTheme"));
  darkRow->setOn(dark);
  connect(darkRow, &core::SettingsSwitchTile::toggled, this, [this](bool on) {
    if (auto* t = registry_.find<core::ThemePreferenceService>()) t->setDarkMode(on);
  });
  auto* language = tile(QStringLiteral("settingsLanguage"), i18n::tr(u"settings_language"),
                        QString(), AppIcon::language, parent);
  language->setTappable(true);
  language->setTrailingWidget(trailingValue(nativeLanguageName(), false, nullptr, true, language));
  connect(language, &SettingsTile::tapped, this,
          [self] { openSettingsLanguageSheet(self.data()).then(self.data(), [] {}); });
  column_->addWidget(group(i18n::tr(u"settings_appearance"),
                           core::settingsCard({darkRow, language}, parent), parent));

  // General.
  auto* auth = registry_.find<auth::AuthService>();
  const std::optional<auth::AuthUser> user = auth ? auth->user() : std::nullopt;
  const QString phone = user ? user->phoneE164.trimmed() : QString();
  auto* phoneRow = tile(QStringLiteral("settingsPhone"),
                        phone.isEmpty() ? i18n::tr(u"phone_bind_not_yet_title")
                                        : i18n::tr(u"phone_bind_already_title"),
                        phone.isEmpty() ? i18n::tr(u"phone_bind_not_yet_subtitle") : phone,
                        AppIcon::call, parent);
  phoneRow->setTappable(true);
  phoneRow->setTrailingWidget(trailingValue({}, false, nullptr, true, phoneRow));
  connect(phoneRow, &SettingsTile::tapped, this, [] {
    openRoute(QStringLiteral("/phone-login"),
              QVariantMap{{QStringLiteral("mode"), QStringLiteral("bind")}});
  });
  auto* devices = tile(QStringLiteral("settingsDevices"), i18n::tr(u"device_management_title"),
                       i18n::tr(u"device_management_subtitle"), AppIcon::computer, parent);
  devices->setTappable(true);
  devices->setTrailingWidget(trailingValue({}, false, nullptr, true, devices));
  connect(devices, &SettingsTile::tapped, this,
          [] { openRoute(QStringLiteral("/settings/devices")); });
  column_->addWidget(group(i18n::tr(u"settings_general"),
                           core::settingsCard({phoneRow, devices}, parent), parent));

  // External integrations.
  auto* widgets = tile(QStringLiteral("settingsWidgetSites"), i18n::tr(u"settings_widget_sites"),
                       QString(), AppIcon::code, parent);
  widgets->setTappable(true);
  widgets->setTrailingWidget(trailingValue({}, false, nullptr, true, widgets));
  connect(widgets, &SettingsTile::tapped, this,
          [] { openRoute(QStringLiteral("/settings/widget-sites")); });
  auto* webhooks =
      tile(QStringLiteral("settingsWebhooks"), i18n::tr(u"settings_webhook_integrations"),
           QString(), AppIcon::share, parent);
  webhooks->setTappable(true);
  webhooks->setTrailingWidget(trailingValue({}, false, nullptr, true, webhooks));
  connect(webhooks, &SettingsTile::tapped, this,
          [] { openRoute(QStringLiteral("/settings/webhook-integrations")); });
  auto* skills = tile(QStringLiteral("settingsSkillLibrary"), i18n::tr(u"settings_skill_library"),
                      i18n::tr(u"skill_library_subtitle"), AppIcon::build, parent);
  skills->setTappable(true);
  skills->setTrailingWidget(trailingValue({}, false, nullptr, true, skills));
  connect(skills, &SettingsTile::tapped, this,
          [this] { connector::openLibrarySheet(this, registry_); });
  column_->addWidget(group(i18n::tr(u"settings_external_integrations"),
                           core::settingsCard({widgets, webhooks, skills}, parent), parent));

  column_->addWidget(group(i18n::tr(u"settings_chat"), buildChatCard(parent), parent));
  column_->addStretch(1);
  // Lay the new rows out now rather than on the next pass of the event loop, so that a press
  // right after a rebuild lands on the row drawn under it.
  QCoreApplication::sendPostedEvents(content_, QEvent::LayoutRequest);
  scroll->verticalScrollBar()->setValue(*restoreScrollTo_);
  // Again once the scroll area has taken the new content's height.
  QTimer::singleShot(0, scroll, [this, scroll] {
    if (!restoreScrollTo_ || rebuildPending_) return;
    scroll->verticalScrollBar()->setValue(*restoreScrollTo_);
    restoreScrollTo_.reset();
  });
}

QWidget* AccountSettingsPage::buildChatCard(QWidget* parent) {
  QList<QWidget*> rows;
  QPointer<AccountSettingsPage> self = this;
  UserSettingsService* settings = registry_.find<UserSettingsService>();
  const bool isBusy = busy();

  auto* flags = registry_.find<core::FeatureFlagService>();
  const bool voiceDelegate = flags && flags->isEnabled(u"voice_delegate");
  const bool voiceBrain = flags && flags->isEnabled(u"voice_brain");
  QList<agents::Agent> active;
  QList<agents::Agent> voice;
  if (auto* agents = registry_.find<agents::AgentService>())
    for (const agents::Agent& a : agents->allAgents()) {
      if (a.status != 1) continue;
      active << a;
      if (a.providerType == 4) voice << a;
    }

  struct PickerRow {
    QString name;
    QString titleKey;
    QString noneKey;
    QString emptyKey;
    QList<agents::Agent> candidates;
    QString stored;
    AppIcon icon;
    int kind; // 0 default, 1 voice default, 2 voice brain
  };
  QList<PickerRow> pickers;
  if (settings) {
    pickers << PickerRow{QStringLiteral("chatDefaultAgent"),
                         QStringLiteral("settings_chat_default_agent"),
                         QStringLiteral("settings_chat_default_agent_none"),
                         QString(),
                         active,
                         settings->autoDelegateAgentId(),
                         AppIcon::smartToy,
                         0};
    if (voiceDelegate)
      pickers << PickerRow{QStringLiteral("chatVoiceDefaultAgent"),
                           QStringLiteral("settings_chat_voice_default_agent"),
                           QStringLiteral("settings_chat_voice_default_agent_none"),
                           QStringLiteral("settings_chat_voice_default_agent_empty"),
                           voice,
                           settings->voiceAutoDelegateAgentId(),
                           AppIcon::mic,
                           1};
    if (voiceBrain)
      pickers << PickerRow{QStringLiteral("chatVoiceBrain"),
                           QStringLiteral("settings_chat_voice_brain"),
                           QStringLiteral("settings_chat_voice_brain_none"),
                           QStringLiteral("settings_chat_voice_brain_empty"),
                           voice,
                           settings->voiceBrainAgentId(),
                           AppIcon::psychology,
                           2};
  }
  QPointer<UserSettingsService> service = settings;
  const auto busyNow = [service] {
    return service && (service->isLoading() || service->isSaving());
  };

  for (const PickerRow& picker : pickers) {
    const QString current = effectiveAgentId(picker.candidates, picker.stored);
    QString value = i18n::tr(picker.noneKey);
    for (const agents::Agent& a : picker.candidates)
      if (!current.isEmpty() && a.id == current) {
        value = a.agentName;
        break;
      }
    auto* row = tile(picker.name, i18n::tr(picker.titleKey), QString(), picker.icon, parent);
    row->setTappable(true);
    row->setTrailingWidget(trailingValue(value, isBusy, nullptr, true, row));
    connect(row, &SettingsTile::tapped, this, [self, picker, service, busyNow] {
      if (!self || !service || busyNow()) return;
      SheetSpec spec;
      spec.objectName = picker.name + QStringLiteral("Sheet");
      spec.maxHeight = 0.6;
      spec.busy = busyNow;
      if (picker.candidates.isEmpty() && !picker.emptyKey.isEmpty())
        spec.note = i18n::tr(picker.emptyKey);
      QList<QPair<QString, QString>> choices; // id, text
      choices << qMakePair(QString(), i18n::tr(picker.noneKey));
      for (const agents::Agent& a : picker.candidates)
        choices << qMakePair(a.id, a.agentName);
      const int kind = picker.kind;
      // The sheet keeps the candidates it opened with and follows the stored id.
      const QList<agents::Agent> candidates = picker.candidates;
      const auto marked = [service, kind, candidates]() -> QString {
        if (!service) return {};
        const QString stored = kind == 0   ? service->autoDelegateAgentId()
                               : kind == 1 ? service->voiceAutoDelegateAgentId()
                                           : service->voiceBrainAgentId();
        return effectiveAgentId(candidates, stored);
      };
      QStringList ids;
      for (const auto& choice : choices)
        ids << choice.first;
      spec.marked = [marked, ids] { return int(ids.indexOf(marked())); };
      spec.follows = storedSettingsFollows(service);
      for (const auto& choice : choices) {
        SheetOption option;
        option.text = choice.second;
        const QString id = choice.first;
        option.choose = [self, service, kind, marked, id](core::ModalRoute* route) {
          if (!service) return;
          ChatChoiceContext context = sheetContext(route, self.data());
          core::Task<void> run;
          if (kind == 0)
            run = selectDefaultAgent(service, marked(), id, context);
          else if (kind == 1)
            run = selectVoiceDefaultAgent(service, id, context);
          else
            run = selectVoiceBrainAgent(service, id, context);
          run.then(route, [] {});
        };
        spec.options << option;
      }
      openChoiceSheet(self.data(), spec).then(self.data(), [] {});
    });
    rows << row;
  }

  if (settings && voiceBrain && !settings->voiceBrainAgentId().trimmed().isEmpty()) {
    const bool realtime = settings->voiceBrainRealtime();
    auto* row = new core::SettingsSwitchTile(
        i18n::tr(u"settings_chat_voice_brain_realtime"),
        realtime ? i18n::tr(u"settings_chat_voice_brain_realtime_on_hint")
                 : i18n::tr(u"settings_chat_voice_brain_realtime_off_hint"),
        parent);
    row->setObjectName(QStringLiteral("chatVoiceBrainRealtime"));
    row->setOn(realtime);
    row->setTappable(false);
    row->control()->setEnabled(!isBusy);
    connect(row, &core::SettingsSwitchTile::toggled, this, [self, service, busyNow, row](bool on) {
      if (!service || busyNow()) return;
      ChatChoiceContext context = sheetContext(nullptr, self.data());
      // The switch shows the stored value until the service confirms the new one.
      row->setOn(service->voiceBrainRealtime());
      setVoiceBrainRealtime(service, on, context).then(self.data(), [] {});
    });
    rows << row;
  }

  if (settings) {
    struct Choice {
      QString key;
      int value;
    };
    const auto addChoiceRow = [&](const QString& name, const QString& titleKey, AppIcon icon,
                                  const QList<Choice>& choices, int stored, int kind) {
      QString value;
      for (const Choice& c : choices)
        if (c.value == stored) value = i18n::tr(c.key);
      auto* row = tile(name, i18n::tr(titleKey), QString(), icon, parent);
      row->setTappable(true);
      row->setTrailingWidget(trailingValue(value, isBusy, nullptr, true, row));
      connect(row, &SettingsTile::tapped, this, [self, service, busyNow, choices, kind, name] {
        if (!self || !service || busyNow()) return;
        // The mark follows the stored value while the sheet is open.
        const auto stored = [service, kind] {
          if (!service) return -1;
          return kind == 0 ? service->friendAddSetting() : int(service->allowGroupInvite());
        };
        SheetSpec spec;
        spec.objectName = name + QStringLiteral("Sheet");
        spec.busy = busyNow;
        spec.marked = [stored, choices] {
          const int value = stored();
          for (int i = 0; i < choices.size(); ++i)
            if (choices[i].value == value) return i;
          return -1;
        };
        spec.follows = storedSettingsFollows(service);
        for (const Choice& c : choices) {
          SheetOption option;
          option.text = i18n::tr(c.key);
          const int chosen = c.value;
          option.choose = [self, service, kind, stored, chosen](core::ModalRoute* route) {
            if (!service) return;
            ChatChoiceContext context = sheetContext(route, self.data());
            const int marked = stored();
            core::Task<void> run =
                kind == 0 ? selectFriendAddSetting(service, marked, chosen, context)
                          : selectAllowGroupInvite(service, marked != 0, chosen != 0, context);
            run.then(route, [] {});
          };
          spec.options << option;
        }
        openChoiceSheet(self.data(), spec).then(self.data(), [] {});
      });
      rows << row;
    };
    addChoiceRow(QStringLiteral("chatFriendAdd"), QStringLiteral("settings_chat_friend_add"),
                 AppIcon::personAdd,
                 {{QStringLiteral("settings_chat_friend_add_need_approval"), 1},
                  {QStringLiteral("settings_chat_friend_add_auto_approve"), 2},
                  {QStringLiteral("settings_chat_friend_add_forbidden"), 3}},
                 settings->friendAddSetting(), 0);
    addChoiceRow(QStringLiteral("chatAllowGroupInvite"),
                 QStringLiteral("settings_chat_allow_group_invite"), AppIcon::groupAdd,
                 {{QStringLiteral("settings_chat_allow_group_invite_allow"), 1},
                  {QStringLiteral("settings_chat_allow_group_invite_reject"), 0}},
                 settings->allowGroupInvite() ? 1 : 0, 1);
  }

  // Font size.
  auto* font = registry_.find<core::ChatFontSizeService>();
  {
    static const char* const keys[] = {"settings_font_size_small", "settings_font_size_medium",
                                       "settings_font_size_large"};
    const QString value =
        font ? i18n::tr(QString::fromLatin1(keys[int(font->level())])) : QString();
    auto* row = tile(QStringLiteral("chatFontSize"), i18n::tr(u"settings_font_size"), QString(),
                     AppIcon::zoomIn, parent);
    row->setTappable(font != nullptr);
    row->setTrailingWidget(trailingValue(value, false, nullptr, true, row));
    QPointer<core::ChatFontSizeService> fonts = font;
    connect(row, &SettingsTile::tapped, this, [self, fonts] {
      if (!self || !fonts) return;
      SheetSpec spec;
      spec.objectName = QStringLiteral("fontSizeSheet");
      spec.marked = [fonts] { return fonts ? int(fonts->level()) : -1; };
      spec.follows = {fonts->bindableLevel()};
      const core::ChatFontSizeLevel levels[] = {core::ChatFontSizeLevel::small,
                                                core::ChatFontSizeLevel::medium,
                                                core::ChatFontSizeLevel::large};
      for (int i = 0; i < 3; ++i) {
        SheetOption option;
        option.text = i18n::tr(QString::fromLatin1(keys[i]));
        const core::ChatFontSizeLevel level = levels[i];
        option.choose = [fonts, level](core::ModalRoute* route) {
          if (fonts) fonts->changeLevel(level);
          if (route && !route->isClosed()) route->pop();
        };
        spec.options << option;
      }
      openChoiceSheet(self.data(), spec).then(self.data(), [] {});
    });
    rows << row;
  }

  // Chat background.
  auto* bg = registry_.find<core::ChatBackgroundService>();
  {
    const core::ChatBackgroundStyle style = bg ? bg->style() : core::ChatBackgroundStyle();
    const bool uploading = bg && bg->uploading();
    QWidget* indicator = nullptr;
    QString value;
    auto* row = tile(QStringLiteral("chatBackground"), i18n::tr(u"settings_chat_background"),
                     QString(), AppIcon::image, parent);
    if (uploading) {
      value = i18n::tr(u"settings_chat_background_uploading");
    } else if (!style.imageUrl.isEmpty()) {
      auto* icon = new core::IconView(AppIcon::image, 18, row);
      icon->setColor(core::themeOf(row).palette.secondaryText);
      indicator = icon;
      value = i18n::tr(u"settings_chat_background_mode_image");
    } else {
      indicator = new ColorDot(style.color, 16, false, row);
      value = i18n::tr(u"settings_chat_background_mode_color") + QLatin1Char(' ') +
              chatBackgroundColorLabel(style.color);
    }
    row->setTappable(bg != nullptr);
    row->setTrailingWidget(trailingValue(value, uploading, indicator, true, row));
    QPointer<core::ChatBackgroundService> backgrounds = bg;
    connect(row, &SettingsTile::tapped, this, [self, backgrounds] {
      if (!self || !backgrounds || backgrounds->uploading()) return;
      SheetSpec spec;
      spec.objectName = QStringLiteral("chatBackgroundSheet");
      spec.busy = [backgrounds] { return backgrounds && backgrounds->uploading(); };
      spec.marked = [] { return -1; };
      spec.follows = {backgrounds->bindableUploading()};
      SheetOption color;
      color.text = i18n::tr(u"settings_chat_background_set_color");
      color.icon = AppIcon::image;
      color.choose = [self, backgrounds](core::ModalRoute* route) {
        if (route && !route->isClosed()) route->pop();
        if (self && backgrounds)
          openBackgroundColorSheet(self.data(), backgrounds.data()).then(self.data(), [] {});
      };
      SheetOption upload;
      upload.text = i18n::tr(u"settings_chat_background_upload_image");
      upload.icon = AppIcon::photoLibrary;
      upload.choose = [self, backgrounds](core::ModalRoute* route) {
        if (route && !route->isClosed()) route->pop();
        if (self && backgrounds) uploadChatBackground(backgrounds.data());
      };
      SheetOption reset;
      reset.text = i18n::tr(u"settings_chat_background_reset");
      reset.icon = AppIcon::refresh;
      reset.choose = [backgrounds](core::ModalRoute* route) {
        if (backgrounds) backgrounds->resetToDefault();
        if (route && !route->isClosed()) route->pop();
      };
      spec.options << color << upload << reset;
      openChoiceSheet(self.data(), spec).then(self.data(), [] {});
    });
    rows << row;
  }

  auto* card = core::settingsCard(rows, parent);
  card->setObjectName(QStringLiteral("chatSettingsCard"));
  if (settings && !settings->isLoading() && !settings->hasLoadedValues() &&
      !settings->loadedUserId().isEmpty()) {
    // A load for this user ran and failed: the values shown are only the defaults.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* note = new core::ThemedLabel(
        i18n::tr(u"settings_chat_load_failed"),
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.colors.error); }, box);
    note->setObjectName(QStringLiteral("chatSettingsLoadFailed"));
    note->setWordWrap(true);
    note->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(note);
    layout->addWidget(card);
    return box;
  }
  return card;
}

} // namespace yorb::settings
