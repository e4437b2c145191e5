#pragma once

// The skill library sheet: the user's skills on the service (at most 80 % of the window high),
// a new-skill button, and per skill its version and a delete button (none for system skills,
// which open read-only). It follows the controller's list and loading mark.

#include "connector/skills/SkillLibraryController.h"
#include "connector/ui/SkillEditorSheet.h"
#include "core/async/Task.h"
#include "core/ui/ActionSheet.h"

#include <QPointer>
#include <QPropertyNotifier>

#include <optional>

class QPushButton;
class QScrollArea;

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::connector {

inline constexpr qreal kSkillLibraryHeightFraction = 0.8;

class SkillLibraryPage : public core::BottomSheetPanel {
  Q_OBJECT
public:
  explicit SkillLibraryPage(SkillLibraryController& controller, QWidget* parent = nullptr);

  SkillLibraryController& controller() const { return *controller_; }
  QPushButton* newButton() const { return new_; }
  QWidget* list() const { return list_; }

  // Fetches a listed skill's content first when the list left it empty; then, while the sheet is
  // shown, the editor (read-only for a system skill). None for a new skill.
  core::Task<void> openEditor(std::optional<SkillRecord> skill);
  core::Task<void> confirmDelete(SkillRecord skill);
  // The editor opened last, while it is open.
  SkillEditorSheet* editor() const { return editor_; }

  void fitWindow(QSize window) override;

private:
  SkillLibraryPage(QWidget* body, QScrollArea* scroll, SkillLibraryController& controller,
                   QWidget* parent);
  void rebuild();
  void scheduleRebuild();

  QPointer<SkillLibraryController> controller_;
  QScrollArea* scroll_;
  QPushButton* new_ = nullptr;
  QWidget* list_ = nullptr;
  QPointer<SkillEditorSheet> editor_;
  std::optional<QSize> window_;
  bool rebuildPending_ = false;
  QPropertyNotifier skillsNotifier_;
  QPropertyNotifier loadingNotifier_;
};

// The settings tile's action: the registered controller (made on first use), its list reloaded
// without waiting, and the sheet over `context`'s window. Null when the window has no overlay.
SkillLibraryPage* openLibrarySheet(const QWidget* context, core::ServiceRegistry& registry);

// The failure bar of a change: an empty title and `skill_library_op_failed`, at the bottom.
void showSkillLibraryFailure();

} // namespace yorb::connector
