#pragma once

#include <QDBusVariant>
#include <QObject>

// The object a dictionary calls back into: its two events, exported on the connection to it.
class DictionaryEvents : public QObject {
    Q_OBJECT
public:
    explicit DictionaryEvents(QObject* parent = nullptr) : QObject(parent) {}

    // Called through the generated adaptor; the by-reference value comes back as the result.
    bool LookupResult(bool bMatchSelected);
    QDBusVariant RequestNewPhraseUID(const QDBusVariant& vPhraseUID);

signals:
    void lookupResult(bool matched);
    // The handler may replace *id.
    void requestNewPhraseUID(QVariant* id);
};
