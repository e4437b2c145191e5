/*
 * Builds the common dialogs as builder functions that create a panel, fill it and connect its
 * buttons to the route. Control comes back through that route: a button or key pops a value or
 * dismisses, and the coroutine waiting on showRootDialog resumes with the result. The type popped
 * must match the type the dialog was shown with, bool for the question and QString for the text
 * input. The general builder leaves popping a result to its caller's actions and adds only the
 * keyboard layer.
 */
#include "core/ui/StandardDialogs.h"

#include "core/i18n/Translations.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ThemeScope.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::core {

namespace {

// An empty text means not given, so a caller cannot ask for a button without a label this way.
QString orTranslation(const QString& text, const char16_t* key) {
  return text.isEmpty() ? i18n::tr(QStringView(key)) : text;
}

QLabel* dialogText(const QString& text, const theme::TextStyle& style) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  // Plain text keeps markup characters in a message visible as typed instead of having them
  // interpreted.
  label->setTextFormat(Qt::PlainText);
  applyTextStyle(label, style);
  return label;
}

} // namespace

Task<bool> showConfirmDialog(const QWidget* context, const QString& message, const QString& title,
                             ConfirmDialogOptions options) {
  // The builder holds its own copies of the strings and options, so it does not depend on the
  // caller's strings while the dialog is built.
  DialogBuilder builder = [message, title, options](DialogContext& ctx) -> QWidget* {
    const theme::Theme& t = currentDialogTheme();
    const bool compact = ctx.isCompact();
    auto* panel = new DialogPanel(DialogPanel::Style::alert);
    panel->setTitle(title);
    QLabel* text = dialogText(message, t.text.bodyLarge.withColor(t.colors.onSurfaceVariant));
    panel->setContent(appDialogFrame(ctx.route(), AppDialogSize::standard, text), false);
    QPushButton* cancel =
        makeDialogButton(orTranslation(options.cancelText, u"common_cancel"), compact);
    QPushButton* confirm = makeDialogButton(orTranslation(options.confirmText, u"common_confirm"),
                                            compact, options.destructive);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    confirm->setObjectName(QStringLiteral("confirmButton"));
    ModalRoute* route = ctx.route();
    // The route is the context of both connections, so they end with it and the captured pointer
    // is not used afterwards.
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->pop(false); });
    QObject::connect(confirm, &QPushButton::clicked, route, [route] { route->pop(true); });
    panel->addAction(cancel);
    panel->addAction(confirm);
    // Escape and Enter give the same answers as the two buttons; change them together.
    return dialogKeyboardShortcuts(
        panel, [route] { route->pop(false); }, [route] { route->pop(true); }, true);
  };
  Task<std::optional<bool>> shown = showRootDialog<bool>(context, std::move(builder));
  const std::optional<bool> answer = co_await shown;
  // A dialog closed without an answer counts as a refusal, so callers cannot tell it from cancel.
  co_return answer.value_or(false);
}

Task<std::optional<QString>> showTextInputDialog(const QWidget* context, const QString& hint,
                                                 const QString& initialText, const QString& title,
                                                 TextInputDialogOptions options) {
  DialogBuilder builder = [hint, initialText, title, options](DialogContext& ctx) -> QWidget* {
    const theme::Theme& t = currentDialogTheme();
    const bool compact = ctx.isCompact();
    ModalRoute* route = ctx.route();
    auto* panel = new DialogPanel(DialogPanel::Style::alert);
    panel->setTitle(title);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(t.spacing.xs + 2);
    // The field owns the text for exactly as long as the dialog is open.
    auto* field = new QLineEdit(initialText);
    field->setObjectName(QStringLiteral("textInputField"));
    field->setPlaceholderText(hint);
    field->setFont(t.font(t.text.bodyLarge));
    field->setMinimumHeight(40);
    // The field already holds its initial text, and setMaxLength cuts it: with a limit of 5,
    // "workshop" opens as "works". A negative limit acts as 0, which lets nothing be typed.
    if (options.maxLength) field->setMaxLength(qMax(0, *options.maxLength));
    column->addWidget(field);

    const bool hasHelp = !options.helpText.isEmpty();
    if (hasHelp || options.maxLength) {
      auto* under = new QHBoxLayout;
      under->setContentsMargins(4, 0, 4, 0);
      under->setSpacing(t.spacing.m);
      const theme::TextStyle small = t.text.bodySmall.withColor(t.colors.onSurfaceVariant);
      // Added even when the help text is empty, since its stretch is what pushes the counter to
      // the right edge.
      QLabel* help = dialogText(options.helpText, small);
      help->setObjectName(QStringLiteral("textInputHelp"));
      under->addWidget(help, 1, Qt::AlignTop);
      if (options.maxLength) {
        auto* counter = new QLabel;
        counter->setObjectName(QStringLiteral("textInputCounter"));
        applyTextStyle(counter, small);
        const int limit = qMax(0, *options.maxLength);
        auto count = [counter, field, limit] {
          // size() counts UTF-16 units, as the field's limit does, so a character outside the
          // basic plane adds 2 to the counter.
          counter->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(limit));
        };
        // The initial text was set before the connection below exists, so the first count has to
        // be made by hand.
        count();
        QObject::connect(field, &QLineEdit::textChanged, counter, count);
        under->addWidget(counter, 0, Qt::AlignTop | Qt::AlignRight);
      }
      column->addLayout(under);
    }
    panel->setContent(appDialogFrame(route, AppDialogSize::standard, body), true);

    QPushButton* cancel = makeDialogButton(i18n::tr(u"common_cancel"), compact);
    QPushButton* save = makeDialogButton(i18n::tr(u"common_save"), compact);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    save->setObjectName(QStringLiteral("saveButton"));
    // An empty field still pops a string, so saving nothing stays distinct from cancelling, which
    // yields no value. The text is read at the moment of saving.
    auto saveText = [route, field] { route->pop(field->text()); };
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(save, &QPushButton::clicked, route, saveText);
    QObject::connect(field, &QLineEdit::returnPressed, route, saveText);
    panel->addAction(cancel);
    panel->addAction(save);
    // Enter belongs to the field; the keyboard layer only adds Escape and leaves the focus alone.
    auto* keys = dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, false);
    route->setInitialFocus(field);
    return keys;
  };
  // The optional is passed on unchanged, unlike in the confirm dialog, because here the caller
  // needs to know about a cancel.
  Task<std::optional<QString>> shown = showRootDialog<QString>(context, std::move(builder));
  co_return co_await shown;
}

DialogBuilder appDialogBuilder(DialogActionsBuilder actions, DialogContentBuilder content,
                               const QString& title, AppDialogSize size) {
  // The returned builder owns both callbacks, so it can be stored or run after this function has
  // returned.
  return [actions = std::move(actions), content = std::move(content), title,
          size](DialogContext& ctx) -> QWidget* {
    auto* panel = new DialogPanel(DialogPanel::Style::alert);
    if (!title.isEmpty()) panel->setTitle(title);
    // Without a content builder an empty widget takes its place, so the frame always gets a body.
    QWidget* body = content ? content(ctx) : new QWidget;
    panel->setContent(appDialogFrame(ctx.route(), size, body), true);
    // The actions are built after the content, so their builder can use widgets the content
    // builder has just made. The buttons are added in list order.
    if (actions)
      for (QPushButton* button : actions(ctx))
        panel->addAction(button);
    ModalRoute* route = ctx.route();
    // Escape dismisses without a result. Enter gets no handler, because only the actions know
    // which value would close the dialog.
    return dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, true);
  };
}

} // namespace yorb::core
