#pragma once

// The options of a select sheet (the agent toolbar's skill list and its other long selects): the
// filter by a search text and which option is the current one.

#include <QList>
#include <QString>

namespace yorb::chat {

struct ToolbarSelectOption {
  QString key;   // handed back on pick (the option_id)
  QString label; // shown
  bool disabled = false;
};

// All options for a blank query; else those whose label or key contains the trimmed query,
// ignoring case, in the given order.
QList<ToolbarSelectOption> filterSelectOptions(const QList<ToolbarSelectOption>& options,
                                               const QString& query);
// The current value, trimmed and lower-cased, is not empty and is the option's key or label.
bool isCurrentSelectOption(const QString& current, const ToolbarSelectOption& option);

} // namespace yorb::chat
