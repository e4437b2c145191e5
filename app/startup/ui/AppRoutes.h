#pragma once

// The application's route table: the 41 named routes in their order, each with its page, its
// binding, its transition and its flags. Built once per process.

#include "core/routes/RouteDefinition.h"

#include <QList>

namespace yorb::startup {

const QList<core::RouteDefinition>& appRoutes();

} // namespace yorb::startup
