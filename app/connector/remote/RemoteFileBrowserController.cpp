/*
 * Drives the remote file browser: a trail of crumbs, the listing of the last crumb, the sort order
 * and the selection. The navigation methods adjust crumbs and selection first and then go through
 * openFolder, which asks the host and announces changes with changed(). Each opening raises
 * `generation_`, and a reply whose generation is no longer current is dropped, so the latest
 * opening decides what is shown. The last folder with a real path is saved under `lastPathKey_`
 * and is where loadDirectory starts next time. Picks leave through the result callback as
 * RemoteFilePickResult.
 */
#include "connector/remote/RemoteFileBrowserController.h"

#include "connector/remote/RemotePath.h"
#include "core/async/TaskCombinators.h"
#include "core/async/TimerSource.h"
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"
#include "im/connection/ImPendingRequests.h"

#include <algorithm>
#include <vector>

namespace yorb::connector {

namespace {

// Gives a void task a value, so that withTimeout can tell completion (true) from its fallback
// (false).
core::Task<bool> finishes(core::Task<void> task) {
  co_await task;
  co_return true;
}

std::shared_ptr<core::Preferences> profilePreferences() {
  return core::Preferences::open(core::Preferences::Scope::profile).store;
}

bool acceptsFolders(RemoteFilePickTarget target) {
  return target == RemoteFilePickTarget::directories || target == RemoteFilePickTarget::both;
}

bool acceptsFiles(RemoteFilePickTarget target) {
  return target == RemoteFilePickTarget::files || target == RemoteFilePickTarget::both;
}

} // namespace

// Folders come first in both modes. By time, newer entries lead, entries without a time follow
// those with one, and equal or missing times fall back to the name. For files b (time 5), a (time
// 5), c (none) and d (time 9) the order is d, a, b, c.
void sortRemoteEntries(QList<RemoteFileEntry>& entries, RemoteFileSortMode mode) {
  struct Keyed {
    QString lowerName;
    const RemoteFileEntry* entry;
  };
  std::vector<Keyed> keyed;
  // Lower-casing once per entry avoids repeating it in each comparison. The keys point into
  // `entries`, so the list must stay unchanged until the sorted copy is complete.
  keyed.reserve(size_t(entries.size()));
  for (const RemoteFileEntry& entry : entries)
    keyed.push_back({entry.name.toLower(), &entry});
  std::stable_sort(keyed.begin(), keyed.end(), [mode](const Keyed& a, const Keyed& b) {
    if (a.entry->isDirectory != b.entry->isDirectory) return a.entry->isDirectory;
    if (mode == RemoteFileSortMode::timeDesc) {
      const auto& ta = a.entry->modifiedAt;
      const auto& tb = b.entry->modifiedAt;
      if (ta && tb && *ta != *tb) return *ta > *tb;
      if (ta.has_value() != tb.has_value()) return ta.has_value();
    }
    return a.lowerName < b.lowerName;
  });
  QList<RemoteFileEntry> sorted;
  sorted.reserve(entries.size());
  for (const Keyed& k : keyed)
    sorted.append(*k.entry);
  entries = std::move(sorted);
}

// Null preferences or timers in the setup select the profile's store and the system timers. The
// store may still be null, which is why it is tested before use.
RemoteFileBrowserController::RemoteFileBrowserController(Setup setup, QObject* parent)
    : QObject(parent), listDirectory_(std::move(setup.listDirectory)),
      createFolder_(std::move(setup.createFolder)), selectionMode_(setup.selectionMode),
      pickTarget_(setup.pickTarget), lastPathKey_(std::move(setup.lastPathKey)),
      preferences_(setup.preferences ? std::move(setup.preferences) : profilePreferences()),
      timers_(setup.timers ? setup.timers : &core::TimerSource::system()),
      onResult_(std::move(setup.onResult)) {}

RemoteFileBrowserController::~RemoteFileBrowserController() = default;

// False for an empty trail, for the host's default folder, whose crumb has no id, and for an id
// without a parent.
bool RemoteFileBrowserController::canGoUp() const {
  return !crumbs_.isEmpty() && crumbs_.last().id && remoteParentPath(crumbs_.last().id);
}

// Nullopt covers both an empty trail and a last crumb without an id; the listing and creation
// callbacks take it as the host's default folder.
std::optional<QString> RemoteFileBrowserController::topCrumbId() const {
  if (crumbs_.isEmpty()) return std::nullopt;
  return crumbs_.last().id;
}

// Starts at the saved folder if there is one, otherwise at the host's default folder. Only the
// saved folder gets the shorter limit of kSavedFolderLimitMs, as it may no longer be reachable;
// the default folder relies on the request's own limit.
core::Task<void> RemoteFileBrowserController::loadDirectory() {
  co_await core::bindTo(this);
  resetCrumbsAndSelection();
  const QString saved = preferences_ && !lastPathKey_.isEmpty()
                            ? preferences_->getString(lastPathKey_).value_or(QString())
                            : QString();
  if (saved.isEmpty()) {
    core::Task<void> opening = openFolder(std::nullopt, QStringLiteral("root"));
    co_await opening;
    co_return;
  }
  core::Task<void> opening =
      openFolder(saved, remotePathBaseName(saved).value_or(QStringLiteral("root")));
  // The opening has raised the generation before its first wait.
  const qint64 generation = generation_;
  core::Task<bool> limited =
      core::withTimeout(finishes(opening), kSavedFolderLimitMs, false, timers_);
  const bool inTime = co_await limited;
  // A later opening has taken the browser over: its listing stands.
  if (inTime || generation != generation_) co_return;
  loading_ = false;
  error_ = QStringLiteral("Loading directory timed out");
  Q_EMIT changed();
}

// The one place that loads a listing. `replace` reuses the last crumb instead of adding one, for a
// reload or a step back; an empty trail gets a crumb in either case. `adoptPath` lets the crumb
// take over the path the host reports in place of the id that was asked for.
core::Task<void> RemoteFileBrowserController::openFolder(std::optional<QString> id, QString name,
                                                         bool replace, bool adoptPath) {
  co_await core::bindTo(this);
  // Raised before the wait, so an older request still running finds its number outdated when it
  // returns.
  const qint64 generation = ++generation_;
  loading_ = true;
  error_.reset();
  entries_.clear();
  // The crumb is added before the reply, so after a failure retry can open the same folder again
  // and goBack can leave it.
  if (!replace || crumbs_.isEmpty()) crumbs_.append(RemoteFileCrumb{id, name});
  Q_EMIT changed();

  core::Task<core::Outcome<RemoteFileListing>> listing =
      listDirectory_(id, RemoteFileListOptions{showHidden_});
  const core::Outcome<RemoteFileListing> reply = co_await listing;
  // A newer opening owns the state now; touching `loading_` or `entries_` here would disturb its
  // display.
  if (generation != generation_) co_return;
  if (!reply.ok()) {
    loading_ = false;
    error_ = im::requestFailureDisplayText(reply.error().message);
    Q_EMIT changed();
    co_return;
  }
  const RemoteFileListing& got = reply.value();
  entries_ = got.entries;
  sortRemoteEntries(entries_, sortMode_);
  // An empty or missing machine name keeps the one learned from an earlier listing.
  if (got.machineName && !got.machineName->isEmpty()) machineName_ = got.machineName;
  if (got.currentPath && !got.currentPath->isEmpty()) {
    currentPath_ = got.currentPath;
    if (!crumbs_.isEmpty()) {
      QString crumbName =
          remotePathBaseName(got.currentPath).value_or(remotePathBaseName(id).value_or(name));
      // With `adoptPath`, asking for "::home" and getting "/srv/data" stores "/srv/data" as the
      // crumb's id; without it the id stays as requested. The name comes from the reported path,
      // then from the id, then from the name passed in.
      crumbs_.last() = RemoteFileCrumb{adoptPath ? got.currentPath : id, std::move(crumbName)};
    }
  }
  loading_ = false;
  if (!crumbs_.isEmpty()) {
    const QString top = crumbs_.last().id.value_or(QString());
    // Saved only after a successful listing, so a folder that failed to open does not become the
    // next start. Empty and virtual ids are left out.
    if (!top.isEmpty() && !isVirtualRemoteFolderId(top)) saveLastPath(top);
  }
  Q_EMIT changed();
}

core::Task<void> RemoteFileBrowserController::openEntry(RemoteFileEntry entry) {
  co_await core::bindTo(this);
  dropSelectionIfSingle();
  core::Task<void> opening = openFolder(entry.id, entry.name);
  co_await opening;
}

core::Task<void> RemoteFileBrowserController::openHomeFolder() {
  co_await core::bindTo(this);
  resetCrumbsAndSelection();
  // The virtual id is swapped for the host's real path once the reply arrives, so later steps up
  // and saving can work with a path.
  core::Task<void> opening =
      openFolder(QStringLiteral("::home"), QStringLiteral("Home"), false, true);
  co_await opening;
}

core::Task<void> RemoteFileBrowserController::openRootFolder() {
  co_await core::bindTo(this);
  resetCrumbsAndSelection();
  core::Task<void> opening =
      openFolder(QStringLiteral("::root"), QStringLiteral("root"), false, true);
  co_await opening;
}

// Starts a new trail at this folder, unlike openEntry, which extends the current one.
core::Task<void> RemoteFileBrowserController::openFolderAfresh(QString id, QString name) {
  co_await core::bindTo(this);
  resetCrumbsAndSelection();
  core::Task<void> opening = openFolder(std::move(id), std::move(name));
  co_await opening;
}

core::Task<void> RemoteFileBrowserController::resetToRoot() {
  co_await core::bindTo(this);
  resetCrumbsAndSelection();
  // The saved path is removed before opening, so the next loadDirectory does not return to it even
  // if this opening fails.
  if (preferences_ && !lastPathKey_.isEmpty()) preferences_->remove(lastPathKey_);
  core::Task<void> opening = openFolder(std::nullopt, QStringLiteral("root"));
  co_await opening;
}

// Reloads the last crumb without lengthening the trail; with no crumbs it starts over through
// loadDirectory.
core::Task<void> RemoteFileBrowserController::retry() {
  co_await core::bindTo(this);
  if (crumbs_.isEmpty()) {
    core::Task<void> loading = loadDirectory();
    co_await loading;
    co_return;
  }
  const RemoteFileCrumb top = crumbs_.last();
  core::Task<void> opening = openFolder(top.id, top.name, true);
  co_await opening;
}

core::Task<void> RemoteFileBrowserController::toggleHidden() {
  co_await core::bindTo(this);
  showHidden_ = !showHidden_;
  // The hidden flag is applied by the host, so the folder has to be listed again, not just
  // filtered.
  core::Task<void> again = retry();
  co_await again;
}

// Goes back along the trail, not up the path: from root > a > b it reopens a. The first crumb is
// never removed.
core::Task<void> RemoteFileBrowserController::goBack() {
  co_await core::bindTo(this);
  if (crumbs_.size() < 2) co_return;
  dropSelectionIfSingle();
  crumbs_.removeLast();
  const RemoteFileCrumb top = crumbs_.last();
  core::Task<void> opening = openFolder(top.id, top.name, true);
  co_await opening;
}

// Follows the path to its parent, whatever the trail says. If the folder was the only crumb, the
// trail is empty afterwards and openFolder adds the parent despite `replace`.
core::Task<void> RemoteFileBrowserController::goUp() {
  co_await core::bindTo(this);
  if (!canGoUp()) co_return;
  dropSelectionIfSingle();
  // Worked out before the crumb that holds the id is removed.
  const std::optional<QString> parent = remoteParentPath(crumbs_.last().id);
  crumbs_.removeLast();
  core::Task<void> opening =
      openFolder(parent, remotePathBaseName(parent).value_or(QStringLiteral("/")), true);
  co_await opening;
}

core::Task<void> RemoteFileBrowserController::openCrumb(int index) {
  co_await core::bindTo(this);
  // The last crumb is the folder shown.
  if (index < 0 || index >= crumbs_.size() - 1) co_return;
  dropSelectionIfSingle();
  // Keeps the chosen crumb and those before it: index 1 of four crumbs leaves two.
  crumbs_.resize(index + 1);
  const RemoteFileCrumb crumb = crumbs_.last();
  core::Task<void> opening = openFolder(crumb.id, crumb.name, true);
  co_await opening;
}

// Sorts the entries already loaded; no request is sent.
void RemoteFileBrowserController::toggleSort() {
  sortMode_ = sortMode_ == RemoteFileSortMode::nameAsc ? RemoteFileSortMode::timeDesc
                                                       : RemoteFileSortMode::nameAsc;
  sortRemoteEntries(entries_, sortMode_);
  Q_EMIT changed();
}

void RemoteFileBrowserController::toggleSelection(const RemoteFileEntry& entry) {
  // An entry of a kind that may not be picked is ignored without a signal.
  if (entry.isDirectory ? !acceptsFolders(pickTarget_) : !acceptsFiles(pickTarget_)) return;
  if (selection_.contains(entry)) {
    selection_.removeOne(entry);
  } else {
    // In single mode a new pick replaces the old one, so the selection holds at most one entry.
    if (selectionMode_ == RemoteFileSelectionMode::single) selection_.clear();
    selection_.append(entry);
  }
  Q_EMIT changed();
}

void RemoteFileBrowserController::clearSelection() {
  if (selection_.isEmpty()) return;
  selection_.clear();
  Q_EMIT changed();
}

// Creates the folder in the one shown, lists that folder again and selects the new entry where
// folders may be picked. A blank name, or a call while another creation is running, returns
// nullopt without a request.
core::Task<std::optional<RemoteFileEntry>> RemoteFileBrowserController::createFolder(QString name) {
  co_await core::bindTo(this);
  const QString trimmed = text::trimmed(name);
  if (creatingFolder_ || trimmed.isEmpty()) co_return std::nullopt;
  creatingFolder_ = true;
  Q_EMIT changed();

  // Parent and name are noted before the wait, because the trail can change while the host is
  // working.
  const std::optional<QString> parent = topCrumbId();
  const QString parentName = crumbs_.isEmpty() ? QStringLiteral("root") : crumbs_.last().name;
  core::Task<core::Outcome<RemoteFileEntry>> creating = createFolder_(parent, trimmed);
  const core::Outcome<RemoteFileEntry> created = co_await creating;
  if (!created.ok()) {
    error_ = im::requestFailureDisplayText(created.error().message);
    creatingFolder_ = false;
    Q_EMIT changed();
    co_return std::nullopt;
  }
  core::Task<void> reopening = openFolder(parent, parentName, true);
  co_await reopening;
  // Selected only if the listing now shows it. This replaces earlier picks, in multiple mode too.
  if (acceptsFolders(pickTarget_) && entries_.contains(created.value()))
    selection_ = QList<RemoteFileEntry>{created.value()};
  // Cleared only after the listing has been reloaded, so a second creation cannot start in
  // between.
  creatingFolder_ = false;
  Q_EMIT changed();
  co_return created.value();
}

std::optional<RemoteFilePickResult> RemoteFileBrowserController::selectionResult() const {
  if (selection_.isEmpty()) return std::nullopt;
  return RemoteFilePickResult{selection_};
}

// Offers the open folder as a pick. The host's default folder without a known path and virtual ids
// are refused, since they carry no real path to hand out.
std::optional<RemoteFilePickResult> RemoteFileBrowserController::currentFolderResult() const {
  if (crumbs_.isEmpty()) return std::nullopt;
  const RemoteFileCrumb& top = crumbs_.last();
  const QString id = top.id.value_or(QString());
  if (id.isEmpty() || isVirtualRemoteFolderId(id)) return std::nullopt;
  RemoteFileEntry folder;
  folder.id = id;
  folder.name = top.name;
  folder.isDirectory = true;
  return RemoteFilePickResult{{folder}};
}

// True means there was a selection to confirm, even if no callback is set; the selection itself
// stays as it is.
bool RemoteFileBrowserController::confirmSelection() {
  std::optional<RemoteFilePickResult> result = selectionResult();
  if (!result) return false;
  if (onResult_) onResult_(std::move(*result));
  return true;
}

bool RemoteFileBrowserController::useCurrentFolder() {
  std::optional<RemoteFilePickResult> result = currentFolderResult();
  if (!result) return false;
  if (onResult_) onResult_(std::move(*result));
  return true;
}

// Turns favourites into entries without asking the host, so only path, name and folder flag are
// filled in. The pick target and selection mode are not consulted here.
bool RemoteFileBrowserController::confirmFavorites(const QList<FavoritePath>& favorites) {
  if (favorites.isEmpty()) return false;
  RemoteFilePickResult result;
  for (const FavoritePath& f : favorites) {
    RemoteFileEntry entry;
    entry.id = f.path;
    entry.name = f.name;
    entry.isDirectory = f.isDirectory;
    result.entries << entry;
  }
  if (onResult_) onResult_(std::move(result));
  return true;
}

// Called when moving between folders: a single pick belongs to the folder being left, while in
// multiple mode picks are gathered across folders.
void RemoteFileBrowserController::dropSelectionIfSingle() {
  if (selectionMode_ == RemoteFileSelectionMode::single) selection_.clear();
}

void RemoteFileBrowserController::resetCrumbsAndSelection() {
  crumbs_.clear();
  selection_.clear();
}

void RemoteFileBrowserController::saveLastPath(const QString& id) {
  if (preferences_ && !lastPathKey_.isEmpty()) preferences_->setString(lastPathKey_, id);
}

} // namespace yorb::connector
