/*
 * Fills the shared hooks through which other code asks for media players, so that this code need
 * not know the player classes. Each hook is a callback that only runs when a player or a URL is
 * asked for.
 */
#include "chat/composer/ui/ChatMediaPlayers.h"

#include "chat/composer/LocalTailnetMediaProxy.h"
#include "chat/composer/ui/AudioMessagePlayer.h"
#include "chat/composer/ui/ChatVideoView.h"
#include "chat/composer/ui/ImageGalleryView.h"
#include "media/MediaUrls.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"
#include "richtext/ui/ChatMarkdownVideo.h"

namespace yorb::chat {

void installChatMediaPlayers() {
  setTailnetMediaRewriter([](QUrl url) { return proxiedMediaUri(std::move(url)); });
  setGalleryVideoPageFactory([](const QUrl& url, const QString& title, bool active,
                                std::function<void(bool)> onScrub,
                                std::function<void()> close) -> QWidget* {
    // No parent is passed on, so the caller that asked for the page has to take it over. The two
    // callbacks arrive by value and are moved into it.
    return new ChatVideoPage(url, title, active, std::move(onScrub), std::move(close));
  });
  richtext::ChatMarkdownEmbedFactory::shared().audio = [](const richtext::ChatMarkdownEmbed& audio,
                                                          bool isInline) -> QWidget* {
    return makeAudioMessagePlayer(audio.src, audio.title, isInline);
  };
  // A video of a message text opens without a title, playing at once.
  richtext::ChatMarkdownVideo::setPageOpener(
      [](QWidget* from, const QUrl& url) { openChatVideoPage(from, url, QString()); });
}

} // namespace yorb::chat
