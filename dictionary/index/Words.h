#pragma once

#include <QString>
#include <QtGlobal>

// How phrase keywords are cut into words, folded and ordered. Every character is looked at by
// an 8-bit code: letters fold to lower case and share a class with their other case, digits are
// only coarsely classed, "-", "'" and "." vanish inside a word and everything else separates.
namespace dict {

// Class of code c: 6..31 letters, 1..5 digits, 0 separator, -1 ignored inside a word.
int charClass(uchar c);
// Folded character of a classed code (lower-case letter, digit); 0 for the others.
QChar foldedChar(uchar c);
// 1 for upper-case letters, 2 for lower-case letters, 0 otherwise.
int caseFlag(uchar c);

// Code of a character while indexing: its low byte.
inline uchar indexCode(QChar ch) {
    return static_cast<uchar>(ch.unicode() & 0xFF);
}
// Code of a character at the caret: in the 8-bit character set, or a separator beyond it.
inline uchar caretCode(QChar ch) {
    return ch.unicode() < 256 ? static_cast<uchar>(ch.unicode()) : uchar('?');
}

// Longest word kept; longer words are cut to this many characters.
inline constexpr int MaxWordLength = 1024;
inline constexpr int BucketCount = 1024;

struct Word {
    QString text;   // folded
    qint32 key = 0; // orders words by their first six folded characters
    quint16 bucket = 0;
    quint8 caseFlags = 0; // 4/8: first letter upper/lower; 1/2: upper/lower among the next five
};

// Ordering key of the first letter class (1..32).
qint32 firstLetterBase(int cls);

// The next word of text after position pos (a character index; -1 before the first call).
// Returns the word's length, 0 when there is none; pos ends on the character that ended it.
int NextWord(const QString& text, int& pos, Word& word);

// Word order: by key, then by folded text in binary order. Negative, zero or positive.
int compareWords(qint32 keyA, const QString& a, qint32 keyB, const QString& b);

// Keeps only the letters and digits of a typed keyword, folded.
QString foldKeyword(const QString& typed);

// The word list's text for a word with these case flags.
QString DisplayWord(const QString& folded, quint8 caseFlags);

// The word around caret position selPos (characters before the caret); selPos becomes the
// number of characters before that word. Empty when the caret touches no word.
QString CurrentKeyword(const QString& text, int& selPos);

// Removes separators from text for one-keyword entry, keeping the caret after the same
// characters. True when anything was removed.
bool StripNonWordChars(QString& text, int& caret);

// Caption under the word list: empty, "(1 word starts "ab..." )" or "(n words start "ab...")".
QString wordCountCaption(int rows, const QString& keyword);

} // namespace dict
