#pragma once

// Plugs the chat's media players in where other screens ask for them: the gallery's video page,
// the audio element of rich text, and the tailnet proxy that players open tailnet URLs through.

namespace yorb::chat {

void installChatMediaPlayers();

} // namespace yorb::chat
