#pragma once

// The add-friend dialog (the controller's shared user search, with a send button per hit) and the
// new-group dialog (a name, then the group's chat). Both close on a click beside them.

#include <QWidget>

namespace yorb::contacts {

class ContactsController;

// Resets the controller's search first, so the contacts tab leaves its search state too.
void openAddFriendDialog(const QWidget* context, ContactsController& controller);
void openNewGroupDialog(const QWidget* context, ContactsController& controller);
// Closes whichever of the two is open; nothing when none is.
void closeOpenContactsDialog();

} // namespace yorb::contacts
