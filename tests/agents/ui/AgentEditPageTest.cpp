// The agent edit page as a user meets it: an agent-API agent opened for editing (first step
// done, credentials with the masked key whose copy is off, copy-all off until a rotation returns
// the full key, then the filled copy template), the provider selector with and without the voice
// feature swapping the section below, the local model's endpoint check, a voice agent's stored key
// hint and custom voice, the category sheet, create mode's locked step and missing danger zone,
// and the screens of each provider type and of the credentials block.
#include "AgentEditFixture.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "agents/ui/AgentEditPage.h"
#include "agents/ui/AgentSetupWidgets.h"
#include "core/flags/FeatureFlagService.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using Json = nlohmann::json;

namespace {

// The widget of that object name on the overlay (a sheet or a dialog), or none.
template <class T = QWidget> T* onOverlay(const QString& name) {
  // Gives null when no overlay host exists or no visible entry contains the name, so callers can
  // retry it while a sheet is still opening. Only descendants of an entry are searched, not the
  // entry itself.
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

// alice owns k1, an agent-API agent whose key only has its hint stored.
QByteArray pageSeed() {
  // The agent has api_key_hint but no key, so the page starts with a masked key and a full one can
  // only come from a rotation.
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({Json{{"id", "k1"},
                                            {"agent_name", "Relay"},
                                            {"provider_type", 3},
                                            {"api_endpoint", "wss://agents.yorb.test/v1/agent-api"},
                                            {"api_key_hint", "...0000"}}});
  return QByteArray::fromStdString(doc.dump());
}

// Builds one install guide. Only the "link" mode gets a link label and URL; in other modes those
// fields keep their defaults. With type "web" the label becomes "Client web". The {{...}}
// placeholders are left in place for the code under test to fill.
agents::AgentInstallTypeOption guide(const char* type, const char* mode, const char* content,
                                     const char* copy) {
  agents::AgentInstallTypeOption o;
  o.type = QString::fromLatin1(type);
  o.label = QStringLiteral("Client ") + o.type;
  o.intro = QStringLiteral("Connect a session of this client");
  o.contentMode = QString::fromLatin1(mode);
  o.contentTemplate = QString::fromLatin1(content);
  o.copyTemplate = QString::fromLatin1(copy);
  if (o.contentMode == QLatin1String("link")) {
    o.linkLabel = QStringLiteral("Open the guide");
    o.linkUrl = QStringLiteral("https://docs.yorb.test/g?agent={{agent_id}}");
  }
  return o;
}

} // namespace

// Most tests set the controller's fields directly and then show the page, with no service behind
// it; only the rotation test signs in to the local one. The usual order is makeController() (done
// by init), the fields, then showPage(), after which presses go through shown() and results are
// read from the controller or copied_.
class AgentEditPageTest : public QObject {
  Q_OBJECT
private:
  // Stays null except in the rotation test.
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<core::FeatureFlagService> flags_;
  // Owns the controller that c() refers to. Replacing the fixture ends the references taken from
  // it, including the one a shown page holds.
  std::unique_ptr<test::AgentEditFixture> f_;
  std::unique_ptr<QWidget> window_;
  agents::AgentEditPage* page_ = nullptr;
  // Every text the page copies, in order, in place of the system clipboard.
  QStringList copied_;

  // Shows the controller as it stands, so the fields have to be set before. It returns void
  // because QVERIFY leaves the function without a value.
  void showPage(QSize size = QSize(1280, 800)) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new agents::AgentEditPage(f_->c(), {}, nullptr, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Builds the content now, so that the tests can look widgets up without waiting first.
    page_->rebuildNow();
  }
  // First widget of that name not hidden within the page, or null. Pending events run first, so a
  // rebuild queued by the step before is taken in.
  template <class T = QWidget> T* onPage(const QString& name) const {
    QCoreApplication::processEvents();
    for (T* w : page_->findChildren<T*>(name))
      if (w->isVisibleTo(page_)) return w;
    return nullptr;
  }
  // The page's control scrolled into view, as a user scrolls to it before pressing it.
  QWidget* shown(const QString& name) const {
    QWidget* w = onPage(name);
    if (!w) return nullptr;
    if (auto* scroll = page_->findChild<QScrollArea*>()) {
      // A fresh layout has to give the widget its position before the scroll can aim at it; the
      // second pass lets the scroll take effect before a click is placed.
      QCoreApplication::processEvents();
      scroll->ensureWidgetVisible(w, 0, 40);
      QCoreApplication::processEvents();
    }
    return w;
  }
  // Replaces the fixture and wires the new controller to the shared flags and to copied_. Any page
  // built on the old controller has to be gone by then.
  void makeController(bool keyTexts = true) {
    f_ = std::make_unique<test::AgentEditFixture>(agents_.get(), keyTexts);
    // A plain pointer, so flags_ has to outlive the fixture; cleanup() resets them in that order.
    f_->c().featureFlags = flags_.get();
    f_->c().copyTextToClipboard = [this](QString text) { copied_ << text; };
  }
  // An agent-API agent as the fetch leaves it: saved, its key only as a hint.
  void asSavedApiAgent() {
    // No request is made. The stored id marks the agent as saved, and apiKey stays empty, so a
    // test that needs copy-all enabled sets a key itself. The two guides cover both cases:
    // "claude" has a copy template, "web" has a link and an empty one.
    auto& c = f_->c();
    c.isEditing = true;
    c.persistedAgentId = QStringLiteral("k1");
    c.providerType = agents::kAgentApiAgent;
    c.agentId = QStringLiteral("k1");
    c.apiEndpoint = QStringLiteral("wss://agents.yorb.test/v1/agent-api");
    c.apiKeyHint = QStringLiteral("...0000");
    c.profile.nameController.setText(QStringLiteral("Relay"));
    c.installTypes = QList<agents::AgentInstallTypeOption>{
        guide("claude", "text", "Install the plugin for {{agent_name}} ({{agent_id}})",
              "Connect {{agent_id}} to {{api_endpoint}} with {{api_key}} as {{agent_name}}"),
        guide("web", "link", "", "")};
    // Has to name one of the types listed just above.
    c.selectedInstallType = QStringLiteral("claude");
  }

private Q_SLOTS:
  void initTestCase() { test::applyScreenLook({}); }
  void init() {
    copied_.clear();
    agents_ = std::make_unique<agents::AgentService>();
    flags_ = std::make_unique<core::FeatureFlagService>();
    // Comes last, because the controller takes pointers to both services made above.
    makeController();
  }
  void cleanup() {
    // The page refers to the fixture's controller, which points to flags_ and agents_, and agents_
    // may be bound to env_, so each goes before what it uses.
    window_.reset();
    page_ = nullptr;
    f_.reset();
    flags_.reset();
    agents_.reset();
    env_.reset();
    test::applyScreenLook({});
  }

  // Open for editing, rotate, copy all: as the user does it against the local service.
  void agentApiAgentRotatesAndCopiesAll() {
    env_ = std::make_unique<test::SignedInService>(pageSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_->bindAuth(env_->binder());
    // The controller from init() was made before the agent service was bound, so a new one is made
    // for the signed-in account.
    makeController();
    f_->c().onInit(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("k1")}});
    // All three values have to be there before the page is shown, as the checks that follow do not
    // wait.
    QTRY_VERIFY(!f_->c().installTypes.value().isEmpty() && !f_->c().agentId.value().isEmpty() &&
                !f_->c().apiKeyHint.value().isEmpty());
    showPage();
    auto* first = onPage<agents::AgentStepCard>(QStringLiteral("agent-api-step-1"));
    QVERIFY(first);
    QCOMPARE(first->state(), agents::AgentStepCard::State::done);
    QVERIFY(onPage(QStringLiteral("agent-api-step-2-ready")));
    auto* key = onPage<agents::CopyableValueRow>(QStringLiteral("agent_api_key_row"));
    QVERIFY(key);
    // The masked key is eight bullet characters followed by the stored hint: eight bullets, then
    // "...0000".
    QCOMPARE(key->shownText(), QString(8, QChar(0x2022)) + QStringLiteral("...0000"));
    // Only the hint is known at this point, so there is no key to copy.
    QVERIFY(!key->copyButton()->isEnabled());
    auto* copyAll = onPage<QPushButton>(QStringLiteral("agent_api_copy_all_button"));
    QVERIFY(copyAll && !copyAll->isEnabled());
    QVERIFY(onPage(QStringLiteral("agent_danger_zone")));

    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent_api_rotate_button"))));
    QTRY_VERIFY(!f_->c().apiKey.value().isEmpty());
    // The service makes the key up during the rotation, so the test takes it from the controller
    // and compares the page and the copied text with it.
    const QString fullKey = f_->c().apiKey.value();
    // The button is looked up in both halves, since a rebuild may have replaced the earlier one;
    // the first half also keeps a missing button from being dereferenced.
    QTRY_VERIFY(onPage<QPushButton>(QStringLiteral("agent_api_copy_all_button")) &&
                onPage<QPushButton>(QStringLiteral("agent_api_copy_all_button"))->isEnabled());
    // The row is fetched again for the same reason: the old pointer may belong to the content
    // before the rotation.
    key = onPage<agents::CopyableValueRow>(QStringLiteral("agent_api_key_row"));
    QCOMPARE(key->shownText(), fullKey);
    QVERIFY(key->copyButton()->isEnabled());
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent_api_copy_all_button"))));
    QCOMPARE(copied_.size(), 1);
    // The stand-in's first guide copies the endpoint and the key.
    QVERIFY(copied_.first().contains(fullKey));
    QVERIFY(copied_.first().contains(QStringLiteral("wss://agents.yorb.test/v1/agent-api")));
  }

  // An empty name becomes its label in the copied template; a link guide copies the block.
  void copyAllFillsTheChosenGuide() {
    asSavedApiAgent();
    auto& c = f_->c();
    // A full key set by hand is enough to enable copy-all, without a rotation.
    c.apiKey = QStringLiteral("yak_9");
    c.profile.nameController.setText(QString());
    showPage();
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent_api_copy_all_button"))));
    // The empty name is replaced by its label in angle brackets, here the key ai_agent_name as no
    // translations are loaded. value(0) gives an empty string if nothing was copied, so that case
    // fails as a plain mismatch.
    QCOMPARE(copied_.value(0), QStringLiteral("Connect k1 to wss://agents.yorb.test/v1/agent-api "
                                              "with yak_9 as <ai_agent_name>"));
    // The install-type sheet picks the link guide.
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent_api_install_type_field-claude"))));
    QWidget* row = nullptr;
    // The sheet opens after the click, so this retries until the row exists and the pointer can
    // reach it.
    QTRY_VERIFY((row = onOverlay(QStringLiteral("agent_api_install_type_option-web"))) &&
                test::pointerReaches(row));
    QVERIFY(test::clickAsUser(row));
    QTRY_COMPARE(c.selectedInstallType.value(), QStringLiteral("web"));
    QTRY_VERIFY(onPage(QStringLiteral("agent_api_install_guide_link_button")));
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent_api_copy_all_button"))));
    // The "web" guide has no copy template, so the copy falls back to a block of id, endpoint and
    // key: each label with a colon, its value on the next line, and an empty line between the
    // entries. The name is not part of it.
    QCOMPARE(copied_.value(1), QStringLiteral("ai_agent_api_agent_id:\nk1\n\n"
                                              "ai_agent_api_endpoint:\n"
                                              "wss://agents.yorb.test/v1/agent-api\n\n"
                                              "ai_agent_api_key:\nyak_9"));
  }

  void selectorFollowsTheVoiceFeature_data() {
    QTest::addColumn<bool>("voice");
    QTest::newRow("voice off") << false;
    QTest::newRow("voice on") << true;
  }
  void selectorFollowsTheVoiceFeature() {
    QFETCH(bool, voice);
    // Set before the page is built. The voice segment is the only difference: three segments
    // without the feature, four with it.
    if (voice) flags_->bindableFeatures().setValue({QStringLiteral("agent_voice_llm")});
    showPage();
    QCOMPARE(page_->providerSegments()->buttons().size(), voice ? 4 : 3);
    // Nothing has been saved yet, so the credentials step is locked and there is no agent to
    // delete.
    QVERIFY(onPage(QStringLiteral("agent-api-step-2-locked")));
    QVERIFY(!onPage(QStringLiteral("agent_danger_zone")));
    // The number at the end of the segment's name is the provider type. The controller changes
    // within the click itself, while the section follows with a later rebuild, so only the section
    // is waited for.
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent_provider_segment_2"))));
    QCOMPARE(f_->c().providerType.value(), agents::kLocalModelAgent);
    QTRY_VERIFY(onPage(QStringLiteral("agent_local_section")));
    QVERIFY(!onPage(QStringLiteral("agent-api-step-1")));
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent_provider_segment_1"))));
    QTRY_VERIFY(onPage(QStringLiteral("agent_remote_section")));
    // A voice agent opened without the feature still shows its own section.
    f_->c().providerType = agents::kVoiceAgent;
    QTRY_VERIFY(onPage(QStringLiteral("agent_voice_section")));
  }

  // The local endpoint's check shows under it; the context row asks to save first.
  void localEndpointIsChecked() {
    f_->c().chooseProviderType(agents::kLocalModelAgent);
    showPage();
    auto* endpoint = onPage<QLineEdit>(QStringLiteral("agent_local_endpoint_field"));
    QVERIFY(endpoint);
    // The field opens already filled, so it has to be emptied below before the check for a missing
    // endpoint can be seen.
    QCOMPARE(endpoint->text(), QStringLiteral("http://127.0.0.1:11434"));
    QVERIFY(test::clickAsUser(shown(endpoint->objectName())));
    endpoint->selectAll();
    QTest::keyClick(endpoint, Qt::Key_Delete);
    QVERIFY(test::clickAsUser(shown(QStringLiteral("agent_name_field"))));
    // Typed into whatever took the focus from the click. The name is filled in so that a blank
    // name is not what stops the save.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lab"));
    QVERIFY(test::finish(f_->c().save()));
    QTRY_VERIFY(onPage<QLabel>(QStringLiteral("local_endpoint_error")));
    QCOMPARE(onPage<QLabel>(QStringLiteral("local_endpoint_error"))->text(),
             QStringLiteral("ai_agent_endpoint_required"));
  }

  // A stored voice key shows its hint; an unknown voice id is a custom voice; choosing a listed
  // voice replaces it.
  void voiceSectionShowsKeyHintAndCustomVoice() {
    // The second feature is switched on in this test alone, which also looks for the test call
    // button.
    flags_->bindableFeatures().setValue(
        {QStringLiteral("agent_voice_llm"), QStringLiteral("voice_call")});
    auto& c = f_->c();
    c.providerType = agents::kVoiceAgent;
    agents::VoiceModel model;
    model.id = QStringLiteral("m1");
    model.label = QStringLiteral("Dev voice");
    model.voices = {{QStringLiteral("aria"), QStringLiteral("Aria")},
                    {QStringLiteral("bo"), QStringLiteral("Bo")}};
    c.voiceModels = QList<agents::VoiceModel>{model};
    c.selectedVoiceModelId = QStringLiteral("m1");
    c.voiceOptions = model.voices;
    // Matches neither "aria" nor "bo", which is what makes it a custom voice.
    c.voiceIdController.setText(QStringLiteral("my-voice"));
    c.voiceApiKeyHint = QStringLiteral("...9999");
    showPage();
    auto* key = onPage<QLineEdit>(QStringLiteral("voice_api_key_field"));
    QVERIFY(key);
    QCOMPARE(key->echoMode(), QLineEdit::Password);
    // With no translations loaded the placeholder may be just the text's key, so either that or
    // the hint itself is accepted.
    QVERIFY(key->placeholderText().startsWith(QStringLiteral("ai_voice_api_key_set_hint")) ||
            key->placeholderText().contains(QStringLiteral("...9999")));
    auto* voices = onPage<QComboBox>(QStringLiteral("voice_preset_m1"));
    QVERIFY(voices);
    // The list has an entry of its own for custom voices, marked by this data value, and the
    // unknown id selects it.
    QCOMPARE(voices->currentData().toString(), QStringLiteral("__custom__"));
    QCOMPARE(onPage<QLineEdit>(QStringLiteral("voice_custom_voice_field"))->text(),
             QStringLiteral("my-voice"));
    // Setting the index in code does not send activated(), which QComboBox keeps for choices made
    // by the user, so the signal is sent by hand. Index 1 is "bo", the second listed voice.
    voices->setCurrentIndex(1);
    Q_EMIT voices->activated(1);
    QCOMPARE(c.voiceIdController.text(), QStringLiteral("bo"));
    QTRY_VERIFY(!onPage(QStringLiteral("voice_custom_voice_field")));
    // No test call for an unsaved agent; one once it is saved.
    QVERIFY(!onPage(QStringLiteral("voice_test_call_button")));
    // Filling both ids makes the agent count as saved without a request to any service.
    c.persistedAgentId = QStringLiteral("v1");
    c.agentId = QStringLiteral("v1");
    QTRY_VERIFY(onPage(QStringLiteral("voice_test_call_button")));
  }

  void categorySheetSetsTheCategory() {
    // An id that matches no category: the field keeps it in its object name but shows the label of
    // the root category.
    f_->c().categoryId = QStringLiteral("missing");
    showPage();
    auto* field = onPage<agents::PickerField>(QStringLiteral("agent-category-field-missing"));
    QVERIFY(field);
    QCOMPARE(field->value(), QStringLiteral("ai_agent_category_root"));
    QVERIFY(test::clickAsUser(shown(field->objectName())));
    QWidget* root = nullptr;
    QTRY_VERIFY((root = onOverlay(QStringLiteral("agent_category_option-0"))) &&
                test::pointerReaches(root));
    QVERIFY(test::clickAsUser(root));
    QTRY_COMPARE(f_->c().categoryId.value(), QStringLiteral("0"));
    // The object name ends in the category id, so finding it under "0" shows that the page was
    // rebuilt with the new choice.
    QTRY_VERIFY(onPage(QStringLiteral("agent-category-field-0")));
  }

  void screens() {
    // Ten pictures for each look: at both widths the four provider types and, for the agent-API
    // one, the credentials block as well.
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        struct Shot {
          const char* name;
          qint64 type;
        };
        for (const Shot shot : {Shot{"agent-edit-remote", agents::kRemoteModelAgent},
                                Shot{"agent-edit-local", agents::kLocalModelAgent},
                                Shot{"agent-edit-api", agents::kAgentApiAgent},
                                Shot{"agent-edit-voice", agents::kVoiceAgent}}) {
          // A new controller for each picture, so that nothing set for one provider type shows in
          // the next.
          makeController(false);
          flags_->bindableFeatures().setValue({QStringLiteral("agent_voice_llm")});
          asSavedApiAgent();
          // Has to follow asSavedApiAgent(), which sets the agent-API type itself.
          f_->c().providerType = shot.type;
          if (shot.type == agents::kVoiceAgent) {
            agents::VoiceModel model;
            model.id = QStringLiteral("m1");
            model.label = QStringLiteral("Dev voice");
            model.voices = {{QStringLiteral("aria"), QStringLiteral("Aria")}};
            f_->c().voiceModels = QList<agents::VoiceModel>{model};
            f_->c().selectedVoiceModelId = QStringLiteral("m1");
            f_->c().voiceOptions = model.voices;
            f_->c().voiceModelController.setText(QStringLiteral("dv-1"));
          }
          showPage(size);
          QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("agents"),
                                    test::screenName(QString::fromLatin1(shot.name), look), size,
                                    look.dark)
                       .isEmpty());
          // The credentials block on its own, scrolled into view, after a rotation.
          if (shot.type == agents::kAgentApiAgent) {
            // No service is bound here to rotate the key, so a full one is set by hand; the
            // rebuild then shows it before the block is scrolled into view.
            f_->c().apiKey = QStringLiteral("yak_1766900000001");
            page_->rebuildNow();
            QVERIFY(shown(QStringLiteral("agent_api_copy_all_button")));
            QVERIFY(
                !test::grabScreen(window_.get(), QStringLiteral("agents"),
                                  test::screenName(QStringLiteral("agent-edit-credentials"), look),
                                  size, look.dark)
                     .isEmpty());
          }
          // The page has to go before the next pass replaces the controller it refers to.
          window_.reset();
        }
      }
    }
  }
};

YORB_TEST(AgentEditPageTest)
#include "AgentEditPageTest.moc"
