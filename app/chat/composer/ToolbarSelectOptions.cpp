/*
 * Both functions compare trimmed, lower-cased text, but the filter accepts a part of a label or
 * key while the current option needs a whole match.
 */
#include "chat/composer/ToolbarSelectOptions.h"

#include "core/text/TextTrim.h"

namespace yorb::chat {

QList<ToolbarSelectOption> filterSelectOptions(const QList<ToolbarSelectOption>& options,
                                               const QString& query) {
  const QString q = text::trimmed(query).toLower();
  if (q.isEmpty()) return options;
  QList<ToolbarSelectOption> out;
  for (const ToolbarSelectOption& option : options)
    if (option.label.toLower().contains(q) || option.key.toLower().contains(q)) out.append(option);
  return out;
}

bool isCurrentSelectOption(const QString& current, const ToolbarSelectOption& option) {
  const QString value = text::trimmed(current).toLower();
  // Without this, an option with a blank key or label would count as current when nothing is
  // selected.
  if (value.isEmpty()) return false;
  return value == text::trimmed(option.key).toLower() ||
         value == text::trimmed(option.label).toLower();
}

} // namespace yorb::chat
