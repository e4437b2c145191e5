#pragma once

// The pieces the agent set-up, quick-onboarding, create, connections, scopes and edit pages
// share: the page frame (app bar over a scrolling body), the rebuild that follows the
// controller's properties once per turn of the loop, the bold title style, wrapping plain-text
// labels, the page's buttons, a labelled field and the form's drop-down.

#include "core/theme/Theme.h"
#include "core/ui/ThemedLabel.h"

#include <QMargins>
#include <QPropertyNotifier>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace yorb::core {
class PageAppBar;
}

namespace yorb::agents {

struct AgentPageFrame {
  QVBoxLayout* column; // the page's own layout: what comes under the body goes here
  QScrollArea* scroll;
};

// Gives `page` its column: `bar` (a back-button app bar titled `title` when null), then a
// frameless scroll area named `scrollName` that takes the rest of the height.
AgentPageFrame agentPageFrame(QWidget* page, const QString& title, const QString& scrollName,
                              core::PageAppBar* bar = nullptr);

// A scroll area's content holding one column of at most `maxWidth`, centred, within `margins`;
// the column has no margins of its own and `spacing` between its items.
struct AgentPageBody {
  QWidget* content; // what the scroll area shows
  QWidget* body;    // the column's widget: the parent of what goes in
  QVBoxLayout* column;
};
AgentPageBody agentCentredBody(int maxWidth, const QMargins& margins, int spacing);

// A load that failed, centred in `column`: the error mark, the "could not load" text named
// `failedName`, then the retry button named `retryName`, returned for the caller to connect.
QPushButton* addAgentLoadFailure(QVBoxLayout* column, QWidget* body, const QString& failedName,
                                 const QString& retryName);

// A single-shot timer of `page` that runs `rebuild` on the next turn of the loop: a burst of
// changes rebuilds once.
QTimer* agentPageRebuild(QWidget* page, std::function<void()> rebuild);
// Starts `rebuild` whenever one of `properties` changes; the notifiers are kept in `notifiers`.
template <class... Properties>
void rebuildOnChange(QTimer* rebuild, std::vector<QPropertyNotifier>& notifiers,
                     Properties&... properties) {
  (notifiers.push_back(properties.addNotifier([rebuild] { rebuild->start(); })), ...);
}

// The bold card and step titles.
theme::TextStyle agentBoldStyle(const theme::Theme& t);
// A wrapping label that shows its text as plain text, never as markup.
QLabel* agentPlainLabel(const QString& text, core::ThemedLabel::StylePicker style, QWidget* parent);
// The same in the small muted style of hints.
QLabel* agentMutedText(const QString& text, QWidget* parent);
// A field's label: the label style in the muted colour.
QLabel* agentFieldLabel(const QString& text, QWidget* parent);
// A field's check message under it, named "<field>_error"; hidden without `errorKey`.
QLabel* agentFieldError(const QString& field, const QString& errorKey, QWidget* parent);
// A label above its field, then `below` (its check message) when given, after `gap` of space.
void addAgentField(QVBoxLayout* column, const QString& label, QWidget* field,
                   QWidget* below = nullptr, int gap = 4);

// A drop-down 40 high that a wheel turned over the scrolling form leaves alone unless it has the
// focus, so scrolling past it never changes the choice.
QComboBox* agentFormCombo(QWidget* parent);

// The filled main action of a page, 44 high.
QPushButton* agentFilledButton(const QString& text, const QString& name, QWidget* parent);
// A text-only action.
QPushButton* agentTextButton(const QString& text, const QString& name, QWidget* parent);

} // namespace yorb::agents
