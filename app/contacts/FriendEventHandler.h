#pragma once

// FriendEventHandler: applies one friend event to the friend service's lists. Events are safe to
// repeat: a request or friend already present is replaced where it stands, a status is set again,
// deleting an absent friend removes nothing. Each change notifies its list once; an event never
// touches the other list.

#include "core/json/JsonReaders.h"

#include <QString>

#include <optional>

namespace yorb::contacts {

class FriendService;

class FriendEventHandler {
public:
  explicit FriendEventHandler(FriendService& service) : service_(service) {}

  // Gives the reading error of a request or friend object that could not be read; then nothing
  // changed. An event of another name, or without what it needs, changes nothing either.
  std::optional<QString> apply(const json::Json& event);

private:
  FriendService& service_;
};

} // namespace yorb::contacts
