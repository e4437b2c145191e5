/*
 * Shows the controller's state as a body that is thrown away and built anew rather than updated in
 * place. Changes of the watched properties start the rebuild timer, whose timeout runs
 * rebuildNow(); that swaps the scroll area's widget and puts the scroll position back. Buttons
 * only call the controller, and the outcome comes back through the same properties. Since any
 * button may vanish with the next rebuild, the handlers keep copies of the ids and addresses they
 * need.
 */
#include "agents/ui/AgentConnectionsPage.h"

#include "agents/AgentConnectionsController.h"
#include "agents/ui/AgentEditSections.h"
#include "agents/ui/AgentFormParts.h"
#include "agents/ui/AgentSetupWidgets.h"
#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr int kBodyMaxWidth = 720;

QString orDash(const QString& text) {
  return text.isEmpty() ? QStringLiteral("-") : text;
}

// The warm tint of a changed location, readable on both themes.
QColor geoTint(const theme::Theme& t) {
  // lighter() takes a percentage of the colour's HSV value: 140 multiplies it by 1.4 and 220 by
  // 2.2, the stronger lift being for the dark background.
  return t.palette.brightness == theme::Brightness::dark
             ? theme::status::kConnectionBanner.lighter(220)
             : theme::status::kConnectionBanner.lighter(140);
}

// A small rounded label in a tint.
QLabel* chip(const QString& text, const QColor& tint, const QString& name, QWidget* parent) {
  // The tint is captured by value, so the style function does not depend on the caller's colour
  // staying alive.
  auto* label = new core::ThemedLabel(
      text, [tint](const theme::Theme& t) { return t.text.labelSmall.withColor(tint); }, parent);
  label->setObjectName(name);
  label->setContentsMargins(8, 2, 8, 2);
  // The selector names this label, which keeps the rule off other widgets. HexArgb is needed for
  // the 0.14 opacity: the default name() drops alpha, and the chip would be filled solid in the
  // colour of its own text.
  label->setStyleSheet(QStringLiteral("QLabel#%1{background:%2;border-radius:9px;}")
                           .arg(name, theme::withOpacity(tint, 0.14).name(QColor::HexArgb)));
  return label;
}

// An icon and a text on one line.
QWidget* markedRow(theme::AppIcon icon, const QString& text, const QString& name, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto* mark = new core::IconView(icon, 16, row);
  mark->setColor(core::themeOf(parent).palette.secondaryText);
  // Aligned to the top, so the icon stays beside the first line when the text takes several.
  line->addWidget(mark, 0, Qt::AlignTop);
  line->addWidget(agentPlainLabel(
                      text,
                      [](const theme::Theme& t) {
                        return t.text.bodyMedium.withColor(t.palette.secondaryText);
                      },
                      row),
                  1);
  return row;
}

QLabel* heading(const QString& text, const QString& name, QWidget* parent) {
  auto* label = agentPlainLabel(text, agentBoldStyle, parent);
  label->setObjectName(name);
  return label;
}

QLabel* centredText(const QString& text, const QString& name, QWidget* parent) {
  auto* label = agentPlainLabel(
      text,
      [](const theme::Theme& t) { return t.text.bodyLarge.withColor(t.palette.secondaryText); },
      parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

} // namespace

// Keeps a reference to the controller, which therefore has to outlive the page. The timer must
// exist before rebuildOnChange() receives it, and the closing rebuildNow() supplies the first body
// without waiting for a change.
AgentConnectionsPage::AgentConnectionsPage(AgentConnectionsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("agentConnectionsPage"));
  const AgentPageFrame frame =
      agentPageFrame(this, i18n::tr(u"ai_agent_conn_title"), QStringLiteral("agent-conn-scroll"));
  scroll_ = frame.scroll;

  auto* refresh = new QShortcut(QKeySequence::Refresh, this);
  // The handler does not wait for the load; the page follows it through the watched properties.
  connect(refresh, &QShortcut::activated, this,
          [this] { core::Task<void> loading = controller_.loadConnections(); });

  rebuild_ = agentPageRebuild(this, [this] { rebuildNow(); });
  AgentConnectionsController& c = controller_;
  // These are the properties the build functions read. One that is read there but missing here
  // would leave the body stale after it changes.
  rebuildOnChange(rebuild_, notifiers_, c.agentName, c.providerType, c.loading, c.busy,
                  c.connectionLogs, c.ipRules);
  rebuildNow();
}

void AgentConnectionsPage::rebuildNow() {
  // A rebuild still pending would only build the same state a second time, so it is cancelled.
  rebuild_->stop();
  // Read before the old body is taken out, because the scroll range changes with the widget.
  const int scrolled = scroll_->verticalScrollBar()->value();
  // takeWidget() hands the old body over, and deleteLater() keeps it until control is back in the
  // event loop. Leaving it to setWidget() would delete it on the spot, even while one of its
  // buttons is still delivering a click.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(buildBody());
  restoreScroll(scroll_, scrolled);
}

// Picks one of three bodies. The provider is checked before the loading flag, so an unsupported
// one shows its message even during a load. The widget is returned without a parent; the scroll
// area takes ownership in rebuildNow().
QWidget* AgentConnectionsPage::buildBody() {
  AgentConnectionsController& c = controller_;
  if (!c.isAgentApi()) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(32, 32, 32, 32);
    column->addWidget(centredText(i18n::tr(u"ai_agent_conn_provider_unsupported"),
                                  QStringLiteral("agent-conn-unsupported"), body));
    return body;
  }
  if (c.loading.value()) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* ring = new core::CircularProgressIndicator(32, 3, body);
    ring->setObjectName(QStringLiteral("agent-conn-loading"));
    column->addWidget(ring, 0, Qt::AlignCenter);
    return body;
  }
  return buildList();
}

// Fills one column from top to bottom: header, banned addresses, connection history. Both lists
// show a line of text in place of cards when empty.
QWidget* AgentConnectionsPage::buildList() {
  AgentConnectionsController& c = controller_;
  const theme::Theme& t = core::themeOf(this);
  const AgentPageBody page = agentCentredBody(kBodyMaxWidth, QMargins(16, 16, 16, 24), 12);
  QWidget* content = page.content;
  QWidget* body = page.body;
  QVBoxLayout* column = page.column;

  auto* header = new AgentSurfaceCard(QStringLiteral("agent-conn-header"), body);
  auto* name = agentPlainLabel(orDash(c.agentName.value()), agentBoldStyle, header);
  name->setObjectName(QStringLiteral("agent-conn-agent-name"));
  header->column()->addWidget(name);
  header->column()->addWidget(agentMutedText(i18n::tr(u"ai_agent_conn_hint"), header));
  column->addWidget(header);

  // Read once for the whole build. While the controller is busy every ban and unban button is
  // created disabled; the flag is watched, so its change brings a new body with the buttons
  // enabled again.
  const bool busy = c.busy.value();
  column->addSpacing(4);
  column->addWidget(heading(i18n::tr(u"ai_agent_conn_blocklist_title"),
                            QStringLiteral("agent-conn-blocklist-title"), body));
  const QList<AgentIpRule> bans = c.banRules();
  if (bans.isEmpty())
    column->addWidget(centredText(i18n::tr(u"ai_agent_conn_blocklist_empty"),
                                  QStringLiteral("agent-conn-blocklist-empty"), body));
  for (const AgentIpRule& rule : bans) {
    auto* card = new AgentSurfaceCard(QStringLiteral("agent-conn-rule-") + rule.id, body);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* mark = new core::IconView(theme::AppIcon::block, 22, card);
    mark->setColor(t.colors.error);
    // Beside the title alone, or at the top of a title with its remark.
    row->addWidget(mark, 0, rule.remark.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(agentPlainLabel(rule.ipCidr, agentBoldStyle, card));
    if (!rule.remark.isEmpty()) {
      QLabel* remark = agentMutedText(rule.remark, card);
      // Limits a long remark to about four lines, with two spare pixels: a line spacing of 16
      // gives 16 * 4 + 2 = 66. What goes beyond is cut off.
      remark->setMaximumHeight(remark->fontMetrics().lineSpacing() * 4 + 2);
      texts->addWidget(remark);
    }
    row->addLayout(texts, 1);
    auto* unban = new QPushButton(i18n::tr(u"ai_agent_conn_unban"), card);
    unban->setObjectName(QStringLiteral("agent-conn-unban-") + rule.id);
    unban->setProperty("variant", QStringLiteral("text"));
    unban->setCursor(Qt::PointingHandCursor);
    unban->setEnabled(!busy);
    // The click comes after this function has returned and the list of rules is gone, so the
    // handler keeps its own copy of the id rather than the loop's reference.
    const QString ruleId = rule.id;
    connect(unban, &QPushButton::clicked, this,
            [this, ruleId] { core::Task<void> lifting = controller_.unbanRule(ruleId); });
    row->addWidget(unban, 0, Qt::AlignVCenter);
    card->column()->addLayout(row);
    column->addWidget(card);
  }

  column->addSpacing(4);
  column->addWidget(heading(i18n::tr(u"ai_agent_conn_history_title"),
                            QStringLiteral("agent-conn-history-title"), body));
  // A local copy of the list, so the references taken in the loop stay valid even if the property
  // gets a new value.
  const QList<AgentConnectionLog> logs = c.connectionLogs.value();
  if (logs.isEmpty())
    column->addWidget(centredText(i18n::tr(u"ai_agent_conn_history_empty"),
                                  QStringLiteral("agent-conn-history-empty"), body));
  // Goes by index because the position names the card and its ban button: the first entry gives
  // agent-conn-log-0 and agent-conn-ban-0.
  for (qsizetype i = 0; i < logs.size(); ++i) {
    const AgentConnectionLog& log = logs[i];
    auto* card =
        new AgentSurfaceCard(QStringLiteral("agent-conn-log-%1").arg(i), body, QColor(), 6);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* ip = agentPlainLabel(orDash(log.clientIp), agentBoldStyle, card);
    // Keeps the address on one line next to the chips.
    ip->setWordWrap(false);
    first->addWidget(ip);
    // A connection without a disconnect time counts as still online.
    if (!log.disconnectedAt)
      first->addWidget(chip(i18n::tr(u"ai_agent_conn_online"), theme::status::kToastSuccess,
                            QStringLiteral("agent-conn-online"), card));
    else
      first->addWidget(chip(i18n::tr(u"ai_agent_conn_offline"), t.palette.secondaryText,
                            QStringLiteral("agent-conn-offline"), card));
    if (log.geoChanged)
      first->addWidget(chip(i18n::tr(u"ai_agent_conn_geo_changed"), geoTint(t),
                            QStringLiteral("agent-conn-geo-changed"), card));
    // Takes the spare width, so the address and chips stay together at the left.
    first->addStretch(1);
    card->column()->addLayout(first);
    card->column()->addWidget(
        markedRow(theme::AppIcon::locationOn,
                  log.ipLocation.isEmpty() ? i18n::tr(u"ai_agent_conn_unknown") : log.ipLocation,
                  QStringLiteral("agent-conn-location"), card));
    if (!log.clientType.isEmpty())
      card->column()->addWidget(markedRow(theme::AppIcon::computer, log.clientType,
                                          QStringLiteral("agent-conn-client"), card));
    card->column()->addWidget(markedRow(theme::AppIcon::schedule, connectionTimeRange(log),
                                        QStringLiteral("agent-conn-time"), card));
    // An entry without an address shows a dash above and gets no ban row, as there is nothing to
    // ban.
    if (!log.clientIp.isEmpty()) {
      auto* end = new QHBoxLayout;
      end->addStretch(1);
      // The ban rules are watched too, so once an address is on the list the next build puts this
      // label in place of the button, on every entry with that address.
      if (c.isIpBanned(log.clientIp)) {
        auto* banned = agentPlainLabel(
            i18n::tr(u"ai_agent_conn_already_banned"),
            [](const theme::Theme& th) { return th.text.labelMedium.withColor(th.colors.error); },
            card);
        banned->setObjectName(QStringLiteral("agent-conn-already-banned"));
        banned->setWordWrap(false);
        end->addWidget(banned);
      } else {
        auto* ban = new QPushButton(i18n::tr(u"ai_agent_conn_ban"), card);
        ban->setObjectName(QStringLiteral("agent-conn-ban-%1").arg(i));
        ban->setProperty("variant", QStringLiteral("text"));
        ban->setProperty("destructive", true);
        ban->setIcon(core::glyphIcon(theme::AppIcon::block, 18, t.colors.error));
        ban->setCursor(Qt::PointingHandCursor);
        ban->setEnabled(!busy);
        // Copied for the same reason as the rule id above: log refers into a list that ends with
        // this function.
        const QString address = log.clientIp;
        connect(ban, &QPushButton::clicked, this,
                [this, address] { core::Task<void> asking = confirmBan(address); });
        end->addWidget(ban);
      }
      card->column()->addLayout(end);
    }
    column->addWidget(card);
  }
  // Takes the height left over, so a few cards stay at the top instead of spreading out.
  column->addStretch(1);
  return content;
}

// Takes the address by value so that the coroutine owns it. A rebuild while the dialog is open
// deletes the ban button along with the handler's copy, and a reference to that would dangle after
// the wait.
core::Task<void> AgentConnectionsPage::confirmBan(QString address) {
  // Stands before the first long wait, since the code after the dialog reaches controller_ through
  // this page.
  co_await core::bindTo(this);
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"ai_agent_conn_ban");
  options.cancelText = i18n::tr(u"common_cancel");
  core::Task<bool> asking = core::showConfirmDialog(
      this, i18n::tr(u"ai_agent_conn_ban_confirm_body", {{QStringLiteral("ip"), address}}),
      i18n::tr(u"ai_agent_conn_ban_confirm_title"), options);
  const bool confirmed = co_await std::move(asking);
  // Without a confirmation the controller is not called at all.
  if (!confirmed) co_return;
  core::Task<void> banning = controller_.banIp(address);
  co_await std::move(banning);
}

} // namespace yorb::agents
