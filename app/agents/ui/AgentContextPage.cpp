/*
 * Shows one of three stacked views of an agent's context file and switches between them as the
 * controller's state changes. The constructor builds the views once, ties the text edit to the
 * controller's text model and registers one handler on four controller properties. That handler,
 * sync(), reads the state anew and derives the visible view, the save button, the progress ring
 * and the read-only flag from it. Button, shortcut and retry just call the controller, whose
 * property changes come back through sync().
 */
#include "agents/ui/AgentContextPage.h"

#include "agents/AgentContextController.h"
#include "agents/ui/TextFieldBinding.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr int kMargin = 16;
constexpr int kFontPx = 14;

// Line height 1.5 for every paragraph; a text set anew drops the paragraphs' formats.
void applyLineHeight(QTextEdit* edit) {
  // The first paragraph stands for the whole text: once it has the 150 percent height, the call
  // ends without touching the document, so running this on each text change stays cheap and adds
  // no format edits.
  QTextDocument* document = edit->document();
  const QTextBlockFormat first = document->firstBlock().blockFormat();
  if (first.lineHeightType() == QTextBlockFormat::ProportionalHeight && first.lineHeight() == 150)
    return;
  QTextBlockFormat format;
  format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  QTextCursor cursor(document);
  cursor.select(QTextCursor::Document);
  // Merging sets the line height and leaves the paragraphs' other format properties as they are.
  cursor.mergeBlockFormat(format);
}

} // namespace

AgentContextPage::AgentContextPage(AgentContextController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("agentContextPage"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(u"ai_agent_context_file"), true, this);
  auto* action = new QWidget(bar);
  auto* actionRow = new QHBoxLayout(action);
  actionRow->setContentsMargins(0, 0, 4, 0);
  save_ = new QPushButton(i18n::tr(u"common_save"), action);
  save_->setObjectName(QStringLiteral("agent-context-save"));
  save_->setProperty("variant", QStringLiteral("text"));
  save_->setCursor(Qt::PointingHandCursor);
  saving_ = new core::CircularProgressIndicator(18, 2, action);
  saving_->setObjectName(QStringLiteral("agent-context-saving"));
  actionRow->addWidget(saving_, 0, Qt::AlignCenter);
  actionRow->addWidget(save_);
  bar->setTrailing(action);
  column->addWidget(bar);
  connect(save_, &QPushButton::clicked, this,
          [this] { core::Task<void> saving = controller_.save(); });
  // QKeySequence::Save is the platform's own save key, and a QShortcut by default works in the
  // whole window, so it also fires while the editor has the focus.
  auto* shortcut = new QShortcut(QKeySequence::Save, this);
  connect(shortcut, &QShortcut::activated, this,
          [this] { core::Task<void> saving = controller_.save(); });

  // The order of the addWidget calls below gives the indexes 0, 1 and 2 that sync() and
  // shownState() work with; a view inserted between them would shift the later ones.
  body_ = new QStackedWidget(this);
  column->addWidget(body_, 1);

  auto* loading = new QWidget(body_);
  auto* loadingColumn = new QVBoxLayout(loading);
  auto* ring = new core::CircularProgressIndicator(32, 3, loading);
  ring->setObjectName(QStringLiteral("agent-context-loading"));
  loadingColumn->addWidget(ring, 0, Qt::AlignCenter);
  body_->addWidget(loading);

  auto* failed = new QWidget(body_);
  failed->setObjectName(QStringLiteral("agent-context-load-failed"));
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->setContentsMargins(32, 32, 32, 32);
  failedColumn->setSpacing(12);
  failedColumn->addStretch(1);
  auto* mark = new core::IconView(theme::AppIcon::errorOutline, 40, failed);
  mark->setColor(t.colors.error);
  failedColumn->addWidget(mark, 0, Qt::AlignHCenter);
  auto* message = new core::ThemedLabel(
      i18n::tr(u"common_error"), [](const theme::Theme& th) { return th.text.bodyLarge; }, failed);
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  failedColumn->addWidget(message);
  retry_ = new QPushButton(i18n::tr(u"common_retry"), failed);
  retry_->setObjectName(QStringLiteral("agent-context-retry"));
  retry_->setCursor(Qt::PointingHandCursor);
  connect(retry_, &QPushButton::clicked, this,
          [this] { core::Task<void> loading = controller_.loadContext(); });
  failedColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  failedColumn->addStretch(2);
  body_->addWidget(failed);

  auto* editing = new QWidget(body_);
  auto* editingColumn = new QVBoxLayout(editing);
  editingColumn->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  editor_ = new QTextEdit(editing);
  editor_->setObjectName(QStringLiteral("agent-context-editor"));
  editor_->setAcceptRichText(false);
  editor_->setTabChangesFocus(false);
  editor_->setLineWrapMode(QTextEdit::WidgetWidth);
  editor_->setPlaceholderText(i18n::tr(u"ai_agent_context_placeholder"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(kFontPx);
  editor_->setFont(mono);
  TextFieldModel* model = &controller_.editor;
  bindTextField(editor_, model);
  applyLineHeight(editor_);
  connect(model, &TextFieldModel::changed, editor_, [edit = editor_] { applyLineHeight(edit); });
  editingColumn->addWidget(editor_, 1);
  body_->addWidget(editing);

  AgentContextController& c = controller_;
  const auto later = [this] { sync(); };
  // A QPropertyNotifier drops its registration when destroyed, so the handles are kept in a member
  // for the page's life. Registering does not report the current value, hence the direct sync()
  // call at the end.
  notifiers_.push_back(c.loading.addNotifier(later));
  notifiers_.push_back(c.saving.addNotifier(later));
  notifiers_.push_back(c.loaded.addNotifier(later));
  notifiers_.push_back(c.loadFailed.addNotifier(later));
  sync();
}

int AgentContextPage::shownState() const {
  return body_->currentIndex();
}

void AgentContextPage::sync() {
  AgentContextController& c = controller_;
  // Read before the index changes, so the focus goes to the editor only on entering view 2; a
  // later sync(), say when a save ends, leaves the focus where it is.
  const bool wasEditing = body_->currentIndex() == 2;
  // Loading wins over the other flags: during a retry with loadFailed still set, view 0 shows, not
  // view 1. With no flag set view 0 shows too.
  if (c.loading.value())
    body_->setCurrentIndex(0);
  else if (c.loaded.value())
    body_->setCurrentIndex(2);
  else if (c.loadFailed.value())
    body_->setCurrentIndex(1);
  else
    body_->setCurrentIndex(0);
  const bool saving = c.saving.value();
  saving_->setVisible(saving);
  save_->setVisible(!saving);
  save_->setEnabled(c.canSave());
  // A blank agent id leaves the error message without a retry button.
  retry_->setVisible(!text::trimmed(c.agentId).isEmpty());
  editor_->setReadOnly(saving);
  if (!wasEditing && body_->currentIndex() == 2) editor_->setFocus();
}

} // namespace yorb::agents
