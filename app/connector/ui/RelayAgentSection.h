#pragma once

// The last section of the relay gateway page's settings tab: the user's local agents, each with a
// switch between its own model account and the relay gateway, and for the clients that cannot
// choose a model a line with the gateway model it is given. It draws the page state's agents and
// calls its operations; rows follow the state in place while the list of agents stays the same.

#include "connector/relay/GatewayRelayRecords.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace yorb::core {
class CircularProgressIndicator;
class IconButton;
class IconView;
class SettingsSwitch;
} // namespace yorb::core

namespace yorb::connector {

class RelayGatewayPageState;

// The model line of a row: the model (or that none is chosen) with a small edit mark.
class RelayModelLine : public QAbstractButton {
  Q_OBJECT
public:
  explicit RelayModelLine(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  bool hovered_ = false;
};

class RelayAgentRow : public QWidget {
  Q_OBJECT
public:
  RelayAgentRow(RelayGatewayPageState* state, const GatewayAgent& agent, QWidget* parent = nullptr);

  // Shows the agent as the state has it now.
  void apply(const GatewayAgent& agent);
  const GatewayAgent& agent() const { return agent_; }
  QString title() const;
  QString statusText() const;
  // Null for a client that chooses its model itself.
  RelayModelLine* modelLine() const { return modelLine_; }
  core::SettingsSwitch* control() const { return switch_; }
  bool showsProgress() const;

private:
  RelayGatewayPageState* state_;
  GatewayAgent agent_;
  QWidget* markSlot_;
  core::IconView* mark_;
  core::CircularProgressIndicator* progress_;
  QLabel* title_;
  QLabel* status_;
  RelayModelLine* modelLine_ = nullptr;
  core::SettingsSwitch* switch_;
};

class RelayAgentSection : public QWidget {
  Q_OBJECT
public:
  explicit RelayAgentSection(RelayGatewayPageState* state, QWidget* parent = nullptr);

  core::IconButton* refreshButton() const { return refresh_; }
  QList<RelayAgentRow*> rows() const { return rows_; }
  // The line shown without agents, or null.
  QLabel* emptyLine() const { return empty_; }

private:
  void sync();
  void rebuildRows();

  RelayGatewayPageState* state_;
  core::IconButton* refresh_;
  QVBoxLayout* body_;
  QWidget* content_ = nullptr;
  QLabel* empty_ = nullptr;
  QList<RelayAgentRow*> rows_;
};

} // namespace yorb::connector
