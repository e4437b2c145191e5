// The chat card of the settings page: the agent pickers, the voice brain's switch, the friend and
// group-invite choices, the font size and the chat background.

#include "settings/ui/AccountSettingsPage.h"

#include "agents/AgentService.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "settings/ui/ChatBackgroundSheet.h"
#include "settings/ui/SettingsChoiceSheet.h"

#include <QPointer>
#include <QVBoxLayout>

namespace yorb::settings {

using core::SettingsTile;
using theme::AppIcon;

namespace {

// The stored agent id when one of the candidates has it, else empty: an agent that is gone or
// inactive shows and behaves as none.
QString effectiveAgentId(const QList<agents::Agent>& candidates, const QString& stored) {
  // Trimming lets a stored " a1 " match the candidate "a1". Blank text ends at once, so it cannot
  // match a candidate whose own id is empty.
  const QString id = stored.trimmed();
  if (id.isEmpty()) return {};
  for (const agents::Agent& a : candidates)
    if (a.id == id) return a.id;
  return {};
}

// What an open sheet of a stored setting follows: the values and the busy flags.
QList<QUntypedBindable> storedSettingsFollows(UserSettingsService* s) {
  // The picker sheets and the choice sheets share this list, so each follows all of these values,
  // not just its own. `s` must not be null. The realtime flag is not among them, as it has a
  // switch on the card and no sheet.
  return {s->bindableAutoDelegateAgentId(),
          s->bindableVoiceAutoDelegateAgentId(),
          s->bindableVoiceBrainAgentId(),
          s->bindableFriendAddSetting(),
          s->bindableAllowGroupInvite(),
          s->bindableIsLoading(),
          s->bindableIsSaving()};
}

} // namespace

// The rows are a snapshot: their texts, busy look and candidates are read from the services now,
// and a later change shows only in a newly built card. The tap handlers instead ask the services
// again when they run. Without the settings service its rows are left out, while the font size and
// background rows stay but cannot be tapped.
QWidget* AccountSettingsPage::buildChatCard(QWidget* parent) {
  QList<QWidget*> rows;
  // The handlers and sheet callbacks below run later, when the page may be gone, so they hold it
  // weakly and test it where they need it.
  QPointer<AccountSettingsPage> self = this;
  UserSettingsService* settings = registry_.find<UserSettingsService>();
  const bool isBusy = busy();

  auto* flags = registry_.find<core::FeatureFlagService>();
  // Without the flag service both voice features count as off.
  const bool voiceDelegate = flags && flags->isEnabled(u"voice_delegate");
  const bool voiceBrain = flags && flags->isEnabled(u"voice_brain");
  QList<agents::Agent> active;
  QList<agents::Agent> voice;
  if (auto* agents = registry_.find<agents::AgentService>())
    for (const agents::Agent& a : agents->allAgents()) {
      // `voice` is a subset of `active`: an agent dropped here is offered by none of the pickers.
      if (a.status != 1) continue;
      active << a;
      if (a.providerType == 4) voice << a;
    }

  struct PickerRow {
    QString name;
    QString titleKey;
    // The text of the choice with the empty id, also shown on the row when the stored agent is not
    // a candidate.
    QString noneKey;
    // Left empty for the default agent picker, which then shows no note when it has no candidates.
    QString emptyKey;
    QList<agents::Agent> candidates;
    QString stored;
    AppIcon icon;
    // Picks both the stored id that `marked` reads and the function that `choose` runs. Both treat
    // any value other than 0 and 1 as the voice brain, so a new kind needs its own branch in each.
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
    // The two voice pickers offer the same candidates but store separate ids, and each depends on
    // its own flag.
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
  // Reads the flags at the time of the call, whereas `isBusy` is fixed when the card is built. A
  // service that is gone counts as not busy, so the handlers test `service` as well.
  const auto busyNow = [service] {
    return service && (service->isLoading() || service->isSaving());
  };

  for (const PickerRow& picker : pickers) {
    const QString current = effectiveAgentId(picker.candidates, picker.stored);
    // Stays when no candidate matches: with a1 and a2 on offer, a stored "a9" shows this text, and
    // the stored id itself is left as it is.
    QString value = i18n::tr(picker.noneKey);
    for (const agents::Agent& a : picker.candidates)
      if (!current.isEmpty() && a.id == current) {
        value = a.agentName;
        break;
      }
    auto* row = settingsRow(picker.name, i18n::tr(picker.titleKey), QString(), picker.icon, parent);
    row->setTappable(true);
    row->setTrailingWidget(trailingValue(value, isBusy, nullptr, true, row));
    // `picker` is copied into the handler because the list it comes from ends with this call.
    connect(row, &SettingsTile::tapped, this, [self, picker, service, busyNow] {
      // The row stays tappable while the settings load or save, so the tap is turned down here.
      if (!self || !service || busyNow()) return;
      SheetSpec spec;
      spec.objectName = picker.name + QStringLiteral("Sheet");
      spec.maxHeight = 0.6;
      spec.busy = busyNow;
      // The note does not replace the choices: the sheet still opens with the "none" entry.
      if (picker.candidates.isEmpty() && !picker.emptyKey.isEmpty())
        spec.note = i18n::tr(picker.emptyKey);
      QList<QPair<QString, QString>> choices; // id, text
      // The empty id stands for "none" and comes first, so it always has index 0.
      choices << qMakePair(QString(), i18n::tr(picker.noneKey));
      for (const agents::Agent& a : picker.candidates)
        choices << qMakePair(a.id, a.agentName);
      const int kind = picker.kind;
      // The sheet keeps the candidates it opened with and follows the stored id.
      const QList<agents::Agent> candidates = picker.candidates;
      const auto marked = [service, kind, candidates]() -> QString {
        // With the service gone the sheet falls back to marking "none".
        if (!service) return {};
        const QString stored = kind == 0   ? service->autoDelegateAgentId()
                               : kind == 1 ? service->voiceAutoDelegateAgentId()
                                           : service->voiceBrainAgentId();
        return effectiveAgentId(candidates, stored);
      };
      QStringList ids;
      for (const auto& choice : choices)
        ids << choice.first;
      // Turns the stored id into a position. With the ids "", "a1" and "a2", a stored "a2" marks
      // 2, and a stored "a9" resolves to the empty id and marks 0.
      spec.marked = [marked, ids] { return int(ids.indexOf(marked())); };
      spec.follows = storedSettingsFollows(service);
      for (const auto& choice : choices) {
        SheetOption option;
        option.text = choice.second;
        const QString id = choice.first;
        // Each option keeps its own id by value, since the loop variables are gone by the time it
        // is chosen.
        option.choose = [self, service, kind, marked, id](core::ModalRoute* route) {
          if (!service) return;
          ChatChoiceContext context = sheetContext(route, self.data());
          core::Task<void> run;
          // Only the default agent's function is also told the current choice. It is read at this
          // moment and is the effective id, so an agent that is no longer a candidate is passed as
          // empty.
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

  // The switch needs the flag and a non-blank stored voice brain id, so choosing "none" in that
  // picker removes it from the next card built.
  if (settings && voiceBrain && !settings->voiceBrainAgentId().trimmed().isEmpty()) {
    const bool realtime = settings->voiceBrainRealtime();
    auto* row = new core::SettingsSwitchTile(
        i18n::tr(u"settings_chat_voice_brain_realtime"),
        realtime ? i18n::tr(u"settings_chat_voice_brain_realtime_on_hint")
                 : i18n::tr(u"settings_chat_voice_brain_realtime_off_hint"),
        parent);
    row->setObjectName(QStringLiteral("chatVoiceBrainRealtime"));
    row->setOn(realtime);
    // Only the control itself switches; a tap elsewhere on the row does nothing.
    row->setTappable(false);
    row->control()->setEnabled(!isBusy);
    connect(row, &core::SettingsSwitchTile::toggled, this, [self, service, busyNow, row](bool on) {
      // The control was enabled or disabled when the card was built, so a load or save begun since
      // then is caught here.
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
      // An int, so that the friend setting and the yes or no of the group invite fit the same row
      // builder; the latter uses 1 and 0.
      int value;
    };
    // Capturing by reference is fine for this helper, which is called only within this block. The
    // tap handler it connects runs later and so copies what it needs. `kind` 0 is the friend
    // setting, anything else the group invite.
    const auto addChoiceRow = [&](const QString& name, const QString& titleKey, AppIcon icon,
                                  const QList<Choice>& choices, int stored, int kind) {
      // Stays empty when the stored value is none of the choices.
      QString value;
      for (const Choice& c : choices)
        if (c.value == stored) value = i18n::tr(c.key);
      auto* row = settingsRow(name, i18n::tr(titleKey), QString(), icon, parent);
      row->setTappable(true);
      row->setTrailingWidget(trailingValue(value, isBusy, nullptr, true, row));
      connect(row, &SettingsTile::tapped, this, [self, service, busyNow, choices, kind, name] {
        if (!self || !service || busyNow()) return;
        // The mark follows the stored value while the sheet is open.
        const auto stored = [service, kind] {
          // No choice has the value -1, so nothing is marked once the service is gone.
          if (!service) return -1;
          return kind == 0 ? service->friendAddSetting() : int(service->allowGroupInvite());
        };
        SheetSpec spec;
        spec.objectName = name + QStringLiteral("Sheet");
        spec.busy = busyNow;
        // The sheet wants a position, not a value: friend setting 3 is at index 2, and group
        // invite 0 is at index 1.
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
            // Read at the moment of choosing, so a value that changed while the sheet was open is
            // the one passed on as current.
            const int marked = stored();
            // The group invite goes back from int to bool here: 0 is false and 1 is true.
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
    // The order of the list is the order in the sheet. The numbers are the stored values and have
    // to stay with their texts if the entries are moved.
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
    // Indexed by the numeric value of the level here and by position in the sheet, so the order
    // must match the enum, and a further level needs an entry here and in `levels`. Being static,
    // it can be used in the tap handler without a capture.
    static const char* const keys[] = {"settings_font_size_small", "settings_font_size_medium",
                                       "settings_font_size_large"};
    const QString value =
        font ? i18n::tr(QString::fromLatin1(keys[int(font->level())])) : QString();
    auto* row = settingsRow(QStringLiteral("chatFontSize"), i18n::tr(u"settings_font_size"),
                            QString(), AppIcon::zoomIn, parent);
    // Without the service the row still shows, with no value and no reaction to taps.
    row->setTappable(font != nullptr);
    row->setTrailingWidget(trailingValue(value, false, nullptr, true, row));
    QPointer<core::ChatFontSizeService> fonts = font;
    connect(row, &SettingsTile::tapped, this, [self, fonts] {
      if (!self || !fonts) return;
      SheetSpec spec;
      spec.objectName = QStringLiteral("fontSizeSheet");
      // The level serves directly as the option index, because the options are added in the order
      // small, medium, large.
      spec.marked = [fonts] { return fonts ? int(fonts->level()) : -1; };
      spec.follows = {fonts->bindableLevel()};
      const core::ChatFontSizeLevel levels[] = {core::ChatFontSizeLevel::small,
                                                core::ChatFontSizeLevel::medium,
                                                core::ChatFontSizeLevel::large};
      for (int i = 0; i < 3; ++i) {
        SheetOption option;
        option.text = i18n::tr(QString::fromLatin1(keys[i]));
        const core::ChatFontSizeLevel level = levels[i];
        // Applies the level first and then closes the sheet, with no busy state or result to wait
        // for. The route is tested because it may be null or already closed.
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
    // Without the service the row shows the default style.
    const core::ChatBackgroundStyle style = bg ? bg->style() : core::ChatBackgroundStyle();
    const bool uploading = bg && bg->uploading();
    QWidget* indicator = nullptr;
    QString value;
    auto* row = settingsRow(QStringLiteral("chatBackground"), i18n::tr(u"settings_chat_background"),
                            QString(), AppIcon::image, parent);
    // An upload in progress comes before the stored style and leaves `indicator` null. After that
    // an image comes before a colour, so the colour dot shows only when no image is set.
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
      // Checked at the tap, since an upload may have begun after the row was built.
      if (!self || !backgrounds || backgrounds->uploading()) return;
      SheetSpec spec;
      spec.objectName = QStringLiteral("chatBackgroundSheet");
      spec.busy = [backgrounds] { return backgrounds && backgrounds->uploading(); };
      // The options are actions and not values, so none of them is marked.
      spec.marked = [] { return -1; };
      spec.follows = {backgrounds->bindableUploading()};
      SheetOption color;
      color.text = i18n::tr(u"settings_chat_background_set_color");
      color.icon = AppIcon::image;
      color.choose = [self, backgrounds](core::ModalRoute* route) {
        // This sheet is closed before the colour sheet opens, so the two do not lie on top of each
        // other.
        if (route && !route->isClosed()) route->pop();
        if (self && backgrounds)
          openBackgroundColorSheet(self.data(), backgrounds.data()).then(self.data(), [] {});
      };
      SheetOption upload;
      upload.text = i18n::tr(u"settings_chat_background_upload_image");
      upload.icon = AppIcon::photoLibrary;
      upload.choose = [self, backgrounds](core::ModalRoute* route) {
        if (route && !route->isClosed()) route->pop();
        // The page is only tested and not passed on: no upload starts once the page is gone.
        if (self && backgrounds) uploadChatBackground(backgrounds.data());
      };
      SheetOption reset;
      reset.text = i18n::tr(u"settings_chat_background_reset");
      reset.icon = AppIcon::refresh;
      // Works on the service alone, so unlike the two options above it does not need the page.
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
  // Each test rules out a state without a failure: a load still running, values that have arrived,
  // and no user a load was made for.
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
    // Moves the card from `parent` into the box, below the note.
    layout->addWidget(card);
    // The caller gets a single widget either way, but here the name "chatSettingsCard" belongs to
    // a child of it.
    return box;
  }
  return card;
}

} // namespace yorb::settings
