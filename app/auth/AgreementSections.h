#pragma once

// The structure of the two agreement pages: which sections, paragraphs and bullet points appear,
// in which order, under which translation keys. The prose itself lives in the translation tables.

#include <QList>
#include <QString>
#include <QStringList>

namespace yorb::auth {

struct AgreementSection {
  QString titleKey;
  QStringList paragraphKeys;
  QStringList bulletKeys;
};

const QList<AgreementSection>& appAgreementSections();
const QList<AgreementSection>& userAgreementSections();

// Every key the two pages look up, headers and notices included.
QStringList agreementPageKeys();

} // namespace yorb::auth
