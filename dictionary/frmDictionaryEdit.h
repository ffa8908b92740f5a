/*
 * Declares a dialog for one phrase's text and keywords: it emits SavePhrase or DeletePhrase, and
 * receivers read PhraseID() and AddNew() from it.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Adds a phrase or changes or deletes a shown one: the phrase text and, when the table keeps
// them apart, its keywords.
class frmDictionaryEdit : public QDialog {
    Q_OBJECT
public:
    explicit frmDictionaryEdit(QWidget* parent = nullptr);

    void AllowDelete();
    void setSingleKeyword(bool single);
    void setSeparateKeywords(bool separate);
    void setPhraseID(qint32 id);
    qint32 PhraseID() const { return m_phraseId; }
    bool AddNew() const { return m_addNew; }
    void setPhraseText(const QString& text);
    void setKeywords(const QString& text);

signals:
    // The keywords come first and the phrase text second, so a connected slot must take its
    // parameters in that order.
    void SavePhrase(const QString& sKeywords, const QString& sPhraseText);
    void DeletePhrase();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changed();
    void keywordsChanged();
    void save();
    void remove();

    QLabel* m_lblKeywords;
    QPlainTextEdit* m_txtPhraseText;
    QPlainTextEdit* m_txtKeywords;
    QPushButton* m_cmdDelete;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdCancel;
    qint32 m_phraseId = 0;
    // Starts true, so AddNew() reports a new phrase until something clears this flag.
    bool m_addNew = true;
    bool m_separate = false;
    bool m_single = false;
    bool m_inChange = false;
};
