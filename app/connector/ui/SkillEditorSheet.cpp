/*
 * Builds the form that edits a skill or creates one, and sends the result to the library
 * controller. The constructor decides between the editable and the read-only form; a read-only
 * sheet has no save button, and save() refuses to run on it. save() checks the fields, marks the
 * sheet as saving, awaits the controller, and then either calls the closer or reports the failure.
 * showSkillEditorSheet puts the sheet in a modal route and installs the closer that dismisses that
 * route.
 */
#include "connector/ui/SkillEditorSheet.h"

#include "connector/ui/SkillLibraryPage.h"
#include "connector/ui/SkillSheetParts.h"
#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

constexpr int kSide = 20;
constexpr int kEditorMaxWidth = 640;

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  return new core::ThemedLabel(
      text,
      [](const theme::Theme& t) { return t.text.labelMedium.withColor(t.palette.secondaryText); },
      parent);
}

} // namespace

// Read-only needs a skill: with none given, `readOnly` is ignored and the form is editable. The
// test reads skill_ and not the parameter, which has been moved from by then, so skill_ must stay
// declared before readOnly_.
SkillEditorSheet::SkillEditorSheet(SkillLibraryController& controller,
                                   std::optional<SkillRecord> skill, bool readOnly, QWidget* parent)
    : core::BottomSheetPanel(new QWidget, nullptr, parent), controller_(&controller),
      skill_(std::move(skill)), readOnly_(readOnly && skill_.has_value()) {
  setObjectName(QStringLiteral("skillEditorSheet"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(kSide, 0, kSide, 8);
  column->setSpacing(6);
  column->addWidget(core::buildSheetDragHandle(this));
  auto* title = new core::ThemedLabel(
      i18n::tr(skill_ ? u"skill_library_edit" : u"skill_library_new"),
      [](const theme::Theme& t) { return t.text.titleMedium.withWeight(700); }, body);
  title->setObjectName(QStringLiteral("skillEditorTitle"));
  column->addWidget(title);
  column->addSpacing(6);

  column->addWidget(fieldLabel(i18n::tr(u"skill_library_name"), body));
  name_ = new QLineEdit(skill_ ? skill_->name : QString(), body);
  name_->setObjectName(QStringLiteral("skillEditorName"));
  name_->setMaxLength(kNameMaxLength);
  name_->setReadOnly(readOnly_);
  column->addWidget(name_);
  column->addSpacing(4);

  column->addWidget(fieldLabel(i18n::tr(u"skill_library_content"), body));
  content_ = new QPlainTextEdit(skill_ ? skill_->content : QString(), body);
  content_->setObjectName(QStringLiteral("skillEditorContent"));
  content_->setPlaceholderText(i18n::tr(u"skill_library_content_hint"));
  content_->setReadOnly(readOnly_);
  const int line = QFontMetrics(content_->font()).lineSpacing();
  // The frame and the document margin count on both sides, plus 20 pixels. With a frame of 1, a
  // margin of 4 and a line of 16, this is 2 * 5 + 20 = 30, so the field is between 6 * 16 + 30 =
  // 126 and 14 * 16 + 30 = 254 pixels high.
  const int frame = 2 * (content_->frameWidth() + int(content_->document()->documentMargin())) + 20;
  content_->setMinimumHeight(6 * line + frame);
  content_->setMaximumHeight(14 * line + frame);
  content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  column->addWidget(content_, 1);

  if (!readOnly_) {
    column->addSpacing(8);
    save_ = new QPushButton(i18n::tr(u"skill_library_save"), body);
    save_->setObjectName(QStringLiteral("skillEditorSave"));
    save_->setProperty("variant", QStringLiteral("filled"));
    save_->setMinimumHeight(44);
    save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* stack = new QStackedLayout(save_);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* holder = new QWidget(save_);
    // The holder is laid over the whole button, so mouse events have to pass through it to reach
    // the button.
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    spinner_ = new core::CircularProgressIndicator(18, 2, holder);
    spinner_->setObjectName(QStringLiteral("skillEditorSaving"));
    centred->addWidget(spinner_, 0, Qt::AlignCenter);
    stack->addWidget(holder);
    holder->hide();
    // Nothing waits for this task; the outcome shows in the sheet itself, which closes or raises
    // the failure bar.
    connect(save_, &QPushButton::clicked, this, [this] {
      auto saving = save();
      Q_UNUSED(saving);
    });
    column->addWidget(save_);
  }

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(core::buildBottomSheetFrame(this, body, 0.9));
}

void SkillEditorSheet::fitWindow(QSize window) {
  setMaximumHeight(int(window.height() * 0.9));
}

// Keeps the flag and the button in step. The label is emptied while saving so that the spinner
// stands in its place, and the spinner's parent is what gets shown, since that holder is the
// widget the constructor hid.
void SkillEditorSheet::setSaving(bool saving) {
  saving_ = saving;
  if (!save_) return;
  save_->setEnabled(!saving);
  save_->setText(saving ? QString() : i18n::tr(u"skill_library_save"));
  spinner_->parentWidget()->setVisible(saving);
}

// Members are used after the await, so the coroutine is bound to the sheet first. The name is sent
// trimmed, while the content is trimmed just for the blank test and sent as typed: "  a  " keeps
// its spaces as content but becomes "a" as a name.
core::Task<void> SkillEditorSheet::save() {
  co_await core::bindTo(this);
  if (readOnly_ || saving_ || !controller_) co_return;
  const QString name = name_->text().trimmed();
  const QString content = content_->toPlainText();
  if (name.isEmpty() || content.trimmed().isEmpty()) co_return;
  // Set before the request starts, so a second save() during the wait stops at the guard above.
  setSaving(true);
  core::Task<bool> request =
      skill_ ? controller_->update(skill_->id, name, content) : controller_->create(name, content);
  const bool ok = co_await request;
  // Cleared on both outcomes, so after a failure the button works again and the text is still
  // there for another try.
  setSaving(false);
  if (!ok) {
    showSkillLibraryFailure();
    co_return;
  }
  if (close_) close_();
}

SkillEditorSheet* showSkillEditorSheet(const QWidget* context, SkillLibraryController& controller,
                                       std::optional<SkillRecord> skill, bool readOnly) {
  // The builder captures locals by reference, so it has to run before openRootRoute returns;
  // `made` is read right after that call.
  SkillEditorSheet* made = nullptr;
  core::DialogBuilder builder = [&](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* sheet = new SkillEditorSheet(controller, skill, readOnly);
    // The sheet keeps this closer, so the route is held weakly and a call after the route is gone
    // does nothing.
    sheet->setCloser([route = QPointer<core::ModalRoute>(route)] {
      if (route) route->dismiss();
    });
    route->setInitialFocus(sheet->nameField());
    made = sheet;
    return new NarrowSheetHolder(sheet, kEditorMaxWidth, 0.9);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  return route ? made : nullptr;
}

} // namespace yorb::connector
