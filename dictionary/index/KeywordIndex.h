#pragma once

#include "Words.h"
#include "clsKeyword.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace dict {

struct WordEntry {
    QString Word;
    qint32 Key = 0;
    quint16 Bucket = 0;
    quint8 CaseFlags = 0;
    QVector<qint32> Phrases; // one entry per occurrence, in indexing order
};

// Words to phrase numbers. While loading, words are found through a hash table of their folded
// texts; once complete they are one sorted word list and later words are inserted into it. The
// index only grows: deleted and edited phrases keep their old word entries.
class KeywordIndex {
public:
    KeywordIndex();

    void IndexPhraseKeywords(qint32 phrase, const QString& keywords);
    // Sorts the words into the word list, drops the loading table and marks the index complete.
    void FinishLoading();
    bool isComplete() const { return m_complete; }

    int wordCount() const { return int(m_words.size()); }
    // The lowest and highest phrase numbers indexed (high < low while there is none).
    qint32 lowestPhrase() const { return m_lowestPhrase; }
    qint32 highestPhrase() const { return m_highestPhrase; }
    const WordEntry& word(int n) const { return m_words[n]; }
    const QVector<int>& sortedWords() const { return m_sorted; }

    // Binary search of list for word; returns its position, or where it belongs with found false.
    int FindWordSlot(const Word& w, const QVector<int>& list, bool* found) const;

    // The words beginning with a typed keyword (cached by its folded text), or null.
    std::shared_ptr<clsKeyword> MatchKeyword(const QString& typed);
    std::shared_ptr<clsKeyword> cached(const QString& folded) const {
        return m_cache.value(folded);
    }
    void clearCache() { m_cache.clear(); }
    void setCache(QHash<QString, std::shared_ptr<clsKeyword>> cache) { m_cache = std::move(cache); }
    int cacheSize() const { return int(m_cache.size()); }

    // Bytes held by the index (word texts, phrase lists, lists), for the benchmark.
    qint64 memoryUse() const;

private:
    // One slot of the loading table: a word number (-1 when free) and its text's hash.
    struct Slot {
        qint32 word = -1;
        quint32 hash = 0;
    };

    void AddWordOccurrence(qint32 phrase, const Word& w);
    WordEntry& newWord(qint32 phrase, const Word& w);
    void growTable();

    QVector<WordEntry> m_words;
    std::vector<Slot> m_table; // while loading; a power of two, at most half full
    QVector<int> m_sorted;
    qint32 m_lowestPhrase = std::numeric_limits<qint32>::max();
    qint32 m_highestPhrase = std::numeric_limits<qint32>::min();
    bool m_complete = false;
    QHash<QString, std::shared_ptr<clsKeyword>> m_cache;
};

// What a search for the keyword box's text came to.
struct SearchResult {
    enum Kind { Abandoned, Cleared, Found } kind = Cleared;
    QVector<qint32> candidates; // ascending, duplicates possible
};

// Phrase numbers (from 1) as a bit set over the range they were made for: ascending, each once.
class PhraseSet {
public:
    PhraseSet() = default;
    PhraseSet(qint32 low, qint32 high);
    // Numbers outside the range are not taken.
    void insert(qint32 p) {
        if (p < m_low || p > m_high)
            return;
        const quint64 at = quint64(qint64(p) - m_low);
        quint64& word = m_bits[size_t(at / 64)];
        const quint64 bit = quint64(1) << (at % 64);
        m_count += (word & bit) ? 0 : 1;
        word |= bit;
    }
    bool isEmpty() const { return m_count == 0; }
    int size() const { return m_count; }
    // The smallest member above after, or 0 when there is none.
    qint32 next(qint32 after) const;

private:
    qint64 m_low = 1;
    qint64 m_high = 0;
    std::vector<quint64> m_bits;
    int m_count = 0;
};

// What a search came to, for showing: the phrases without order of occurrence.
struct PhraseSetResult {
    SearchResult::Kind kind = SearchResult::Cleared;
    PhraseSet phrases;
};

// Finds the phrases whose words are hit by every typed keyword, narrowing from the lightest
// keyword. stillWanted is asked between stages; once it says no the search is abandoned.
SearchResult FindPhrases(KeywordIndex& index, const QString& keywordText,
                         const std::function<bool()>& stillWanted);
// The same search giving its phrases as a set: the last stage marks bits instead of making and
// sorting a list, which is most of the work for a short keyword when only a few are shown.
PhraseSetResult FindPhraseSet(KeywordIndex& index, const QString& keywordText,
                              const std::function<bool()>& stillWanted);

// The first candidates (in order, each phrase once) whose rows still exist, at most limit; more
// is set when a further one exists. stillWanted ends the scan early, keeping what was found.
QVector<qint32> ChooseShown(const QVector<qint32>& candidates, int limit,
                            const std::function<bool(qint32)>& exists,
                            const std::function<bool()>& stillWanted, bool* more);
QVector<qint32> ChooseShown(const PhraseSet& candidates, int limit,
                            const std::function<bool(qint32)>& exists,
                            const std::function<bool()>& stillWanted, bool* more);

// Position of value in an ascending list, or -1.
int FindPhraseNumber(qint32 value, const QVector<qint32>& list);

} // namespace dict
