#include "DictionaryEvents.h"

bool DictionaryEvents::LookupResult(bool bMatchSelected) {
    emit lookupResult(bMatchSelected);
    return bMatchSelected;
}

QDBusVariant DictionaryEvents::RequestNewPhraseUID(const QDBusVariant& vPhraseUID) {
    QVariant id = vPhraseUID.variant();
    emit requestNewPhraseUID(&id);
    // The bus has no empty value: an empty ID goes back as an empty text.
    return QDBusVariant(id.isValid() && !id.isNull() ? id : QVariant(QString()));
}
