#pragma once

// The eggs pond tab: the search card, the hot list or the search's results as egg cards paged in
// while scrolling, and the detail and agent choice dialogs of an install.

#include "agents/EggMarketService.h"
#include "core/async/Task.h"
#include "records/Agent.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace yorb::core {
class IconButton;
}

namespace yorb::agents {

class EggsPondController;
class EggsPondListView;

// "#RRGGBB" opaque, "#AARRGGBB" with the first two digits as opacity; anything else (no "#",
// other lengths, non-hex digits) is the fallback. QColor's own parser accepts names and "#RGB",
// which the marketplace never means.
QColor eggColor(const QString& text, const QColor& fallback);

// How the detail dialog closed.
enum class EggDetailDialogResult { install };

class EggsPondPage : public QWidget {
  Q_OBJECT
public:
  explicit EggsPondPage(EggsPondController& controller, QWidget* parent = nullptr);
  ~EggsPondPage() override;

  EggsPondController& controller() const { return controller_; }
  QScrollArea* resultList() const { return scroll_; }
  // The card of the egg on view, or null.
  QWidget* cardOf(const QString& eggId) const;

  core::Task<void> openEggDetail(Egg egg);
  core::Task<void> chooseAgentAndInstall(Egg egg);

private:
  void rebuildCards();
  void updateTexts();
  void syncClearButton();

  EggsPondController& controller_;
  QPointer<EggsPondController> guard_; // the route may close the controller first
  std::unique_ptr<EggsPondListView> listView_;
  QLineEdit* field_ = nullptr;
  core::IconButton* clear_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* heading_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* loadingRow_ = nullptr;
  QList<Egg> shown_;
  QHash<QString, QWidget*> cardById_;
  std::vector<QPropertyNotifier> notifiers_;
};

// The detail dialog; install when the user pressed the install button.
core::Task<std::optional<EggDetailDialogResult>> showEggDetailDialog(const QWidget* context,
                                                                     Egg egg, bool installing);
// The agent choice dialog over `agents` (not empty), the first selected; the chosen agent.
core::Task<std::optional<Agent>> showEggAgentChoiceDialog(const QWidget* context, Egg egg,
                                                          QList<Agent> agents);

} // namespace yorb::agents
