/*
 * Builds the ordered lists of translation keys for the two agreement pages; no text is looked up
 * here. The app agreement spells out each key, while the user agreement derives its keys from a
 * section word and two counts through userSection and numbered. Both lists are built once, on
 * first use, and agreementPageKeys flattens them behind the header and notice keys. A key added to
 * the translation tables shows up only when the list or the count here grows with it.
 */
#include "auth/AgreementSections.h"

#include "core/i18n/Translations.h"

namespace yorb::auth {

namespace {

// Both ends are included: the stem "user_agreement_section_scope_body_" with 1 and 2 gives the
// keys ending in _body_1 and _body_2. A last below first gives an empty list, which is how a
// section with 0 bullets gets none.
QStringList numbered(const QString& stem, int first, int last) {
  QStringList keys;
  for (int i = first; i <= last; ++i)
    keys << stem + QString::number(i);
  return keys;
}

// A section of the user agreement: its keys follow from the section word.
AgreementSection userSection(const char* word, int paragraphs, int bullets) {
  // For "fee" with 1 paragraph and 2 bullets this yields user_agreement_section_fee_title, then
  // _body_1, _bullet_1 and _bullet_2 on the same stem. Searching the code for such a full key
  // finds nothing, because it exists only at run time.
  const QString stem = QStringLiteral("user_agreement_section_") + QLatin1String(word);
  return {stem + QStringLiteral("_title"), numbered(stem + QStringLiteral("_body_"), 1, paragraphs),
          numbered(stem + QStringLiteral("_bullet_"), 1, bullets)};
}

} // namespace

// The function-local static lives until the program ends, so callers may keep the reference. The
// order of the entries is the order of the sections.
const QList<AgreementSection>& appAgreementSections() {
  static const QList<AgreementSection> sections = {
      {YORB_TR_KEY("app_agreement_section_positioning_title"),
       {YORB_TR_KEY("app_agreement_section_positioning_body_1"),
        YORB_TR_KEY("app_agreement_section_positioning_body_2")},
       {}},
      {YORB_TR_KEY("app_agreement_section_risk_title"),
       {YORB_TR_KEY("app_agreement_section_risk_body_1"),
        YORB_TR_KEY("app_agreement_section_risk_body_2")},
       {YORB_TR_KEY("app_agreement_section_risk_bullet_1"),
        YORB_TR_KEY("app_agreement_section_risk_bullet_2"),
        YORB_TR_KEY("app_agreement_section_risk_bullet_3"),
        YORB_TR_KEY("app_agreement_section_risk_bullet_4"),
        YORB_TR_KEY("app_agreement_section_risk_bullet_5")}},
      {YORB_TR_KEY("app_agreement_section_judgement_title"),
       {YORB_TR_KEY("app_agreement_section_judgement_body_1"),
        YORB_TR_KEY("app_agreement_section_judgement_body_2")},
       {YORB_TR_KEY("app_agreement_section_judgement_bullet_1"),
        YORB_TR_KEY("app_agreement_section_judgement_bullet_2"),
        YORB_TR_KEY("app_agreement_section_judgement_bullet_3")}},
      {YORB_TR_KEY("app_agreement_section_boundary_title"),
       {YORB_TR_KEY("app_agreement_section_boundary_body_1"),
        YORB_TR_KEY("app_agreement_section_boundary_body_2"),
        YORB_TR_KEY("app_agreement_section_boundary_body_3")},
       {}},
      {YORB_TR_KEY("app_agreement_section_update_title"),
       {YORB_TR_KEY("app_agreement_section_update_body_1"),
        YORB_TR_KEY("app_agreement_section_update_body_2")},
       {}},
  };
  return sections;
}

// The numbers are the paragraph count, then the bullet count. One too high produces a key with no
// matching paragraph or bullet, one too low drops the last one without any error.
const QList<AgreementSection>& userAgreementSections() {
  static const QList<AgreementSection> sections = {
      userSection("scope", 2, 0),   userSection("account", 2, 3), userSection("behavior", 1, 4),
      userSection("content", 2, 4), userSection("privacy", 2, 0), userSection("minor", 1, 2),
      userSection("service", 2, 1), userSection("fee", 1, 2),     userSection("liability", 3, 0),
      userSection("ip", 1, 2),      userSection("dispute", 2, 0), userSection("update", 2, 0),
  };
  return sections;
}

QStringList agreementPageKeys() {
  QStringList keys = {YORB_TR_KEY("app_agreement_page_title"),
                      YORB_TR_KEY("app_agreement_page_subtitle"),
                      YORB_TR_KEY("app_agreement_user_agreement_notice_title"),
                      YORB_TR_KEY("app_agreement_user_agreement_notice_prefix"),
                      YORB_TR_KEY("app_agreement_user_agreement_notice_link"),
                      YORB_TR_KEY("app_agreement_user_agreement_notice_suffix"),
                      YORB_TR_KEY("app_agreement_notice_title"),
                      YORB_TR_KEY("app_agreement_notice_body"),
                      YORB_TR_KEY("app_agreement_notice_item_1"),
                      YORB_TR_KEY("app_agreement_notice_item_2"),
                      YORB_TR_KEY("app_agreement_notice_item_3"),
                      YORB_TR_KEY("user_agreement_page_title"),
                      YORB_TR_KEY("user_agreement_page_subtitle")};
  // Pointers to the two static lists are looped over, so neither list is copied. The 13 keys
  // above, 24 from the app agreement and 51 from the user agreement make 88 in all.
  for (const auto* list : {&appAgreementSections(), &userAgreementSections()})
    for (const AgreementSection& section : *list)
      keys << section.titleKey << section.paragraphKeys << section.bulletKeys;
  return keys;
}

} // namespace yorb::auth
