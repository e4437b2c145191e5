#pragma once

// The card under the empty view of a private chat with a coding agent: the directories recently
// bound on the agent's host and a browse button; choosing one binds the open chat to it. It stays
// hidden, taking no space, until the directories are loaded and the reveal delay has passed, so a
// chat whose first messages arrive at once never flashes it.

#include "chat/composer/RecentBoundDirectoryStore.h"
#include "core/async/Task.h"
#include "im/connection/ImScheduler.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace yorb::chat {

// The row label of a path: its last non-blank piece ("\" read as "/"), the whole path for none.
QString quickBindDirectoryLabel(const QString& path);

struct QuickBindDirectoryInputs {
  std::function<core::Task<QList<RecentBoundDirectory>>()> loadRecent;
  // Binds the open chat to the directory; false when it failed (it says so itself).
  std::function<core::Task<bool>(QString path)> bind;
  // The agent host's directory picker; none when the user chose nothing.
  std::function<core::Task<std::optional<QString>>()> pickDirectory;
  double fontScale = 1.0;
  qint64 revealDelayMs = 500;
  // The chat's clock, which must outlive the panel; none: the wall clock.
  im::ImScheduler* scheduler = nullptr;
};

class QuickBindDirectoryPanel : public QWidget {
  Q_OBJECT
public:
  explicit QuickBindDirectoryPanel(QuickBindDirectoryInputs inputs, QWidget* parent = nullptr);
  ~QuickBindDirectoryPanel() override;

  bool isRevealed() const { return revealed_; }
  bool isLoading() const { return loading_; }
  bool isBinding() const { return binding_; }
  QString bindingPath() const { return bindingPath_; }
  QStringList entries() const;
  QList<QAbstractButton*> entryRows() const { return rows_; }
  QAbstractButton* pickButton() const { return pick_; }

  // Lays the card out at a width (at most 360) and returns its height.
  int layoutAt(int width);

  core::Task<void> loadRecentDirectories();
  core::Task<void> pickAndBind();
  // False when the bind failed or another one runs.
  core::Task<bool> bindDirectory(QString path);

Q_SIGNALS:
  // Shown for the first time: the empty view makes room for it.
  void revealed();

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void maybeReveal();
  void rebuildRows();
  void applyBinding();
  int textWidth() const;

  QuickBindDirectoryInputs inputs_;
  std::shared_ptr<im::ImScheduler> ownClock_; // the wall clock when none was given
  im::ImTimer revealTimer_;
  QList<RecentBoundDirectory> entries_;
  bool loading_ = true;
  bool binding_ = false;
  QString bindingPath_;
  bool revealed_ = false;
  bool delayPassed_ = false;

  QScrollArea* scroll_;
  QWidget* list_;
  QList<QAbstractButton*> rows_;
  QAbstractButton* pick_;
  int width_ = 360;
  int headerHeight_ = 0;
};

} // namespace yorb::chat
