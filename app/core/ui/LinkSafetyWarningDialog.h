#pragma once

#include "core/async/Task.h"
#include "core/links/LinkSafetyVerdict.h"
#include "core/theme/AppIcons.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace yorb::core {

// The host shown in the warning: the verdict's canonical host, else the link's own host, else the
// link text itself when it does not parse.
QString linkHostOf(const QString& link);
QString linkSafetyShownHost(const QString& link, const LinkSafetyVerdict& verdict);

// The warning before a suspicious link opens: the icon and title in the accent colour, the body,
// the host the link really leads to, and two actions; the first as a plain text button, the
// second filled in the accent colour. Each action closes with its own value.
class LinkSafetyWarningDialog : public QWidget {
  Q_OBJECT
public:
  struct Action {
    QString label;
    bool value = false;
  };
  struct Content {
    QString link;
    LinkSafetyVerdict verdict;
    QColor accent;
    theme::AppIcon icon = theme::AppIcon::warning;
    QString title;
    QString body;
    Action first;
    Action second;
  };

  static constexpr QRgb kAmber800 = 0xFFFF8F00;

  // The warning as the link opener shows it: amber, the warning sign, the translated texts,
  // proceed (true) as the quiet action and back (false) as the filled one.
  static Content standardContent(const QString& link, const LinkSafetyVerdict& verdict);

  LinkSafetyWarningDialog(Content content, std::function<void(bool)> close,
                          QWidget* parent = nullptr);

  const Content& content() const { return content_; }
  QLabel* hostLabel() const { return host_; }
  QPushButton* firstButton() const { return first_; }
  QPushButton* secondButton() const { return second_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  Content content_;
  QLabel* host_ = nullptr;
  QPushButton* first_ = nullptr;
  QPushButton* second_ = nullptr;
};

// Opens the warning as a modal dialog that a click beside it does not close; true only when the
// user chose to proceed (closing it any other way gives false).
Task<bool> showLinkSafetyWarningDialog(QString link, LinkSafetyVerdict verdict);

} // namespace yorb::core
