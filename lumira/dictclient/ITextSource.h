#pragma once

#include <QString>

class QWidget;

namespace lumira {

// Something that asks the user for text to put into a text field at its selection.
class ITextSource {
public:
    virtual ~ITextSource() = default;
    // sCurrentFullText is the field's whole text, the selection iSelStart/iSelLength, which the
    // source may move. True when there is text to insert (TextToInsert).
    virtual bool GotText(QWidget* frm, const QString& sCurrentFullText, int& iSelStart,
                         int& iSelLength) = 0;
    virtual QString TextToInsert() const = 0;
};

} // namespace lumira
