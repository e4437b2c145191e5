#pragma once

// The relay gateway page's dialogs: the model picker, the add-mapping dialog with its suggestion
// chips, and the top-up dialog with its payment channels and amount rule.

#include "connector/relay/GatewayRelayRecords.h"
#include "core/async/Task.h"

#include <QAbstractButton>
#include <QPair>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::connector {

class GatewayRelayService;
class TopupFormState;

// A small rounded chip that puts its text somewhere when tapped.
class RelayChip : public QAbstractButton {
  Q_OBJECT
public:
  explicit RelayChip(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  bool hovered_ = false;
};

// Children laid out left to right, wrapping onto more lines when the width runs out.
class RelayWrapRow : public QWidget {
  Q_OBJECT
public:
  explicit RelayWrapRow(QWidget* parent = nullptr);
  void addItem(QWidget* item);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  int place(int width, bool apply) const;
  QList<QWidget*> items_;
};

// One model of the picker: its name and, small, its provider and prices.
class RelayModelOption : public QAbstractButton {
  Q_OBJECT
public:
  RelayModelOption(const GatewayModel& model, QWidget* parent = nullptr);
  QString modelName() const { return model_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  QString model_;
  QString detail_;
  bool hovered_ = false;
};

// The picker: the chosen model's name, or none for cancel or a tap outside.
core::Task<std::optional<QString>> pickRelayModel(const QWidget* context, QString title,
                                                  QList<GatewayModel> models);

// The add-mapping form; public for the dialog's tests.
class AddMappingForm : public QWidget {
  Q_OBJECT
public:
  explicit AddMappingForm(const QList<GatewayModel>& models, QWidget* parent = nullptr);

  QLineEdit* clientField() const { return client_; }
  QComboBox* targetBox() const { return target_; }
  QList<RelayChip*> chips() const { return chips_; }
  // The pair to add, or none with the incomplete toast shown.
  std::optional<QPair<QString, QString>> result() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  QLineEdit* client_;
  QComboBox* target_;
  QList<RelayChip*> chips_;
};

// Closes with (client model name, target model name), or none.
core::Task<std::optional<QPair<QString, QString>>> showAddMappingDialog(const QWidget* context,
                                                                        QList<GatewayModel> models);

// The top-up form: channel segments, the amount field with the channel's symbol and label, the
// hint, and the two actions; it disables itself while an order is being created.
class TopupForm : public QWidget {
  Q_OBJECT
public:
  TopupForm(GatewayRelayService* service, QWidget* parent = nullptr);

  TopupFormState* state() const { return state_; }
  QList<QAbstractButton*> segments() const { return segments_; }
  QLineEdit* amountField() const { return amount_; }
  QLabel* amountLabel() const { return label_; }
  QLabel* symbolLabel() const { return symbol_; }
  QLabel* hintLabel() const { return hint_; }
  // The actions, made by the dialog and handed back so the form can disable them.
  void setActions(QPushButton* cancel, QPushButton* pay);
  // Runs the submit; `done` gets the order when one came back.
  void submit();

Q_SIGNALS:
  void ordered(const GatewayTopupOrder& order);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void showChannel(int index);
  void showSubmitting(bool submitting);

  TopupFormState* state_;
  QList<QAbstractButton*> segments_;
  QLabel* label_;
  QLabel* symbol_;
  QLineEdit* amount_;
  QLabel* hint_;
  QPushButton* cancel_ = nullptr;
  QPushButton* pay_ = nullptr;
  core::CircularProgressIndicator* spinner_ = nullptr;
};

// Not dismissible by a tap outside; closes with the order, or none on cancel.
core::Task<std::optional<GatewayTopupOrder>> showTopupDialog(const QWidget* context,
                                                             GatewayRelayService* service);

// A button filled with the primary colour, and a quiet text button in it.
QPushButton* relayFilledButton(const QString& label, QWidget* parent = nullptr);
QPushButton* relayTextButton(const QString& label, QWidget* parent = nullptr);
// The filled button as a dialog's last action.
QPushButton* relayDialogFilledButton(const QString& label, QWidget* parent = nullptr);

} // namespace yorb::connector
