#pragma once

#include "ITextSource.h"

namespace lumira {

class DictionaryClient;

// The abbreviation at the caret, replaced by its full text; a typed-out keyword expands at once.
class clsTextSourceAbbrev : public ITextSource {
public:
    explicit clsTextSourceAbbrev(DictionaryClient& abbreviations) : m_dictionary(abbreviations) {}
    bool GotText(QWidget* frm, const QString& sCurrentFullText, int& iSelStart,
                 int& iSelLength) override;
    QString TextToInsert() const override { return m_text; }

private:
    DictionaryClient& m_dictionary;
    QString m_text;
};

// A note or clinical statement chosen in the notes dictionary, put in at the selection.
class clsTextSourceNotes : public ITextSource {
public:
    explicit clsTextSourceNotes(DictionaryClient& notes) : m_dictionary(notes) {}
    bool GotText(QWidget* frm, const QString& sCurrentFullText, int& iSelStart,
                 int& iSelLength) override;
    QString TextToInsert() const override { return m_text; }

private:
    DictionaryClient& m_dictionary;
    QString m_text;
};

} // namespace lumira
