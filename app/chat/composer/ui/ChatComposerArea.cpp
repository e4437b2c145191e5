/*
 * Builds the composer below the message list: hints, toolbar, mention list, input row and sliding
 * attachment menu, with a forward bar that takes their place in selection mode. Notifiers on the
 * controller and its composer state call a few refresh methods, each of which reads the current
 * state anew and pushes it into the widgets. User actions go the other way, through the state's
 * methods or its optional hooks. The menu opens by animating the height hint of a clip around it.
 * An application-wide event filter holds that slide while a mouse button is down and drops the
 * focus on presses outside the input area.
 */
#include "chat/composer/ui/ChatComposerArea.h"

#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/composer/AttachmentSources.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/ui/ChatAttachmentMenuPanel.h"
#include "chat/composer/ui/ChatForwardBar.h"
#include "chat/composer/ui/ComposerMentionList.h"
#include "chat/composer/ui/ComposerSectionViews.h"
#include "chat/composer/ui/ComposerTextField.h"
#include "chat/ui/AgentToolbarRow.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <optional>

namespace yorb::chat {

namespace {

constexpr int kMenuAnimationMs = 180;
// Counted twice on purpose: as the clip layout's top margin and as part of the slide's target
// height. The two must agree, or the open menu is cut off or leaves a gap.
constexpr int kMenuTopGap = 8;

// Makes an endless animation of one turn per second that repaints its owner on each step. It
// belongs to the owner and stands still until started.
QVariantAnimation* spinner(QWidget* owner) {
  auto* spin = new QVariantAnimation(owner);
  spin->setStartValue(0.0);
  spin->setEndValue(360.0);
  spin->setDuration(1000);
  spin->setLoopCount(-1);
  QObject::connect(spin, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
  return spin;
}

void paintRing(QPainter& p, const QRectF& box, qreal angle, const QColor& color) {
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt measures arcs in sixteenths of a degree, counterclockwise, so the negated angle turns the
  // ring clockwise. The span of 270 degrees leaves a quarter open, which makes the turning
  // visible. The box shrinks by one pixel because the pen is two wide.
  p.drawArc(box.adjusted(1, 1, -1, -1), int(-angle * 16), 270 * 16);
}

// The clip the attachment menu slides in: its height is a size hint that only the next layout
// applies, so its geometry is always the frame on screen (a fixed height would resize it at once
// and leave its place to a layout still to come).
class MenuSlideClip : public QWidget {
public:
  using QWidget::QWidget;
  void setSlideHeight(int height) {
    // A new height replaces a pinned one, so a later unpin() cannot bring back an outdated target.
    // This must happen even when the height itself does not change.
    held_.reset();
    if (height == height_) return;
    height_ = height;
    updateGeometry();
  }
  int slideHeight() const { return height_; }
  // Keeps the height on screen until unpin(), also against a frame already set and not laid out.
  void pinAtShown() {
    // If the shown and the wanted height agree there is nothing to hold. This also lets a second
    // press during a pin leave the remembered target alone, since by then the wanted height is the
    // shown one.
    if (isHidden() || height() == height_) return;
    const int target = height_;
    setSlideHeight(height());
    // Set last, because setSlideHeight() clears it. With a wanted height of 190 and 120 on screen,
    // the clip now asks for 120 and remembers 190 for unpin().
    held_ = target;
  }
  void unpin() {
    // Works on a copy, as setSlideHeight() resets the member while the value is still needed.
    if (const std::optional<int> target = held_) setSlideHeight(*target);
  }
  bool pinned() const { return held_.has_value(); }
  QSize sizeHint() const override { return {QWidget::sizeHint().width(), height_}; }
  // The same height as the size hint, so that the layout does not squeeze the clip below the
  // current frame.
  QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), height_}; }

private:
  int height_ = 0;
  std::optional<int> held_;
};

MenuSlideClip* slideClip(QWidget* clip) {
  // Valid only because the constructor makes the clip as a MenuSlideClip; the cast itself checks
  // nothing.
  return static_cast<MenuSlideClip*>(clip);
}

// The input area's container: the surface with a light shadow above it.
class InputAreaFrame : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const theme::Theme& t = core::themeOf(this);
    p.fillRect(rect(), t.colors.surface);
    // The shade lies in the widget's own top four pixels, since a widget cannot paint outside its
    // rectangle. It fades downwards and is stronger in a dark theme.
    QLinearGradient shade(0, 0, 0, 4);
    shade.setColorAt(0, theme::withOpacity(t.colors.shadow, t.isDark() ? 0.35 : 0.08));
    shade.setColorAt(1, theme::withOpacity(t.colors.shadow, 0));
    p.fillRect(QRect(0, 0, width(), 4), shade);
  }
};

// The field's rounded fill, under the text field and its expand button.
class FieldStack : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(t.input.fill.isValid() ? t.input.fill : t.colors.background);
    // Half the height while the field is low, which gives a pill shape, and never more than 20: a
    // height of 36 gives 18, a height of 90 gives 20.
    const qreal r = std::min<qreal>(20, height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
  }
};

// The disabled fill of the theme, else its surface colour.
QColor disabledFill(const theme::Theme& t) {
  const QColor c = theme::withOpacity(t.colors.onSurface, 0.12);
  return c.isValid() ? c : t.colors.surface;
}

} // namespace

// ---- Buttons

ComposerSendButton::ComposerSendButton(QWidget* parent)
    : QAbstractButton(parent), spin_(spinner(this)) {
  setObjectName(QStringLiteral("chat_send_button"));
  setToolTip(i18n::tr(u"chat_send"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

// May be called again with the same value: starting an animation that already runs does nothing,
// so the ring does not jump back.
void ComposerSendButton::setUploading(bool uploading) {
  uploading_ = uploading;
  if (uploading)
    spin_->start();
  else
    spin_->stop();
  // Needed when the upload ends, as a stopped spinner no longer triggers repaints.
  update();
}

void ComposerSendButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // 2 pixels above the row's bottom.
  const QRectF circle(0, 0, 40, 40);
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? t.colors.primary : disabledFill(t));
  p.drawEllipse(circle);
  // The area disables the button during an upload, so the circle has its faded fill here and the
  // ring in the primary colour stands out on it.
  if (uploading_) {
    paintRing(p, QRectF(10, 10, 20, 20), spin_->currentValue().toReal(), t.colors.primary);
    return;
  }
  core::paintIcon(p, circle, theme::AppIcon::send, 22,
                  isEnabled() ? QColor(Qt::white) : theme::withOpacity(t.colors.onSurface, 0.38));
}

ComposerAttachToggle::ComposerAttachToggle(QWidget* parent)
    : QAbstractButton(parent), spin_(spinner(this)) {
  setObjectName(QStringLiteral("chat_attachment_menu_toggle_button"));
  setToolTip(i18n::tr(u"chat_attachment_menu_toggle"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

void ComposerAttachToggle::setUploading(bool uploading) {
  uploading_ = uploading;
  if (uploading)
    spin_->start();
  else
    spin_->stop();
  update();
}

void ComposerAttachToggle::setOpen(bool open) {
  open_ = open;
  update();
}

void ComposerAttachToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const QRectF box(0, 0, 40, 40);
  // The ring replaces the icon, whether the menu is open or not.
  if (uploading_) {
    paintRing(p, QRectF(10, 10, 20, 20), spin_->currentValue().toReal(), t.colors.primary);
    return;
  }
  core::paintIcon(p, box, open_ ? theme::AppIcon::close : theme::AppIcon::addCircleOutline, 28,
                  open_ ? t.colors.primary : t.colors.onSurfaceVariant);
}

ComposerExpandButton::ComposerExpandButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("chat_input_expand_button"));
  setToolTip(i18n::tr(u"chat_input_expand"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

void ComposerExpandButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.setPen(Qt::NoPen);
  // Nearly opaque, so that text running under the button does not disturb its icon.
  p.setBrush(theme::withOpacity(t.colors.surface, 0.94));
  p.drawEllipse(QRectF(rect()));
  core::paintIcon(p, QRectF(rect()), theme::AppIcon::openInFull, 14, t.colors.onSurfaceVariant);
}

// ---- Area

ChatComposerArea::ChatComposerArea(ChatController& controller, std::function<void()> dismissFocus,
                                   QWidget* parent)
    : QWidget(parent), c_(controller), dismissFocus_(std::move(dismissFocus)) {
  setObjectName(QStringLiteral("chat_composer_area"));
  // The size hint is the upper limit of the height: the composer does not take spare room from the
  // message list.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Holds everything that selection mode hides; the forward bar is its sibling in the root layout.
  column_ = new QWidget(this);
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  picker_ = new ComposerVisibleToPicker(c_, column_);
  column->addWidget(picker_);
  column->addWidget(new ComposerVisibleToIndicator(c_, column_));
  column->addWidget(new ComposerQueueEditHint(c_, column_));
  column->addWidget(new ComposerRevokedHint(c_, column_));
  column->addWidget(new ComposerReplyPreview(c_, column_));

  toolbarHost_ = new QWidget(column_);
  toolbarHost_->setObjectName(QStringLiteral("chat_agent_toolbar_container"));
  auto* toolbarColumn = new QVBoxLayout(toolbarHost_);
  toolbarColumn->setContentsMargins(0, 0, 0, 0);
  toolbarHost_->hide();
  // Installed after the layout was made: a layout is a child too, and its arrival would already
  // have made eventFilter() show the host. The toolbar row added below does trigger that.
  toolbarHost_->installEventFilter(this);
  column->addWidget(toolbarHost_);
  // The row shows and hides the host itself, by what the session's toolbar holds.
  toolbarColumn->addWidget(new AgentToolbarRow(c_, toolbarHost_));
  column->addWidget(new ComposerMentionList(c_, composerFontScale(), column_));

  inputArea_ = new InputAreaFrame(column_);
  inputArea_->setObjectName(QStringLiteral("chat_input_area_container"));
  inputColumn_ = new QVBoxLayout(inputArea_);
  inputColumn_->setContentsMargins(8, 8, 8, 8);
  inputColumn_->setSpacing(0);
  stripSlot_ = new QWidget(inputArea_);
  stripSlot_->setObjectName(QStringLiteral("chat_staged_strip_slot"));
  new QVBoxLayout(stripSlot_);
  stripSlot_->layout()->setContentsMargins(0, 0, 0, 8);
  stripSlot_->hide();
  // The slot stays hidden until a child is put into it, which eventFilter() notices. As with the
  // toolbar host, the layout has to exist first.
  stripSlot_->installEventFilter(this);
  inputColumn_->addWidget(stripSlot_);

  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  toggle_ = new ComposerAttachToggle(inputArea_);
  // Aligned to the bottom, as is the send button, so both stay beside the last line when the field
  // grows.
  row->addWidget(toggle_, 0, Qt::AlignBottom);
  fieldStack_ = new FieldStack(inputArea_);
  auto* stackLayout = new QVBoxLayout(fieldStack_);
  stackLayout->setContentsMargins(0, 0, 0, 0);
  field_ = new ComposerTextField(c_, fieldStack_);
  field_->setFontScale(composerFontScale());
  stackLayout->addWidget(field_);
  // Not part of the stack's layout, because it floats over the text; placeExpandButton() positions
  // it, and the filter on the stack calls that again on a resize or a change of direction.
  expand_ = new ComposerExpandButton(fieldStack_);
  expand_->hide();
  fieldStack_->installEventFilter(this);
  row->addWidget(fieldStack_, 1, Qt::AlignBottom);
  row->addSpacing(4);
  send_ = new ComposerSendButton(inputArea_);
  row->addWidget(send_, 0, Qt::AlignBottom);
  inputColumn_->addLayout(row);

  menuClip_ = new MenuSlideClip(inputArea_);
  menuClip_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  menuClip_->setObjectName(QStringLiteral("chat_attachment_menu_clip"));
  auto* clipLayout = new QHBoxLayout(menuClip_);
  // The slide, not the panel, sets the clip's height.
  clipLayout->setSizeConstraint(QLayout::SetNoConstraint);
  clipLayout->setContentsMargins(0, kMenuTopGap, 0, 0);
  menu_ = new ChatAttachmentMenuPanel(menuClip_);
  clipLayout->addWidget(menu_, 1, Qt::AlignTop | Qt::AlignHCenter);
  menuClip_->hide();
  inputColumn_->addWidget(menuClip_);
  column->addWidget(inputArea_);
  root->addWidget(column_);

  menuAnimation_ = new QVariantAnimation(this);
  menuAnimation_->setDuration(kMenuAnimationMs);
  QEasingCurve easeOut(QEasingCurve::BezierSpline);
  // An ease-out curve: the slide starts fast and slows towards its end.
  easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  menuAnimation_->setEasingCurve(easeOut);
  connect(menuAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { slideClip(menuClip_)->setSlideHeight(v.toInt()); });
  connect(menuAnimation_, &QVariantAnimation::finished, this, [this] {
    // Asks the controller, not the animation, because only a closed menu may be hidden. Hiding the
    // clip takes it out of the layout along with its spacing.
    if (!c_.attachmentMenuOpen()) menuClip_->hide();
  });

  // The handlers below keep a reference to this state, and the area keeps one to the controller,
  // so the controller has to outlive this widget.
  ChatComposerState& state = c_.composerState();
  forward_ = new ChatForwardBar([this] { c_.exitSelectionMode(); },
                                [&state] { state.forwardSelected(true); },
                                [&state] { state.forwardSelected(false); }, this);
  root->addWidget(forward_);

  connect(toggle_, &QAbstractButton::clicked, this, [&state] { state.toggleAttachmentMenu(); });
  connect(send_, &QAbstractButton::clicked, this, [&state] { state.send(); });
  connect(expand_, &QAbstractButton::clicked, this, [&state] {
    // The hook is read at the click, so it can be set after the area has been built.
    if (state.hooks.openExpandedEditor) state.hooks.openExpandedEditor();
  });

  const auto controls = [this] { refreshControls(); };
  // The returned notifiers must be kept: destroying one ends its subscription.
  notifiers_.push_back(state.bindableUploadingAttachments().addNotifier(controls));
  notifiers_.push_back(c_.bindableTooLong().addNotifier(controls));
  notifiers_.push_back(c_.bindableComposerExpanded().addNotifier(controls));
  notifiers_.push_back(c_.bindableAttachmentMenuOpen().addNotifier([this] {
    refreshControls();
    animateMenu(c_.attachmentMenuOpen());
  }));
  // The state that decides which entries the menu offers and how visible-to looks. The upload
  // state is not in this group; refreshControls() passes it on without touching the entries.
  const auto menu = [this] { refreshMenu(); };
  notifiers_.push_back(c_.bindableSessionType().addNotifier(menu));
  notifiers_.push_back(state.bindableVisibleToSelection().addNotifier(menu));
  notifiers_.push_back(state.bindableVisibleToPickerOpen().addNotifier(menu));
  notifiers_.push_back(state.bindableGroupTargetAgentId().addNotifier(menu));
  notifiers_.push_back(c_.bindableSelectionMode().addNotifier([this] { refreshMode(); }));
  notifiers_.push_back(c_.bindableSelectedCount().addNotifier([this] { refreshMode(); }));
  const auto insets = [this] { refreshInsets(); };
  notifiers_.push_back(c_.bindableComposerBottomInset().addNotifier(insets));
  notifiers_.push_back(c_.bindableMeasuredInset().addNotifier(insets));
  notifiers_.push_back(c_.bindableComposerFocused().addNotifier(insets));
  // Watches the whole application, since a press outside the composer goes to widgets this class
  // does not know. Installed only now that the widgets and the animation the filter uses exist.
  qApp->installEventFilter(this);
  // Notifiers report changes only, so the state as it is now has to be applied by hand once.
  refreshControls();
  refreshMenu();
  refreshMode();
  refreshInsets();
  // A menu already open shows at once.
  if (c_.attachmentMenuOpen()) {
    menuClip_->show();
    slideClip(menuClip_)->setSlideHeight(menu_->sizeHint().height() + kMenuTopGap);
  }
}

ChatComposerArea::~ChatComposerArea() {
  // Ends the filtering before the members and child widgets it uses are destroyed.
  qApp->removeEventFilter(this);
}

// Shows exactly one of the two parts, the composer column or the forward bar, and keeps the bar's
// count current.
void ChatComposerArea::refreshMode() {
  const bool selecting = c_.selectionMode();
  column_->setVisible(!selecting);
  forward_->setVisible(selecting);
  forward_->setCount(c_.selectedCount());
}

// Applies the upload, length, expanded and menu state to the input row. It sets everything each
// time, so it can be called after any change and in any order with the other refresh methods.
void ChatComposerArea::refreshControls() {
  const bool uploading = c_.composerState().isUploadingAttachments();
  toggle_->setUploading(uploading);
  toggle_->setEnabled(!uploading);
  toggle_->setOpen(c_.attachmentMenuOpen());
  field_->setReadOnly(uploading);
  send_->setUploading(uploading);
  // A text that is too long blocks only sending; the field stays editable so that it can be
  // shortened.
  send_->setEnabled(!uploading && !c_.tooLong());
  expand_->setVisible(c_.composerExpanded());
  placeExpandButton();
  menu_->setEntriesEnabled(!uploading);
}

// Collects the menu's inputs from scratch and hands them over in one go. A callback left empty
// hides its optional entry. The panel decides itself whether its cells can stay, so calling this
// without a real change is cheap.
void ChatComposerArea::refreshMenu() {
  ChatComposerState& state = c_.composerState();
  ChatAttachmentMenuInputs in;
  in.enabled = !state.isUploadingAttachments();
  in.isGroup = c_.isGroup();
  // An open picker counts as active even before anything has been selected in it.
  in.visibleToActive = !state.visibleToSelection().isEmpty() || state.visibleToPickerOpen();
  QPointer<ChatComposerArea> self = this;
  in.onImage = [self] {
    if (self) self->chooseSource(false);
  };
  in.onVideo = [self] {
    if (self) self->chooseSource(true);
  };
  in.onFile = [&state, this] {
    c_.closeAttachmentMenu();
    if (state.hooks.pickAndSendFile) state.hooks.pickAndSendFile();
  };
  in.onToggleVisibleTo = [&state, this] {
    c_.closeAttachmentMenu();
    // Changing this flag notifies refreshMenu(), which replaces the panel's inputs while this very
    // callback is running.
    state.setVisibleToPickerOpen(!state.visibleToPickerOpen());
  };
  const bool privateAgent = c_.isPrivateAgentChat();
  // Remote files and the output directory are offered together, under one condition.
  if (offersBrowseRemote(privateAgent, state.groupTargetAgentId())) {
    in.onBrowseRemote = [&state, this] {
      c_.closeAttachmentMenu();
      if (state.hooks.attachRemoteFiles) state.hooks.attachRemoteFiles();
    };
    in.onPickOutputDir = [this] {
      auto picking = c_.insertRemoteOutputDirectory();
      Q_UNUSED(picking);
    };
  }
  // The voice entries of a private chat with an agent peer.
  std::optional<qint64> providerType;
  bool voiceCall = false;
  bool voiceBrain = false;
  core::ServiceRegistry& registry = c_.registry();
  // Goes from the session to its peer id, then to the agent with that id and its provider type. If
  // a step finds nothing, the type stays empty and voiceEntriesFor() is told so.
  if (privateAgent) {
    QString peer;
    if (im::ImService* im = c_.chatService())
      if (const auto session = im->findSession(c_.sessionId()))
        peer = text::trimmed(session->peerId);
    if (!peer.isEmpty() && registry.isRegistered<agents::AgentService>())
      if (auto* agents = registry.find<agents::AgentService>())
        for (const agents::Agent& agent : agents->agents.value())
          if (agent.id == peer) {
            providerType = agent.providerType;
            break;
          }
    if (registry.isRegistered<core::FeatureFlagService>())
      if (auto* flags = registry.find<core::FeatureFlagService>()) {
        voiceCall = flags->isEnabled(u"voice_call");
        voiceBrain = flags->isEnabled(u"voice_brain");
      }
  }
  const VoiceEntryOffer voice = voiceEntriesFor(privateAgent, providerType, voiceCall, voiceBrain);
  if (voice.voiceCall)
    in.onVoiceCall = [&state, this, providerType] {
      c_.closeAttachmentMenu();
      // Only a known voice agent is called; for another peer the entry only closes the menu.
      if (providerType == 4 && state.hooks.startVoiceCall) state.hooks.startVoiceCall();
    };
  if (voice.voiceBrain)
    in.onVoiceBrain = [&state, this] {
      c_.closeAttachmentMenu();
      if (state.hooks.requestAgentVoiceCall) state.hooks.requestAgentVoiceCall();
    };
  menu_->setInputs(std::move(in));
}

// Starts the choice of an image or a video. The pick hook's argument says whether the camera is to
// be used; without a usable camera the sheet is skipped and the hook gets false.
void ChatComposerArea::chooseSource(bool video) {
  c_.closeAttachmentMenu();
  // The sheet answers later, when the controller may be gone, so the continuation checks this
  // pointer before using it.
  QPointer<ChatController> controller = &c_;
  // Without a working camera entry the choice has one answer: the gallery, at once.
  const auto& canCapture = AttachmentSources::current().canCapture;
  // An unset capture check counts as no camera.
  if (!canCapture || !canCapture(video)) {
    const ChatComposerHooks& hooks = c_.composerState().hooks;
    const auto& pick = video ? hooks.pickAndSendVideo : hooks.pickAndSendImage;
    if (pick) pick(false);
    return;
  }
  pickImageSource(this).then(
      this, [controller, video](std::optional<ChatAttachmentSourceAction> action) {
        if (!controller || !action) return;
        const bool camera = *action == ChatAttachmentSourceAction::camera;
        // Looked up again after the sheet has closed, since the hooks may have been replaced in
        // the meantime.
        const ChatComposerHooks& hooks = controller->composerState().hooks;
        const auto& pick = video ? hooks.pickAndSendVideo : hooks.pickAndSendImage;
        if (pick) pick(camera);
      });
}

// Turns the computed insets into layout margins: the bottom inset goes below the whole area, the
// inner padding inside the input area.
void ChatComposerArea::refreshInsets() {
  ComposerInsetInputs in;
  in.active = c_.isInputActive();
  in.keyboardInset = c_.bindableKeyboardHeight().value();
  in.composerInset = c_.composerBottomInset();
  in.measuredInset = c_.bindableMeasuredInset().value();
  insets_ = computeComposerInsets(in);
  // NaN has to be caught before the conversion, because turning it into an int is undefined. It
  // falls back to 0 here and to the usual margin of 8 below; other values are rounded, so 33.6
  // gives 34.
  const int bottom = std::isnan(insets_.bottomInset) ? 0 : int(std::round(insets_.bottomInset));
  const int inner =
      std::isnan(insets_.innerBottomPadding) ? 8 : int(std::round(insets_.innerBottomPadding));
  layout()->setContentsMargins(0, 0, 0, bottom);
  inputColumn_->setContentsMargins(8, 8, 8, inner);
}

// Starts from the clip's current height, so a slide that is turned around midway continues from
// there: closing at 90 runs from 90 to 0. Opening aims at the panel's hint plus the gap, 182 + 8 =
// 190.
void ChatComposerArea::animateMenu(bool open) {
  const int target = open ? menu_->sizeHint().height() + kMenuTopGap : 0;
  menuAnimation_->stop();
  // Shown before the slide starts, since a hidden clip gets no room from the layout. When closing,
  // it stays visible until the animation has finished.
  if (open) menuClip_->show();
  menuAnimation_->setStartValue(slideClip(menuClip_)->slideHeight());
  menuAnimation_->setEndValue(target);
  menuAnimation_->start();
}

// Jumps to the end of a running slide. A slide paused by a held button is not running and is left
// as it is.
void ChatComposerArea::finishMenuAnimation() {
  if (menuAnimation_->state() != QAbstractAnimation::Running) return;
  menuAnimation_->setCurrentTime(menuAnimation_->duration());
  menuAnimation_->stop();
  slideClip(menuClip_)->setSlideHeight(menuAnimation_->endValue().toInt());
  if (!c_.attachmentMenuOpen()) menuClip_->hide();
}

// Puts the button two pixels from the top and the trailing edge. In a stack 260 wide, a button 28
// wide goes to 260 - 28 - 2 = 230 before mirroring for the layout direction.
void ChatComposerArea::placeExpandButton() {
  // In the field's top corner on the trailing side.
  expand_->move(
      core::Mirror(fieldStack_).x(fieldStack_->width() - expand_->width() - 2, expand_->width()),
      2);
  // The text field is a sibling that fills the stack, so the button has to be on top to be seen
  // and clicked.
  expand_->raise();
}

void ChatComposerArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The message list keeps its bottom or its anchor while the composer grows or shrinks.
  c_.scheduleViewportIntent();
}

// Sees the events of the watched children and, through the application, those of other widgets. It
// only reacts and passes each event on, so a press that drops the focus still reaches its target.
bool ChatComposerArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fieldStack_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
    placeExpandButton();
  if ((watched == toolbarHost_ || watched == stripSlot_) && event->type() == QEvent::ChildAdded)
    static_cast<QWidget*>(watched)->show();
  // The menu's slide holds still while a button is held in this window, at the frame on screen
  // (a busy machine may hold a later frame, even the last, whose layout has not run yet): what the
  // slide moves (an entry, the toggle, the field) stays under the pointer from the press to the
  // release, so a click that lands during the slide still clicks.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == window()) {
    // Paused before pinning, so that no further frame changes the height being held.
    if (menuAnimation_->state() == QAbstractAnimation::Running) menuAnimation_->pause();
    // Also needed when the animation has ended but the layout has not yet applied its last height.
    slideClip(menuClip_)->pinAtShown();
  }
  if ((event->type() == QEvent::MouseButtonRelease ||
       (event->type() == QEvent::WindowDeactivate && watched == window())) &&
      (menuAnimation_->state() == QAbstractAnimation::Paused || slideClip(menuClip_)->pinned()))
    // Once the release has reached its widget, whose click may already have turned the slide.
    QTimer::singleShot(0, this, [this] {
      // Checked again because the click may have started a new slide through animateMenu(), which
      // is then running and needs no resume. Its first new height has dropped the pin as well, so
      // unpin() acts only if a height is still being held back.
      if (menuAnimation_->state() == QAbstractAnimation::Paused) menuAnimation_->resume();
      slideClip(menuClip_)->unpin();
    });
  // A press outside the input area takes the focus from the composer.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    // An open menu counts like a focused composer here. Presses in other windows, and presses
    // while the area is hidden, are ignored.
    auto* widget = static_cast<QWidget*>(watched);
    const bool inside = widget == inputArea_ || inputArea_->isAncestorOf(widget);
    if (!inside && widget->window() == window() && isVisible() &&
        (c_.composerFocus().hasFocus() || c_.attachmentMenuOpen()) && dismissFocus_)
      dismissFocus_();
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace yorb::chat
