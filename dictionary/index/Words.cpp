/*
 * Cuts text into words through one 256-entry table, looked up by a character's 8-bit code, that
 * gives each code a class, a folded character and a case flag. NextWord packs the classes of a
 * word's first six characters into an ordering key, takes a bucket from the key's top bits and
 * gathers case flags. compareWords orders words by that key, then by text, and the caret and
 * keyword helpers read the same classes.
 */
#include "Words.h"

#include <algorithm>
#include <array>

namespace dict {

namespace {

struct CharInfo {
    qint8 cls = 0;
    char16_t folded = 0;
    quint8 caseFlag = 0;
};

// Built once, read by every thread afterwards.
const std::array<CharInfo, 256>& table() {
    // Codes not set below stay zeroed: class 0, a separator.
    static const std::array<CharInfo, 256> t = [] {
        std::array<CharInfo, 256> a{};
        for (int c = 'A'; c <= 'Z'; ++c)
            a[c] = {qint8(c - 59), char16_t(c + 32), 1};
        for (int c = 'a'; c <= 'z'; ++c)
            a[c] = {qint8(c - 91), char16_t(c), 2};
        const qint8 digitClass[10] = {1, 2, 3, 3, 3, 4, 5, 5, 5, 5};
        for (int d = 0; d < 10; ++d)
            a['0' + d] = {digitClass[d], char16_t('0' + d), 0};
        for (char c : {'-', '\'', '.'})
            a[uchar(c)] = {-1, 0, 0};
        a[' '].folded = u' ';
        return a;
    }();
    return t;
}

} // namespace

int charClass(uchar c) {
    return table()[c].cls;
}

QChar foldedChar(uchar c) {
    return QChar(table()[c].folded);
}

int caseFlag(uchar c) {
    return table()[c].caseFlag;
}

qint32 firstLetterBase(int cls) {
    // 0x80000000 for class 1, then 0x8421084 apart.
    return qint32(quint32(0x80000000u) + quint32(cls - 1) * 0x8421084u);
}

int NextWord(const QString& text, int& pos, Word& word) {
    const auto& t = table();
    const int n = text.size();
    // Steps past the character that ended the previous word.
    ++pos;
    while (pos < n && t[indexCode(text[pos])].cls <= 0)
        ++pos;
    if (pos >= n)
        return 0;
    const CharInfo& first = t[indexCode(text[pos])];
    quint32 key = quint32(firstLetterBase(first.cls));
    // The first letter's flag moves up two bits (1 to 4, 2 to 8), leaving bits 1 and 2 for the
    // characters after it.
    quint8 flags = quint8(first.caseFlag * 4);
    // Cut by 32 per character (0x421084, 0x21084, 0x1084, 0x84, 4, then 0), so only five
    // characters after the first reach the key and the flags.
    quint32 multiplier = 0x421084;
    QChar buffer[MaxWordLength];
    buffer[0] = QChar(first.folded);
    int length = 1;
    for (++pos; pos < n; ++pos) {
        const CharInfo& c = t[indexCode(text[pos])];
        // '-', ''' and '.' vanish without ending the word: "don't" folds to "dont".
        if (c.cls < 0)
            continue;
        if (c.cls == 0)
            break;
        if (multiplier != 0) {
            key += quint32(c.cls) * multiplier;
            flags |= c.caseFlag;
            multiplier /= 32;
        }
        // Longer words are cut here, but the scan still runs to the separator so pos ends on it.
        if (length < MaxWordLength)
            buffer[length++] = QChar(c.folded);
    }
    // Written into the word's own buffer: a caller reading word after word allocates only when
    // a word is longer than any before it.
    word.text.resize(length);
    std::copy(buffer, buffer + length, word.text.data());
    word.key = qint32(key);
    // Top ten bits of the key in offset form; integer division truncates toward zero, so keys
    // just below zero share bucket 512 with those just above it.
    word.bucket = quint16(((word.key / 4194304) + 512) & 1023);
    word.caseFlags = flags;
    return length;
}

int compareWords(qint32 keyA, const QString& a, qint32 keyB, const QString& b) {
    if (keyA != keyB)
        return keyA < keyB ? -1 : 1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

QString foldKeyword(const QString& typed) {
    const auto& t = table();
    QString out;
    out.reserve(typed.size());
    for (QChar ch : typed) {
        const CharInfo& c = t[indexCode(ch)];
        if (c.cls > 0)
            out.append(QChar(c.folded));
    }
    return out;
}

QString DisplayWord(const QString& folded, quint8 caseFlags) {
    // 8 means the first letter was lower, so the text shows as folded; 2 means a lower letter
    // after it, so only the first is capitalised; otherwise all upper, as "NATO" with flags 5.
    if (caseFlags & 8)
        return folded;
    if (caseFlags & 2)
        return folded.left(1).toUpper() + folded.mid(1);
    return folded.toUpper();
}

QString CurrentKeyword(const QString& text, int& selPos) {
    const auto& t = table();
    const int n = text.size();
    selPos = qBound(0, selPos, n);
    // end: 1-based position of the first separator from the caret on, or n + 1
    int end = selPos + 1;
    // For "ab cd" and selPos 4, end reaches 6 and selPos falls back to 3, giving "cd".
    while (end <= n && t[caretCode(text[end - 1])].cls != 0)
        ++end;
    while (selPos >= 1 && t[caretCode(text[selPos - 1])].cls != 0)
        --selPos;
    if (end <= selPos + 1)
        return QString();
    return text.mid(selPos, end - 1 - selPos);
}

bool StripNonWordChars(QString& text, int& caret) {
    const auto& t = table();
    bool changed = false;
    // Backwards, so a removal never shifts a character still to be visited.
    for (int i = text.size() - 1; i >= 0; --i) {
        if (t[caretCode(text[i])].cls == 0) {
            text.remove(i, 1);
            if (i < caret)
                --caret;
            changed = true;
        }
    }
    return changed;
}

QString wordCountCaption(int rows, const QString& keyword) {
    if (rows <= 0)
        return QString();
    if (rows == 1)
        return QStringLiteral("(1 word starts \"%1...\")").arg(keyword);
    return QStringLiteral("(%1 words start \"%2...\")").arg(rows).arg(keyword);
}

} // namespace dict
