#pragma once

// OssService: uploads through presigned object-storage URLs. Until that area is built this is its
// inert stand-in, registered by ensureOssService like the real one.

#include "core/registry/ServiceRegistry.h"

#include <QObject>

namespace yorb::chat {

class OssService : public QObject {
  Q_OBJECT
public:
  explicit OssService(QObject* parent = nullptr) : QObject(parent) {}
};

// The registered OssService; registered first when it is missing.
inline OssService* ensureOssService(core::ServiceRegistry& registry) {
  if (OssService* found = registry.find<OssService>()) return found;
  return registry.put<OssService>(new OssService);
}

} // namespace yorb::chat
