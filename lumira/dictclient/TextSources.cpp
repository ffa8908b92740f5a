/*
 * Two ITextSources built on dictionary lookups. The abbreviation source looks up the keyword at
 * the caret and replaces it. The notes source opens the dictionary with no starting text and
 * inserts at the selection.
 */
#include "TextSources.h"

#include "DictionaryClient.h"
#include "frmDictionaryClient.h"

namespace lumira {

bool clsTextSourceAbbrev::GotText(QWidget* frm, const QString& sCurrentFullText, int& iSelStart,
                                  int& iSelLength) {
    const QString word = m_dictionary.CurrentKeyword(sCurrentFullText, iSelStart);
    if (word.isEmpty())
        return false;
    // bReturnIfUnique is true, so a keyword that matches only one phrase can return without the
    // user choosing.
    if (!frmDictionaryClient::Lookup(m_dictionary, word, 0, 0, frm, true))
        return false;
    m_text = m_dictionary.SelectedPhraseText();
    // The selection length becomes the keyword's, so InsertText replaces the typed keyword instead
    // of keeping it.
    iSelLength = int(word.size());
    return true;
}

bool clsTextSourceNotes::GotText(QWidget* frm, const QString&, int&, int&) {
    if (!frmDictionaryClient::Lookup(m_dictionary, QString(), 0, 0, frm, false))
        return false;
    m_text = m_dictionary.SelectedPhraseText();
    return true;
}

} // namespace lumira
