#pragma once

// MultiLocaleTextEditor: one text in several languages (a widget site's welcome text, a voice
// agent's greeting). One field per language, English ("en_US") always first and never removable,
// a menu that adds any other language of the application and a remove button on each added one.
// After every change it reports the non-blank texts, trimmed, in row order; once the user has
// changed something, texts the screen passes later no longer replace the rows.

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;
class QPushButton;
class QVBoxLayout;

namespace yorb::settings {

// Locale tag to text, in order.
using LocaleTexts = QList<QPair<QString, QString>>;

inline constexpr const char* kDefaultTextLocale = "en_US";

class MultiLocaleTextEditor : public QWidget {
  Q_OBJECT
public:
  using OnChanged = std::function<void(LocaleTexts)>;

  MultiLocaleTextEditor(LocaleTexts values, OnChanged onChanged, int minLines = 1, int maxLines = 3,
                        QWidget* parent = nullptr);
  ~MultiLocaleTextEditor() override;

  // New texts from the screen: ignored once the user edited, or when equal to the last ones;
  // otherwise the rows are built from them again.
  void setValues(const LocaleTexts& values);

  // The rows' locale tags, in display order.
  QStringList locales() const { return locales_; }
  bool edited() const { return edited_; }
  // The text field of a row (a QLineEdit for one line, else a QPlainTextEdit); null for none.
  QWidget* fieldFor(const QString& tag) const;
  QString textOf(const QString& tag) const;
  // The label of a row: the language's own name, or the tag when the application has no such
  // language; English's says that it is required.
  static QString labelFor(const QString& tag);
  // The languages the add menu offers: the application's, not yet shown, in its order.
  QStringList addableLocales() const;
  // The add button; null while every language is shown.
  QPushButton* addButton() const { return addButton_; }
  // The add menu while it is open.
  QMenu* addMenu() const;

  void syncFromValues(const LocaleTexts& values);
  void addLocale(const QString& tag);
  void removeLocale(const QString& tag);
  void emitChanged();

  // The tag of a supported language: its language code, then "_" and its country when it has one.
  static QStringList supportedLocaleTags();

protected:
  void changeEvent(QEvent* event) override;

private:
  void rebuildRows();
  QWidget* buildRow(const QString& tag);
  QWidget* buildField(const QString& tag, const QString& text, QWidget* parent);
  void openAddMenu();

  OnChanged onChanged_;
  int minLines_;
  int maxLines_;
  LocaleTexts values_;
  QStringList locales_;
  QList<QPair<QString, QPointer<QWidget>>> controllers_;
  bool edited_ = false;
  QVBoxLayout* rows_;
  QPushButton* addButton_ = nullptr;
  QPointer<QMenu> menu_;
};

} // namespace yorb::settings
