#pragma once

#include <QStringList>

namespace lumira::drugs {

// The purposes offered for a drug: at most five, trimmed, no empty one and no two equal
// ignoring case, in the order offered.
class PriorPurposes {
public:
    static constexpr int kMaxShown = 5;
    void clear() { m_shown.clear(); }
    bool full() const { return m_shown.size() >= kMaxShown; }
    // True when the purpose was taken.
    bool offer(const QString& purpose);
    const QStringList& shown() const { return m_shown; }

private:
    QStringList m_shown;
};

// A purpose is one line (it fills one cell of the medication grid): each run of line breaks,
// with the blanks around it, becomes one space.
QString PurposeLine(const QString& text);

} // namespace lumira::drugs
