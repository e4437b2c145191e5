#pragma once

// An agent edit controller with what its route binding would give it, recorded: the toasts, the
// route's result, a timer source the test moves by hand and a fixed list of friends.

#include "FakeTimerSource.h"

#include "agents/AgentEditController.h"
#include "core/i18n/Translations.h"

#include <QList>
#include <QVariant>

#include <memory>

namespace yorb::test {

struct AgentEditFixture {
  // With `keyTexts` every text reads as its key.
  explicit AgentEditFixture(agents::AgentService* agents, bool keyTexts = true) {
    if (keyTexts) i18n::setTranslationTable({});
    controller = std::make_unique<agents::AgentEditController>(agents);
    controller->timers = &timers;
    controller->showToast = [this](QString text, bool isError) { toasts.append({text, isError}); };
    controller->closeWithResult = [this](QVariant result) { results.append(result); };
    controller->activeUserId = [] { return std::optional<QString>(); };
    controller->friends.friends = [this] { return friends; };
  }

  QList<QVariant> results;
  QList<QVariantList> toasts;
  QList<contacts::Friend> friends;
  FakeTimerSource timers;
  std::unique_ptr<agents::AgentEditController> controller;

  agents::AgentEditController& c() { return *controller; }
  bool closedWith(agents::AgentEditorResult result) const {
    return results.size() == 1 && results.first().value<agents::AgentEditorResult>() == result;
  }
  QStringList toastTexts() const {
    QStringList out;
    for (const QVariantList& t : toasts)
      out << t.value(0).toString();
    return out;
  }
};

inline contacts::Friend friendNamed(const QString& id, const QString& nickname) {
  contacts::Friend f;
  f.userId = id;
  f.nickname = nickname;
  return f;
}

} // namespace yorb::test
