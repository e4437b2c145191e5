#pragma once

// WidgetSiteDetailSheet: one widget site in a bottom sheet: its key, the embed snippet in the
// language the user picks, copying the snippet, rotating the site secret onto the clipboard (it is
// never shown), and the ways to editing and deleting the site.

#include "core/async/Task.h"
#include "core/ui/ActionSheet.h"
#include "settings/WidgetSite.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace yorb::im {
class SessionService;
}
namespace yorb::core {
class ModalRoute;
}

namespace yorb::settings {

class WidgetSiteDetailSheet : public core::BottomSheetPanel {
  Q_OBJECT
public:
  WidgetSiteDetailSheet(WidgetSite site, QString embedCode, std::function<void()> onEdit,
                        std::function<void()> onDelete, im::SessionService* sessions,
                        core::ModalRoute* route);

  std::optional<QString> chosenLocale() const { return chosenLocale_; }
  void chooseLocale(std::optional<QString> locale);
  // What copy puts on the clipboard and the box shows.
  QString snippet() const;
  QComboBox* localeBox() const { return locale_; }

  void copySnippet();
  core::Task<void> rotateSecret();
  void edit();
  void remove();

private:
  WidgetSiteDetailSheet(QWidget* body, QScrollArea* scroll, WidgetSite site, QString embedCode,
                        std::function<void()> onEdit, std::function<void()> onDelete,
                        im::SessionService* sessions, core::ModalRoute* route);
  void close();

  WidgetSite site_;
  QString embedCode_;
  std::function<void()> onEdit_;
  std::function<void()> onDelete_;
  QPointer<im::SessionService> sessions_;
  QPointer<core::ModalRoute> route_;
  std::optional<QString> chosenLocale_;
  QComboBox* locale_ = nullptr;
  QLabel* snippetLabel_ = nullptr;
};

// Opens the sheet on `context`'s window; completes when it has closed.
core::Task<void> showWidgetSiteDetailSheet(const QWidget* context, WidgetSite site,
                                           QString embedCode, std::function<void()> onEdit,
                                           std::function<void()> onDelete,
                                           im::SessionService* sessions);

} // namespace yorb::settings
