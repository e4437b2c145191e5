#include "startup/home/ui/HomeTabPages.h"

#include "conversations/ui/ConversationsTabBuild.h"
#include "core/i18n/Translations.h"
#include "startup/ui/PlaceholderPage.h"

namespace yorb::startup {

namespace {

QWidget* placeholderTab(core::HomeTab tab, const char* name) {
  return new PlaceholderPage(QString::fromLatin1(name), i18n::tr(core::homeTabLabelKey(tab)),
                             QString(), false);
}

} // namespace

QWidget* buildConversationsTab(HomeController& home, core::ServiceRegistry& registry) {
  if (QWidget* page = conversations::buildConversationsTabPage(registry, &home)) return page;
  return placeholderTab(core::HomeTab::conversations, "conversations tab");
}

QWidget* buildAgentsTab(HomeController&) {
  return placeholderTab(core::HomeTab::agents, "agents tab");
}

QWidget* buildEggsPondTab(HomeController&) {
  return placeholderTab(core::HomeTab::eggsPond, "eggs pond tab");
}

QWidget* buildContactsTab(HomeController&) {
  return placeholderTab(core::HomeTab::contacts, "contacts page");
}

QWidget* buildMeTab(HomeController&) {
  return placeholderTab(core::HomeTab::settings, "me page");
}

QWidget* buildSystemTab(HomeController&) {
  return placeholderTab(core::HomeTab::system, "system page");
}

QWidget* buildHomeTabPage(core::HomeTab tab, HomeController& home,
                          core::ServiceRegistry& registry) {
  switch (tab) {
  case core::HomeTab::conversations:
    return buildConversationsTab(home, registry);
  case core::HomeTab::agents:
    return buildAgentsTab(home);
  case core::HomeTab::eggsPond:
    return buildEggsPondTab(home);
  case core::HomeTab::contacts:
    return buildContactsTab(home);
  case core::HomeTab::settings:
    return buildMeTab(home);
  case core::HomeTab::system:
    return buildSystemTab(home);
  }
  return buildConversationsTab(home, registry);
}

QWidget* buildConnectorStatusStrip() {
  return nullptr;
}

} // namespace yorb::startup
