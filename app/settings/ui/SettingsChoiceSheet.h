#pragma once

// The settings page's choice sheets and the rows that open them: a bottom sheet of options under
// a drag handle whose check mark follows the stored value while it is open, and a row's trailing
// value (progress ring, text, chevron).

#include "core/async/Task.h"
#include "core/theme/AppIcons.h"
#include "core/ui/SettingsSection.h"
#include "settings/ui/ChatSettingChoices.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QPropertyNotifier>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace yorb::core {
class ModalRoute;
}

namespace yorb::settings {

struct SheetOption {
  QString text;
  bool checked = false;
  std::function<void(core::ModalRoute*)> choose;
  std::optional<theme::AppIcon> icon;
};

struct SheetSpec {
  QString objectName;
  QString note; // a line above the options (an empty candidate list)
  QList<SheetOption> options;
  qreal maxHeight = 0.5;
  // Taps on the options do nothing while this says so.
  std::function<bool()> busy;
  // The index of the option carrying the check mark (-1 for none). With it, the marks and the
  // options' busy state are drawn again whenever one of `follows` changes while the sheet is open.
  std::function<int()> marked;
  QList<QUntypedBindable> follows;
};

// Holds an open sheet's notifiers for as long as its options exist.
class SheetFollower : public QObject {
public:
  using QObject::QObject;
  std::vector<QPropertyNotifier> notifiers;
};

// A bottom sheet of options under a drag handle; completes when it has closed.
core::Task<void> openChoiceSheet(const QWidget* page, SheetSpec spec);

// The context of a handler run from an open sheet: closing pops it when it is still open.
ChatChoiceContext sheetContext(core::ModalRoute* route, QPointer<QWidget> page);

// A settings row named `name` (for tests and the walker).
core::SettingsTile* settingsRow(const QString& name, const QString& title, const QString& subtitle,
                                theme::AppIcon icon, QWidget* parent);
// The trailing value of a row: an optional progress ring, the text, a chevron.
QWidget* trailingValue(const QString& text, bool busy, QWidget* indicator, bool chevron,
                       QWidget* parent);

} // namespace yorb::settings
