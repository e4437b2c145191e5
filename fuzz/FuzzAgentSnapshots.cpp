// The agent's queue and toolbar snapshots as the socket delivers them. A snapshot reads the same
// twice or is refused with a reason; queue events keep their ids, states and unique actions, sort
// into their order and renumber from 1.
#include "FuzzSupport.h"

#include "core/json/JsonReaders.h"
#include "records/agentrun/AgentQueueEvent.h"
#include "records/agentrun/AgentToolbarSnapshot.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace yorb::fuzz {

namespace {

using Json = nlohmann::json;
using namespace yorb::agentrun;

// NaN is not equal to itself, so a snapshot with a NaN percent could differ from its own second
// reading. Such snapshots are left out of the equality check only.
bool hasNaN(const AgentToolbarSnapshot& s) {
  for (const AgentToolbarItem& item : s.items)
    if (std::isnan(item.percent)) return true;
  return false;
}

void checkToolbar(const Json& map) {
  try {
    const AgentToolbarSnapshot snapshot = AgentToolbarSnapshot::fromJson(map);
    if (!hasNaN(snapshot))
      YORB_FUZZ_CHECK(AgentToolbarSnapshot::fromJson(map) == snapshot,
                      "a toolbar snapshot reads the same twice");
    // Only a non-null result is asked for, so two items that share an id pass whichever of them is
    // found.
    for (const AgentToolbarItem& item : snapshot.items)
      YORB_FUZZ_CHECK(snapshot.item(item.itemId) != nullptr, "an item is found by its id");
  } catch (const std::exception& e) {
    YORB_FUZZ_CHECK(*e.what() != '\0', "a refused toolbar snapshot says why");
  }
}

void checkActions(const QStringList& actions) {
  for (qsizetype i = 0; i < actions.size(); ++i) {
    YORB_FUZZ_CHECK(!actions[i].trimmed().isEmpty(), "a queue action is not blank");
    // indexOf gives the first place of a text, so a repeat shows up as a smaller index: in [a, b,
    // a] the last entry has i = 2 but is found at 0.
    YORB_FUZZ_CHECK(actions.indexOf(actions[i]) == i, "queue actions are unique");
  }
}

// Events without a place rank as 1048576 and so come after the ordinary places: 3 ranks as 3,
// while 0 and -1 both rank as 1048576.
qint64 rank(const AgentQueueEvent& e) {
  return e.queuePosition <= 0 ? 1048576 : e.queuePosition;
}

void checkQueue(const Json& value) {
  QList<AgentQueueEvent> events;
  // Events that are read are collected for the checks on the whole queue; one that gives no value
  // or throws is left out. The action parser is tried first and on its own, so it is exercised
  // even when the event is refused.
  const auto read = [&events](const Json& map) {
    checkActions(parseQueueEventActions(json::field(map, "actions")));
    try {
      const std::optional<AgentQueueEvent> event = AgentQueueEvent::fromJson(map);
      if (!event) return;
      YORB_FUZZ_CHECK(!event->eventId.isEmpty() && !event->sessionId.isEmpty() &&
                          !event->state.isEmpty(),
                      "a queue event has an id, a session and a state");
      checkActions(event->actions);
      events << *event;
    } catch (const std::exception& e) {
      YORB_FUZZ_CHECK(*e.what() != '\0', "a refused queue event says why");
    }
  };
  if (value.is_array())
    for (const Json& e : value)
      read(e);
  else
    read(value);
  // The sort works in place, so it gets a copy; the renumbering below starts from the order in
  // which the events were read.
  QList<AgentQueueEvent> sorted = events;
  sortAgentQueueEvents(sorted);
  YORB_FUZZ_CHECK(sorted.size() == events.size(), "sorting keeps every event");
  // Comparing neighbours is enough to prove the whole order, and equal ranks are allowed.
  for (qsizetype i = 1; i < sorted.size(); ++i)
    YORB_FUZZ_CHECK(rank(sorted[i - 1]) <= rank(sorted[i]), "events sort by position");
  const QList<AgentQueueEvent> renumbered = renumberQueuePositions(events);
  YORB_FUZZ_CHECK(renumbered.size() == events.size(), "renumbering keeps every event");
  // Events with a place count from 1 in order; one without a place (running) gets none.
  qint64 next = 1;
  for (const AgentQueueEvent& e : renumbered) {
    if (e.queuePosition < 1) continue;
    YORB_FUZZ_CHECK(e.queuePosition == next++, "positions count from 1");
  }
  // The places are counted in the input, so an event that loses its place is noticed: positions 5,
  // 0 and 2 hold two places, the result must number 1 and 2, and next ends at 3.
  qsizetype placed = 0;
  for (const AgentQueueEvent& e : events)
    placed += e.queuePosition >= 1 ? 1 : 0;
  YORB_FUZZ_CHECK(next - 1 == placed, "every event with a place keeps one");
}

} // namespace

void agentSnapshots(const std::uint8_t* data, std::size_t size) {
  const std::string utf8 = inputText(data, size).toStdString();
  // Input nested too deeply leaves before it is parsed, so the readers below see a bounded depth.
  if (!json::jsonNestingWithin(utf8)) return;
  const Json value = Json::parse(utf8, nullptr, false);
  if (value.is_discarded()) return;
  // The same value is tried as a toolbar and as a queue whatever its shape, so each reader also
  // meets input meant for the other. An object's members are then tried separately.
  checkToolbar(value);
  checkQueue(value);
  if (value.is_object()) {
    checkQueue(json::field(value, "events"));
    checkToolbar(json::field(value, "toolbar"));
    (void)parseLibrarySkillScopeState(json::field(value, "scope"));
    (void)parseSkillSyncState(json::field(value, "sync_state"));
  }
}

} // namespace yorb::fuzz
