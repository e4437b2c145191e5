/*
 * Edits one text in several languages as a column of rows, each holding a label, a field and, for
 * added languages, a remove button. Two lists must stay in step: locales_ gives the row order and
 * controllers_ holds the field of each tag. The fields last while the rows around them are thrown
 * away and built again by rebuildRows() after a language is added or removed, so typed text
 * survives. Typing, adding and removing all end in emitChanged(), which marks the editor as edited
 * and hands the texts to the callback; from then on setValues() does nothing.
 */
#include "settings/ui/MultiLocaleTextEditor.h"

#include "core/i18n/SupportedLanguages.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace yorb::settings {

namespace {

constexpr int kRowGap = 8;
constexpr int kRemoveIcon = 18;
constexpr int kAddIcon = 16;
constexpr int kMenuEntryHeight = 48;

QString tagOf(const i18n::AppLocale& locale) {
  return locale.code();
}

// A plain text field that shows between `minLines` and `maxLines` lines of its text, scrolling
// beyond that.
class LinesTextField : public QPlainTextEdit {
public:
  // Both bounds are clamped, so 0 and 0 become 1 and 1. maxLines_ is computed from minLines_,
  // which works because minLines_ is declared, and so initialised, first.
  LinesTextField(int minLines, int maxLines, QWidget* parent)
      : QPlainTextEdit(parent), minLines_(qMax(1, minLines)), maxLines_(qMax(minLines_, maxLines)) {
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { fit(); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
    fit();
  }

protected:
  // A new width wraps the text differently, so the height is worked out again, after the base
  // class has laid the text out at that width.
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    fit();
  }
  bool event(QEvent* event) override {
    const bool handled = QPlainTextEdit::event(event);
    // The style sheet's border and padding arrive with polishing and change with focus.
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Show:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      fit();
      break;
    default:
      break;
    }
    return handled;
  }

private:
  // Sets the height to the number of lines as drawn, kept between the two bounds. With bounds 1
  // and 3, five drawn lines turn the scroll bar on and count as 3; at a line spacing of 16, a
  // document margin of 4 and 10 of chrome the height is 3 * 16 + 8 + 10 = 66.
  void fit() {
    int lines = 0;
    // A wrapped paragraph is one block with several lines, so the lines of each layout are added
    // up. A block that has no lines laid out yet counts as one.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
      lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    // The scroll bar only once the text is longer than the field may grow.
    setVerticalScrollBarPolicy(lines > maxLines_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = qBound(minLines_, lines, maxLines_);
    // Whatever surrounds the text area (frame, padding) as it is laid out now.
    const int chrome = qMax(0, height() - viewport()->height());
    const int height =
        lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + chrome;
    // Setting the height causes another resizeEvent(), which calls fit() again; the comparison
    // ends that loop once the height is right.
    if (height != this->height()) setFixedHeight(height);
  }

  int minLines_;
  int maxLines_;
};

} // namespace

QStringList MultiLocaleTextEditor::supportedLocaleTags() {
  QStringList tags;
  for (const i18n::SupportedLanguage& language : i18n::supportedLanguages())
    tags << tagOf(language.locale);
  return tags;
}

QString MultiLocaleTextEditor::labelFor(const QString& tag) {
  QString name = tag;
  for (const i18n::SupportedLanguage& language : i18n::supportedLanguages())
    if (tagOf(language.locale) == tag) {
      name = language.ownName;
      break;
    }
  // The suffix depends on the tag alone, so it is added whether or not a language name was found
  // above.
  if (tag == QLatin1String(kDefaultTextLocale))
    return name + QStringLiteral(" (") + i18n::tr(u"multi_locale_default_required") + u')';
  return name;
}

MultiLocaleTextEditor::MultiLocaleTextEditor(LocaleTexts values, OnChanged onChanged, int minLines,
                                             int maxLines, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), minLines_(qMax(1, minLines)),
      maxLines_(qMax(qMax(1, minLines), maxLines)), values_(std::move(values)) {
  setObjectName(QStringLiteral("multiLocaleTextEditor"));
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  // The member is passed because the parameter has been moved from by now.
  syncFromValues(values_);
}

MultiLocaleTextEditor::~MultiLocaleTextEditor() = default;

// The comparison is with the last texts passed in, not with what the fields show. It keeps a
// screen that passes the same texts again from destroying the fields, and with them the focus and
// cursor.
void MultiLocaleTextEditor::setValues(const LocaleTexts& values) {
  if (edited_ || values == values_) return;
  values_ = values;
  syncFromValues(values_);
}

// Replaces all fields without reporting a change or looking at edited_; that check is in
// setValues(). A repeated tag gets one row with its first text: fr_FR "a", en_US "b", fr_FR "c"
// gives en_US "b", then fr_FR "a".
void MultiLocaleTextEditor::syncFromValues(const LocaleTexts& values) {
  const QString english = QString::fromLatin1(kDefaultTextLocale);
  locales_ = QStringList{english};
  for (const auto& [tag, text] : values)
    if (tag != english && !locales_.contains(tag)) locales_ << tag;
  for (auto& [tag, field] : controllers_)
    delete field.data();
  controllers_.clear();
  for (const QString& tag : std::as_const(locales_)) {
    QString text;
    for (const auto& [key, value] : values)
      if (key == tag) {
        text = value;
        break;
      }
    controllers_.append({tag, buildField(tag, text, nullptr)});
  }
  rebuildRows();
}

QWidget* MultiLocaleTextEditor::buildField(const QString& tag, const QString& text,
                                           QWidget* parent) {
  QWidget* field = nullptr;
  // The constructor keeps the maximum at or above the minimum, so a maximum of 1 means exactly one
  // line.
  if (maxLines_ == 1) {
    auto* line = new QLineEdit(text, parent);
    // QLineEdit emits textEdited for the user's typing only, not for setText(), so this branch
    // needs no "filled" flag.
    connect(line, &QLineEdit::textEdited, this, [this] { emitChanged(); });
    field = line;
  } else {
    auto* lines = new LinesTextField(minLines_, maxLines_, parent);
    lines->setPlainText(text);
    // Only what the user types reports; filling the field in does not.
    connect(lines, &QPlainTextEdit::textChanged, this, [this, lines] {
      if (lines->property("filled").toBool()) emitChanged();
    });
    lines->setProperty("filled", true);
    field = lines;
  }
  field->setObjectName(QStringLiteral("multiLocaleField_") + tag);
  field->setAccessibleName(labelFor(tag));
  return field;
}

QWidget* MultiLocaleTextEditor::fieldFor(const QString& tag) const {
  for (const auto& [key, field] : controllers_)
    if (key == tag) return field.data();
  return nullptr;
}

// LinesTextField has no meta-object of its own, so it is found as a QPlainTextEdit. For an unknown
// tag the field is null, both casts fail and the result is an empty string.
QString MultiLocaleTextEditor::textOf(const QString& tag) const {
  QWidget* field = fieldFor(tag);
  if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
  if (auto* lines = qobject_cast<QPlainTextEdit*>(field)) return lines->toPlainText();
  return QString();
}

// A tag that came in with the values but is not a language of the application has a row, yet is
// never offered here; once removed, it cannot be added again from the menu.
QStringList MultiLocaleTextEditor::addableLocales() const {
  QStringList out;
  for (const QString& tag : supportedLocaleTags())
    if (!locales_.contains(tag)) out << tag;
  return out;
}

// Puts the existing field of the tag into a new row. The theme is read from the editor because the
// row has no parent until rebuildRows() adds it to the layout.
QWidget* MultiLocaleTextEditor::buildRow(const QString& tag) {
  const theme::Theme& t = core::themeOf(this);
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("multiLocaleRow_") + tag);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, kRowGap);
  column->setSpacing(4);
  auto* label = new core::ThemedLabel(
      labelFor(tag),
      [](const theme::Theme& th) { return th.text.bodySmall.withColor(th.palette.secondaryText); },
      row);
  label->setObjectName(QStringLiteral("multiLocaleLabel_") + tag);
  // A label in a right-to-left script still lines up with the others.
  label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  column->addWidget(label);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(t.spacing.xs);
  QWidget* field = fieldFor(tag);
  if (field) {
    field->setParent(row);
    line->addWidget(field, 1, Qt::AlignTop);
    // rebuildRows() hid the field explicitly, so it would stay hidden inside a visible row without
    // this.
    field->show();
  }
  if (tag != QLatin1String(kDefaultTextLocale)) {
    auto* remove =
        new core::IconButton(theme::AppIcon::close, i18n::tr(u"multi_locale_remove"), row);
    remove->setObjectName(QStringLiteral("multiLocaleRemove_") + tag);
    remove->setFixedSize(kRemoveIcon + 18, kRemoveIcon + 18);
    connect(remove, &QAbstractButton::clicked, this, [this, tag] { removeLocale(tag); });
    line->addWidget(remove, 0, Qt::AlignTop);
  }
  column->addLayout(line);
  return row;
}

void MultiLocaleTextEditor::rebuildRows() {
  // The fields outlive their rows: take them out before the rows go.
  for (auto& [tag, field] : controllers_)
    if (field) field->setParent(this), field->hide();
  // Rows go later: the remove button that asked for this is still inside its click.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* row = item->widget()) {
      row->hide();
      row->deleteLater();
    }
    delete item;
  }
  // The old button was among the widgets just scheduled for deletion, so the pointer must not
  // outlive this point.
  addButton_ = nullptr;
  for (const QString& tag : std::as_const(locales_))
    rows_->addWidget(buildRow(tag));
  if (!addableLocales().isEmpty()) {
    const theme::Theme& t = core::themeOf(this);
    addButton_ = new QPushButton(core::glyphIcon(theme::AppIcon::add, kAddIcon, t.colors.primary),
                                 i18n::tr(u"multi_locale_add_language"), this);
    addButton_->setObjectName(QStringLiteral("multiLocaleAddButton"));
    addButton_->setToolTip(i18n::tr(u"multi_locale_add_language"));
    addButton_->setProperty("variant", QStringLiteral("text"));
    addButton_->setCursor(Qt::PointingHandCursor);
    addButton_->setIconSize(QSize(kAddIcon, kAddIcon));
    connect(addButton_, &QPushButton::clicked, this, [this] { openAddMenu(); });
    rows_->addWidget(addButton_, 0, Qt::AlignLeft);
  }
  updateGeometry();
}

void MultiLocaleTextEditor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The labels and the add button read in the new language; the fields keep their texts.
  if (event->type() == QEvent::LanguageChange) {
    // Accessible names are set in buildField(), which does not run again for fields that are kept.
    for (auto& [tag, field] : controllers_)
      if (field) field->setAccessibleName(labelFor(tag));
    rebuildRows();
  }
}

QMenu* MultiLocaleTextEditor::addMenu() const {
  return menu_.data();
}

void MultiLocaleTextEditor::openAddMenu() {
  if (menu_) menu_->close();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("multiLocaleAddMenu"));
  // The menu deletes itself on closing and menu_, a QPointer, then turns null, which is how
  // addMenu() reports that no menu is open.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(
      QStringLiteral("QMenu::item { min-height: %1px; padding: 0px 16px; }").arg(kMenuEntryHeight));
  for (const QString& tag : addableLocales()) {
    QAction* action = menu->addAction(labelFor(tag));
    action->setObjectName(QStringLiteral("multiLocaleAdd_") + tag);
    connect(action, &QAction::triggered, this, [this, tag] { addLocale(tag); });
  }
  menu_ = menu;
  menu->popup(addButton_ ? addButton_->mapToGlobal(QPoint(0, addButton_->height()))
                         : mapToGlobal(QPoint(0, height())));
}

void MultiLocaleTextEditor::addLocale(const QString& tag) {
  if (locales_.contains(tag)) return;
  locales_ << tag;
  // The field has to be in controllers_ before rebuildRows(), since buildRow() looks it up there.
  // Focus comes after, when the field sits in its row.
  controllers_.append({tag, buildField(tag, QString(), this)});
  rebuildRows();
  if (QWidget* field = fieldFor(tag)) field->setFocus();
  // The new field is blank and so adds nothing to the reported texts, but the call still marks the
  // editor as edited.
  emitChanged();
}

void MultiLocaleTextEditor::removeLocale(const QString& tag) {
  if (tag == QLatin1String(kDefaultTextLocale) || !locales_.contains(tag)) return;
  locales_.removeAll(tag);
  for (qsizetype i = 0; i < controllers_.size(); ++i)
    if (controllers_[i].first == tag) {
      // The field can go at once, unlike the row, because the click being handled belongs to the
      // remove button. It must leave both lists before the rows are rebuilt.
      delete controllers_[i].second.data();
      controllers_.removeAt(i);
      break;
    }
  rebuildRows();
  emitChanged();
}

void MultiLocaleTextEditor::emitChanged() {
  // Set before the callback runs, so a setValues() made from inside the callback is already
  // ignored.
  edited_ = true;
  LocaleTexts texts;
  for (const QString& tag : std::as_const(locales_)) {
    // Trimming affects the report only, not the field. With " Hi " in en_US and only spaces in
    // de_DE, the callback gets the single pair en_US, "Hi".
    const QString text = textOf(tag).trimmed();
    if (!text.isEmpty()) texts.append({tag, text});
  }
  if (onChanged_) onChanged_(std::move(texts));
}

} // namespace yorb::settings
