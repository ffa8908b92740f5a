#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace lumira {

class DictionaryClient;

// Runs one whole lookup on a dictionary: waits with a progress bar while it still loads, starts
// the lookup, keeps the calling windows blocked while the server's lookup window is open (bringing
// it back to the front when one of them is clicked) and returns whether a phrase was chosen. A
// server that ends during the lookup frees the calling windows at once: the user is told, and
// the dictionary is started again for the next lookup.
class frmDictionaryClient : public QDialog {
    Q_OBJECT
public:
    static bool Lookup(DictionaryClient& dictionary, const QString& sStartingText, int iSelectStart,
                       int nSelectLength, QWidget* frmOwner, bool bReturnIfUnique);

    frmDictionaryClient(DictionaryClient& dictionary, QWidget* owner);

    bool result() const { return m_result; }
    double fraction() const { return m_fraction; }
    QWidget* pleaseWait() const { return m_picPleaseWait; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void StartLookup();
    void tick();
    void onLookupResult(bool matched);
    // The server ended with its lookup window open: no answer will come.
    void serverStopped();
    void hideAway();

    DictionaryClient& m_dictionary;
    QWidget* m_picPleaseWait;
    QWidget* m_picScale;
    QPushButton* m_cmdCancel;
    QLabel* m_lblShowing;
    QTimer* m_tmrProgress;
    double m_fraction = 0;
    bool m_started = false;
    bool m_result = false;
    bool m_answered = false;
    bool m_serverStopped = false;
    QString m_text;
    int m_selStart = 0;
    int m_selLength = 0;
    bool m_unique = false;
};

} // namespace lumira
