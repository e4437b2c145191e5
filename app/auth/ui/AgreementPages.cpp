/*
 * Builds both agreement pages as plain widget trees, entirely inside their constructors. Each page
 * calls buildPage, which lays out the bar, the scroll area and the width-limited list, and hands
 * back the layout of that list. The page then appends its cards to that layout in reading order
 * and ends with a stretch. Texts are looked up during construction and stored in the labels, so a
 * page keeps the language it was built in, while frames, bar and badges read the theme again at
 * each paint.
 */
#include "auth/ui/AgreementPages.h"

#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::auth {

namespace {

constexpr int kCardGap = 16;
// The cap applies to the list, not to the scroll area. In a viewport 1000 px wide the side margins
// of 16 leave 968, of which the list takes 760; in one 600 px wide it takes all 568.
constexpr int kMaxContentWidth = 760;
constexpr int kBadge = 22;

// The bordered frame of a card: the divider colour round the surface, with the card radius.
void paintCardFrame(QWidget* card) {
  QPainter p(card);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(card);
  p.setPen(QPen(t.palette.divider, 1));
  p.setBrush(t.palette.surface);
  // A pen 1 px wide is centred on its path, so the half pixel inset puts the stroke on whole
  // pixels and inside the widget. For a card 300 px wide the path runs from 0.5 to 299.5; without
  // the inset the outer half of the border would be clipped.
  p.drawRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.card,
                    t.radii.card);
}

// The base of the texts in the cards, except the bullet dots. The style comes as a function of the
// theme rather than as a finished style, so callers need no theme at hand when they build a label.
core::ThemedLabel* selectable(const QString& text, core::ThemedLabel::StylePicker style,
                              QWidget* parent) {
  auto* label = new core::ThemedLabel(text, std::move(style), parent);
  // Wrapping makes the label's height depend on its width, which is what lets the cards grow
  // downwards in a narrow window.
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setCursor(Qt::IBeamCursor);
  return label;
}

core::ThemedLabel* bold(const QString& text, QWidget* parent) {
  return selectable(
      text, [](const theme::Theme& t) { return t.text.titleMedium.withWeight(700); }, parent);
}

core::ThemedLabel* body(const QString& text, QWidget* parent) {
  return selectable(
      text, [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.text); },
      parent);
}

// The bar puts the title between the back button and an empty widget of the same size. Both sides
// then take equal room, so the title is centred on the whole bar and not just on the space right
// of the button.
class AgreementAppBar : public QWidget {
public:
  AgreementAppBar(const QString& title, QWidget* parent) : QWidget(parent) {
    setFixedHeight(core::themeOf(this).metrics.toolbarHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    auto* back = new core::IconButton(theme::AppIcon::arrowBack, i18n::tr(u"common_back"), this);
    back->setObjectName(QStringLiteral("agreementBack"));
    connect(back, &core::IconButton::clicked, this, [] {
      // The root router can be null, and a click then does nothing.
      if (core::Router* router = core::Router::root()) router->pop();
    });
    auto* balance = new QWidget(this);
    // Must stay as wide as the back button: a difference between the two would shift the title by
    // half of it.
    balance->setFixedSize(back->sizeHint());
    auto* label = new core::ElidedLabel(
        title, [](const theme::Theme& t) { return t.text.titleLarge; }, this);
    label->setObjectName(QStringLiteral("agreementTitle"));
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(back);
    row->addWidget(label, 1);
    row->addWidget(balance);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const theme::Theme& t = core::themeOf(this);
    p.fillRect(rect(), t.palette.surface);
    // The divider lies inside the bar's own height. With a height of 56 and a thickness of 1 it
    // covers y from 55 to 56, over the surface colour painted just before.
    p.fillRect(
        QRectF(0, height() - t.metrics.dividerThickness, width(), t.metrics.dividerThickness),
        t.palette.divider);
  }
};

// The bordered card every block of the pages sits in.
class AgreementCard : public QWidget {
public:
  explicit AgreementCard(QWidget* parent = nullptr) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
  }
  // The cast holds because the constructor installs a QVBoxLayout and a widget keeps its first
  // layout until that is deleted. Callers add their content through this, with the card as parent.
  QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
  void paintEvent(QPaintEvent*) override { paintCardFrame(this); }
};

// A filled circle with the section's number in it. The number is set once, at construction, and
// the size does not adapt to the digits.
class NumberBadge : public QWidget {
public:
  NumberBadge(int number, QWidget* parent) : QWidget(parent), number_(number) {
    setFixedSize(kBadge, kBadge);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    // Without a pen the ellipse gets no outline and fills the 22 px square exactly; the pen set
    // afterwards is for the digits.
    p.setPen(Qt::NoPen);
    p.setBrush(t.colors.primary);
    p.drawEllipse(rect());
    p.setPen(t.colors.onPrimary);
    p.setFont(t.font(t.text.labelMedium.withWeight(700)));
    p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
  }

private:
  int number_;
};

// Dot and text are separate labels side by side, so the wrapped lines of a long text start under
// its first word and not under the dot.
QWidget* bulletLine(const QString& text, QWidget* parent) {
  auto* line = new QWidget(parent);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(4, 0, 0, 0);
  row->setSpacing(10);
  auto* dot = new core::ThemedLabel(
      QStringLiteral("•"),
      [](const theme::Theme& t) {
        return t.text.bodyLarge.withWeight(900).withColor(t.colors.primary);
      },
      line);
  dot->setAlignment(Qt::AlignTop);
  // Top alignment keeps the dot beside the first line when the text wraps to several.
  row->addWidget(dot, 0, Qt::AlignTop);
  row->addWidget(body(text, line), 1);
  return line;
}

// The page: the app bar over a scrolling, centred list of cards.
QVBoxLayout* buildPage(QWidget* page, const QString& title) {
  // The result is the layout of the inner list, not of the page. Callers reach the list widget
  // through its parentWidget() and use it as the parent of their cards.
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new AgreementAppBar(title, page));
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(QStringLiteral("agreementScroll"));
  // Ties the content's width to the viewport, so that the labels wrap to it.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* outer = new QHBoxLayout(content);
  outer->setContentsMargins(16, 16, 16, 24);
  auto* list = new QWidget(content);
  list->setMaximumWidth(kMaxContentWidth);
  auto* cards = new QVBoxLayout(list);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(kCardGap);
  outer->addWidget(list, 1);
  // QScrollArea takes ownership of the content here, which is why it was made without a parent.
  // The content's layout has to be in place before this call, or the content would not show; the
  // cards may follow later.
  scroll->setWidget(content);
  column->addWidget(scroll, 1);
  return cards;
}

// Takes translation keys, not texts, and looks them up itself.
AgreementCard* headerCard(const QString& titleKey, const QString& subtitleKey, QWidget* parent) {
  auto* card = new AgreementCard(parent);
  card->column()->addWidget(bold(i18n::tr(titleKey), card));
  card->column()->addWidget(selectable(
      i18n::tr(subtitleKey),
      [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
      card));
  return card;
}

} // namespace

// Repeats the margins and spacing of AgreementCard, from which it does not derive, so a change to
// one needs the same change in the other to keep the cards alike. Empty paragraph or bullet lists
// add nothing, which leaves just the heading.
AgreementSectionCard::AgreementSectionCard(int number, const AgreementSection& section,
                                           QWidget* parent)
    : QWidget(parent) {
  // The name follows the position on the page: the first section is agreementSection_1.
  setObjectName(QStringLiteral("agreementSection_%1").arg(number));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(new NumberBadge(number, this), 0, Qt::AlignTop);
  head->addWidget(bold(i18n::tr(section.titleKey), this), 1);
  column->addLayout(head);
  for (const QString& key : section.paragraphKeys)
    column->addWidget(body(i18n::tr(key), this));
  for (const QString& key : section.bulletKeys)
    column->addWidget(bulletLine(i18n::tr(key), this));
}

void AgreementSectionCard::paintEvent(QPaintEvent*) {
  paintCardFrame(this);
}

// Adds the header, the notice that links to the user agreement, the important points and then the
// numbered sections.
AppAgreementPage::AppAgreementPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appAgreementPage"));
  QVBoxLayout* cards = buildPage(this, i18n::tr(u"app_agreement_page_title"));
  // buildPage installed the layout directly on the list, so its parent widget is that list.
  QWidget* list = cards->parentWidget();
  cards->addWidget(headerCard(YORB_TR_KEY("app_agreement_page_title"),
                              YORB_TR_KEY("app_agreement_page_subtitle"), list));

  auto* notice = new AgreementCard(list);
  notice->column()->addWidget(bold(i18n::tr(u"app_agreement_user_agreement_notice_title"), notice));
  // One sentence made of three widgets: text, link, text. The spacing is zero, so the gaps come
  // from the link's 2 px padding and the blanks in the translations.
  auto* flow = new QHBoxLayout;
  flow->setSpacing(0);
  auto* prefix = body(i18n::tr(u"app_agreement_user_agreement_notice_prefix"), notice);
  // Without wrapping the prefix keeps its full width and the link follows its last word. The
  // suffix takes the remaining width and wraps within it, not back under the prefix.
  prefix->setWordWrap(false);
  auto* link = new QPushButton(i18n::tr(u"app_agreement_user_agreement_notice_link"), notice);
  link->setObjectName(QStringLiteral("userAgreementLink"));
  link->setProperty("variant", QStringLiteral("text"));
  link->setCursor(Qt::PointingHandCursor);
  // A style sheet set on the widget itself wins over the application's where the two conflict,
  // which brings the button down towards the height of a text line.
  link->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 2px; min-height: 24px; }"));
  connect(link, &QPushButton::clicked, this, [] {
    if (core::Router* router = core::Router::root())
      router->toNamed(QStringLiteral("/user-agreement"));
  });
  auto* suffix = body(i18n::tr(u"app_agreement_user_agreement_notice_suffix"), notice);
  flow->addWidget(prefix);
  flow->addWidget(link);
  flow->addWidget(suffix, 1);
  notice->column()->addLayout(flow);
  cards->addWidget(notice);

  auto* important = new AgreementCard(list);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* icon = new core::IconView(theme::AppIcon::infoOutline, 22, important);
  icon->setColor(core::themeOf(this).colors.primary);
  head->addWidget(icon, 0, Qt::AlignVCenter);
  head->addWidget(bold(i18n::tr(u"app_agreement_notice_title"), important), 1);
  important->column()->addLayout(head);
  important->column()->addWidget(body(i18n::tr(u"app_agreement_notice_body"), important));
  for (const QString& key :
       {YORB_TR_KEY("app_agreement_notice_item_1"), YORB_TR_KEY("app_agreement_notice_item_2"),
        YORB_TR_KEY("app_agreement_notice_item_3")})
    important->column()->addWidget(bulletLine(i18n::tr(key), important));
  cards->addWidget(important);

  int number = 0;
  // The number is raised before use, so sections count from 1; the notice cards above carry no
  // number.
  for (const AgreementSection& section : appAgreementSections())
    cards->addWidget(new AgreementSectionCard(++number, section, list));
  // Takes the spare height when the cards are shorter than the viewport; without it the cards
  // would be stretched to fill it.
  cards->addStretch(1);
}

// The same skeleton as the application agreement without its two notice cards. Its sections are
// numbered from 1 again.
UserAgreementPage::UserAgreementPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("userAgreementPage"));
  QVBoxLayout* cards = buildPage(this, i18n::tr(u"user_agreement_page_title"));
  QWidget* list = cards->parentWidget();
  cards->addWidget(headerCard(YORB_TR_KEY("user_agreement_page_title"),
                              YORB_TR_KEY("user_agreement_page_subtitle"), list));
  int number = 0;
  for (const AgreementSection& section : userAgreementSections())
    cards->addWidget(new AgreementSectionCard(++number, section, list));
  cards->addStretch(1);
}

} // namespace yorb::auth
