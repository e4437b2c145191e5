#pragma once

// The editor of one skill of the library, or of a new one: its name (one line, at most 100
// characters) and content (6 to 14 lines), and a save button, all read-only for a system skill.
// Saving trims the name, sends nothing for a blank name or content, and closes the editor once
// the change (and the reload of the list) succeeded; a failure keeps it open with the failure bar.

#include "connector/skills/SkillLibraryController.h"
#include "core/async/Task.h"
#include "core/ui/ActionSheet.h"

#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace yorb::core {
class CircularProgressIndicator;
class ModalRoute;
} // namespace yorb::core

namespace yorb::connector {

class SkillEditorSheet : public core::BottomSheetPanel {
  Q_OBJECT
public:
  static constexpr int kNameMaxLength = 100;

  SkillEditorSheet(SkillLibraryController& controller, std::optional<SkillRecord> skill,
                   bool readOnly, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QPlainTextEdit* contentField() const { return content_; }
  // Null when read-only.
  QPushButton* saveButton() const { return save_; }
  bool isSaving() const { return saving_; }
  bool isReadOnly() const { return readOnly_; }

  core::Task<void> save();
  void setCloser(std::function<void()> close) { close_ = std::move(close); }
  void fitWindow(QSize window) override;

private:
  void setSaving(bool saving);

  QPointer<SkillLibraryController> controller_;
  std::optional<SkillRecord> skill_;
  bool readOnly_;
  bool saving_ = false;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
  QPushButton* save_ = nullptr;
  core::CircularProgressIndicator* spinner_ = nullptr;
  std::function<void()> close_;
};

// Opens the editor as a modal sheet over `context`'s window; null without an overlay.
SkillEditorSheet* showSkillEditorSheet(const QWidget* context, SkillLibraryController& controller,
                                       std::optional<SkillRecord> skill, bool readOnly);

} // namespace yorb::connector
