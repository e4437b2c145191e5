/*
 * Turns the connector's list of clients that are not installed into a card of tappable rows.
 * Probing and drawing meet only in the controller: probeAll() is called when the connector is
 * running, and a change of installedClients runs rebuild(), which makes the whole card anew. A tap
 * opens the install dialog for that row's client.
 */
#include "connector/ui/AgentClientInstallEntries.h"

#include "connector/local/ConnectorController.h"
#include "connector/ui/AgentClientInstallDialog.h"
#include "core/ui/SettingsSection.h"

#include <QVBoxLayout>

namespace yorb::connector {

namespace {

// "codewhale" -> "Codewhale": the connector reports types, not labels.
QString labelOf(const QString& clientType) {
  const QString type = clientType.trimmed();
  if (type.isEmpty()) return type;
  return type.left(1).toUpper() + type.mid(1);
}

} // namespace

AgentClientInstallEntries::AgentClientInstallEntries(ConnectorController* controller,
                                                     QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("agentClientInstallEntries"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  if (!controller_) return;
  notifiers_.push_back(controller_->installedClients.addNotifier([this] { rebuild(); }));
  notifiers_.push_back(controller_->running.addNotifier([this] {
    if (controller_ && controller_->running.value()) controller_->probeAll();
  }));
  // The notifier misses a connector that is already running, so that case is probed here.
  if (controller_->running.value()) controller_->probeAll();
  rebuild();
}

void AgentClientInstallEntries::rebuild() {
  // The pointer is cleared because the early returns below leave no new card, and the next
  // rebuild() deletes it again.
  delete card_;
  card_ = nullptr;
  if (!controller_) return;
  QList<QWidget*> rows;
  for (const ConnectorInstalledClient& client : controller_->installedClients.value()) {
    if (client.installed || client.clientType.trimmed().isEmpty()) continue;
    // The id is lower case while the label keeps the reported letters: " myAgent " gives "myagent"
    // and "MyAgent".
    const QString type = client.clientType.trimmed().toLower();
    const QString label = labelOf(client.clientType);
    auto* row = new core::SettingsTile(label, client.command, theme::AppIcon::terminal,
                                       theme::AppIcon::download);
    row->setObjectName(QStringLiteral("agentClientInstall_") + type);
    row->setTappable(true);
    QPointer<ConnectorController> controller = controller_;
    connect(row, &core::SettingsTile::tapped, this, [this, controller, type, label] {
      if (!controller) return;
      auto showing = showAgentClientInstallDialog(this, controller.data(), type, label, {});
      Q_UNUSED(showing);
    });
    rows << row;
  }
  if (rows.isEmpty()) return;
  card_ = core::settingsCard(rows, this);
  layout()->addWidget(card_);
}

} // namespace yorb::connector
