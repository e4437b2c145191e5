#pragma once

// ReportController: the controller of the abuse report page. Until that area is built this is its
// inert stand-in: the route's binding registers it, so the route creates it and closes it already,
// and it does nothing else.

#include <QObject>

namespace yorb::contacts {

class ReportController : public QObject {
  Q_OBJECT
public:
  explicit ReportController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::contacts
