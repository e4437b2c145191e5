/*
 * Builds two scrollable settings pages from shared parts: one card per link for help, and titled
 * sections for privacy. Both constructors create the page frame first and then fill the column it
 * returns from top to bottom, ending in a stretch that keeps short content at the top. The service
 * registry is not used here, only passed on to the link rows and the account deletion. The delete
 * button carries its own style sheet, which is written again at every theme change.
 */
#include "settings/ui/SettingsLinkPages.h"

#include "auth/ui/AccountDeletion.h"
#include "core/i18n/Translations.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "settings/ServiceSiteLinks.h"
#include "settings/ui/SettingsPageParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::settings {

namespace {

// The destructive action's colour, the same in both themes.
const QColor kDanger = QColor::fromRgba(0xFFB3261E);

// Turns one of the path constants into the full address; the Latin-1 conversion expects plain
// characters in them.
QString site(const char* path) {
  return serviceSiteUrl(QString::fromLatin1(path));
}

// A small dot in the primary colour before one line of text.
class BulletDot : public QWidget {
public:
  explicit BulletDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

protected:
  // The colour is read from the theme at each paint, so the dot stores none and a repaint is
  // enough to pick up a new theme. Without a pen, the ellipse fills the whole 6 by 6 square.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::themeOf(this).colors.primary);
    p.drawEllipse(QRectF(rect()));
  }
};

// Lays out a dot beside text that may wrap. The 7 pixel top margin puts the 6 pixel dot at 7 to 13
// pixels from the top of its column, next to the first line, and the stretch below holds it there
// when the text grows to several lines.
QWidget* bulletLine(const QString& text, QWidget* parent) {
  auto* line = new QWidget(parent);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(16, 2, 16, 2);
  row->setSpacing(10);
  auto* dotBox = new QVBoxLayout;
  dotBox->setContentsMargins(0, 7, 0, 0);
  dotBox->addWidget(new BulletDot(line));
  dotBox->addStretch(1);
  row->addLayout(dotBox);
  auto* label = new core::ThemedLabel(
      text, [](const theme::Theme& t) { return t.text.bodyMedium; }, line);
  label->setWordWrap(true);
  label->setObjectName(QStringLiteral("bulletText"));
  // The stretch factor gives the label the width left over by the dot, which is the width its text
  // wraps to.
  row->addWidget(label, 1);
  return line;
}

} // namespace

HelpPage::HelpPage(core::ServiceRegistry* registry, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("helpPage"));
  QVBoxLayout* column = settingsPageFrame(this, i18n::tr(u"me_help"));
  // Each link tile brings its own card here, while the privacy page puts bare link rows into one
  // shared card.
  column->addWidget(settingsLinkTile(i18n::tr(u"help_support_title"),
                                     i18n::tr(u"help_support_subtitle"), site(kSupportPath),
                                     registry, this));
  column->addWidget(settingsLinkTile(i18n::tr(u"privacy_policy_title"),
                                     i18n::tr(u"privacy_policy_subtitle"), site(kPrivacyPolicyPath),
                                     registry, this));
  column->addWidget(settingsLinkTile(i18n::tr(u"privacy_terms_title"),
                                     i18n::tr(u"privacy_terms_subtitle"), site(kTermsOfServicePath),
                                     registry, this));
  column->addStretch(1);
}

PrivacyPage::PrivacyPage(core::ServiceRegistry* registry, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("privacyPage"));
  QVBoxLayout* column = settingsPageFrame(this, i18n::tr(u"me_privacy"));

  auto* summary = new SettingsSectionCard(i18n::tr(u"privacy_data_summary_title"), this);
  summary->setObjectName(QStringLiteral("privacyDataSummary"));
  // The order of the keys is the order of the bullets on the page.
  for (const char16_t* key : {u"privacy_data_summary_account", u"privacy_data_summary_messages",
                              u"privacy_data_summary_ai_agents", u"privacy_data_summary_avatar",
                              u"privacy_data_summary_push"})
    summary->addChild(bulletLine(i18n::tr(key), summary));
  column->addWidget(summary);

  auto* controls = new SettingsSectionCard(i18n::tr(u"privacy_controls_title"), this);
  controls->setObjectName(QStringLiteral("privacyControls"));
  controls->addChild(settingsLinkRow(i18n::tr(u"privacy_policy_title"),
                                     i18n::tr(u"privacy_policy_subtitle"), site(kPrivacyPolicyPath),
                                     registry, controls));
  controls->addChild(settingsLinkRow(i18n::tr(u"privacy_terms_title"),
                                     i18n::tr(u"privacy_terms_subtitle"), site(kTermsOfServicePath),
                                     registry, controls));
  // Account deletion has two ways in: this row opens the web page for it, and the button in the
  // last section starts it inside the app.
  controls->addChild(settingsLinkRow(i18n::tr(u"privacy_delete_web_title"),
                                     i18n::tr(u"privacy_delete_web_subtitle"),
                                     site(kAccountDeletionWebPath), registry, controls));
  column->addWidget(controls);

  auto* deletion = new SettingsSectionCard(i18n::tr(u"account_delete_title"), this);
  deletion->setObjectName(QStringLiteral("privacyDeletion"));
  auto* hint = new core::ThemedLabel(
      i18n::tr(u"privacy_delete_in_app_hint"),
      [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
      deletion);
  hint->setWordWrap(true);
  hint->setContentsMargins(16, 0, 16, 6);
  deletion->addChild(hint);
  auto* buttonBox = new QWidget(deletion);
  auto* buttonRow = new QHBoxLayout(buttonBox);
  buttonRow->setContentsMargins(16, 2, 16, 6);
  delete_ = new QPushButton(i18n::tr(u"account_delete_action"), buttonBox);
  delete_->setObjectName(QStringLiteral("privacyDeleteAccount"));
  delete_->setCursor(Qt::PointingHandCursor);
  delete_->setMinimumHeight(44);
  delete_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The style sheet holds literal colours, so a theme change does not reach it until it is built
  // again. The text placeholders are filled from the lowest number up: the two-argument call takes
  // %1 and %2, then the radius takes %3 and the hover colour %4. `darker(112)` divides the
  // colour's brightness by 1.12, so its value of 179 becomes about 160 under the pointer.
  const auto restyle = [this] {
    const theme::Theme& t = core::themeOf(this);
    delete_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                          " border-radius: %3px; font-weight: 600; }"
                                          "QPushButton:hover { background: %4; }")
                               .arg(kDanger.name(), theme::status::kOnStatus.name())
                               .arg(t.radii.button)
                               .arg(kDanger.darker(112).name()));
  };
  // Needs `delete_` to be set already. The direct call gives the first look, as the signal below
  // fires only on later changes.
  restyle();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, restyle);
  buttonRow->addWidget(delete_);
  deletion->addChild(buttonBox);
  column->addWidget(deletion);
  column->addStretch(1);

  // The slot starts the deletion flow and returns without waiting for its outcome; asking the user
  // is left to that flow, with this page as its context. The registry is captured as a plain
  // pointer and may be null, the constructor's default.
  connect(delete_, &QPushButton::clicked, this, [this, registry] {
    core::Task<void> deleting = auth::AccountDeletion::confirmAndDelete(this, registry);
  });
}

} // namespace yorb::settings
