#pragma once

#include "Words.h"
#include "clsKeyword.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace dict {

// One word as callers outside the search see it, made from the index's arrays when asked.
struct WordEntry {
    QString Word;
    qint32 Key = 0;
    quint16 Bucket = 0;
    quint8 CaseFlags = 0;
    QVector<qint32> Phrases; // one entry per occurrence, ascending
};

// Words to phrase numbers and phrase numbers to words. A word is a number into flat arrays (its
// key, its folded text in one pool, its case flags), not an object of its own: a million names
// hold hundreds of thousands of words. While loading, words are found through a hash table of
// their texts and each phrase's words are appended to one array; at the end the words are
// sorted and the phrase lists are made from that array in one pass, stored one after the other
// in word order, so that the words of a prefix own one stretch of it. The index only grows:
// deleted and edited phrases keep their old word entries.
class KeywordIndex {
public:
    KeywordIndex();

    void IndexPhraseKeywords(qint32 phrase, const QString& keywords);
    // Sorts the words into the word list, builds the phrase lists, drops the loading table and
    // marks the index complete.
    void FinishLoading();
    bool isComplete() const { return m_complete; }

    int wordCount() const { return int(m_keys.size()); }
    // The lowest and highest phrase numbers indexed (high < low while there is none).
    qint32 lowestPhrase() const { return m_lowestPhrase; }
    qint32 highestPhrase() const { return m_highestPhrase; }
    // A copy of word n with its phrase list; the search reads the arrays instead.
    WordEntry word(int n) const;
    QString wordText(int n) const;
    quint8 caseFlags(int n) const { return m_caseFlags[size_t(n)]; }
    const QVector<int>& sortedWords() const { return m_sorted; }
    // Position of word n in the sorted word list.
    int rankOf(int n) const { return m_rank[size_t(n)]; }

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

    // Occurrences of word n.
    qint64 phraseCount(int n) const;
    // Occurrences of the words at sorted positions [low, high).
    qint64 phraseCountOfRanks(int low, int high) const;
    // Calls f(phrase) for every occurrence of word n, in ascending order.
    template <class F> void forEachPhrase(int n, F f) const {
        const int r = m_rank[size_t(n)];
        for (quint32 i = m_postStart[size_t(r)]; i < m_postStart[size_t(r) + 1]; ++i)
            f(m_postings[i]);
        if (!m_laterPostings.isEmpty())
            if (const auto it = m_laterPostings.constFind(n); it != m_laterPostings.constEnd())
                for (qint32 p : *it)
                    f(p);
    }
    // The loaded occurrences of the word at sorted position r: [*begin, *end), ascending.
    void loadedPhrases(int r, const qint32** begin, const qint32** end) const {
        *begin = m_postings.data() + m_postStart[size_t(r)];
        *end = m_postings.data() + m_postStart[size_t(r) + 1];
    }
    // Occurrences added once loading had finished, ascending; null when none.
    const QVector<qint32>* laterPhrases(int n) const {
        if (m_laterPostings.isEmpty())
            return nullptr;
        const auto it = m_laterPostings.constFind(n);
        return it == m_laterPostings.constEnd() ? nullptr : &*it;
    }
    // Calls f(word) for every word occurrence of phrase p; stops early when f returns true, and
    // returns whether it did.
    template <class F> bool anyWordOf(qint32 p, F f) const {
        if (p >= m_fwdFirst && qint64(p) - m_fwdFirst < qint64(m_fwdStart.size())) {
            const size_t i = size_t(p - m_fwdFirst);
            const quint32 end =
                i + 1 < m_fwdStart.size() ? m_fwdStart[i + 1] : quint32(m_fwdWords.size());
            for (quint32 k = m_fwdStart[i]; k < end; ++k)
                if (f(m_fwdWords[k]))
                    return true;
        }
        if (!m_laterWords.isEmpty())
            if (const auto it = m_laterWords.constFind(p); it != m_laterWords.constEnd())
                for (qint32 w : *it)
                    if (f(w))
                        return true;
        return false;
    }

    // Bytes held by the index's arrays, for the benchmark.
    qint64 memoryUse() const;

private:
    // One slot of the loading table: a word number (-1 when free) and its text's hash.
    struct Slot {
        qint32 word = -1;
        quint32 hash = 0;
    };

    void AddWordOccurrence(qint32 phrase, const Word& w);
    int newWord(const Word& w);
    void growTable();
    void addToPhrase(qint32 phrase, int word);
    QLatin1StringView textOf(int n) const {
        return QLatin1StringView(m_pool.constData() + m_textStart[size_t(n)],
                                 qsizetype(m_textStart[size_t(n) + 1] - m_textStart[size_t(n)]));
    }
    int compareWith(qint32 key, QLatin1StringView text, int n) const;

    // Words, by word number.
    std::vector<qint32> m_keys;
    std::vector<quint8> m_caseFlags;
    QByteArray m_pool;                // folded texts one after the other: letters and digits
    std::vector<quint32> m_textStart; // word n's text is [m_textStart[n], m_textStart[n + 1])
    std::vector<Slot> m_table;        // while loading; a power of two, at most half full
    QVector<int> m_sorted;            // word numbers in word order
    std::vector<qint32> m_rank;       // word number to its position in m_sorted
    // Occurrences read while loading, by sorted position: the word at position r holds
    // m_postings[m_postStart[r] .. m_postStart[r + 1]).
    std::vector<quint32> m_postStart;
    std::vector<qint32> m_postings;
    QHash<qint32, QVector<qint32>> m_laterPostings; // word number: occurrences added later
    // The words of each phrase, for phrases m_fwdFirst on, in the order they were indexed.
    qint32 m_fwdFirst = 0;
    std::vector<quint32> m_fwdStart;
    std::vector<qint32> m_fwdWords;
    QHash<qint32, QVector<qint32>> m_laterWords; // phrase: words indexed out of order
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

// The phrases that match a typed text, found one at a time in ascending order: the window shows
// the first few, so the search ends where they are found instead of collecting every match.
// Each candidate is checked against the other keywords through its own words. Candidates come
// from walking the phrase numbers while matches are dense, and from merging the phrase lists of
// the lightest keyword's words once the walk has cost about as much as that merge would.
class PhraseMatches {
public:
    // The smallest matching phrase above after, or 0 when there is none. Calls are expected
    // with ascending after, as a scan makes them.
    qint32 next(qint32 after);

private:
    friend struct PhraseMatchesBuilder;

    // The words a keyword stands for: a stretch of the sorted word list, or sorted positions.
    struct Term {
        int low = 0, high = 0; // sorted positions [low, high) when ranks is empty
        std::vector<int> ranks;
        std::vector<int> words; // the chosen word numbers (for the merge)
        qint64 weight = 0;
        bool holds(int rank) const;
    };
    struct Cursor {
        const qint32* at;
        const qint32* end;
    };
    bool matchesOthers(qint32 p, int except) const;
    void startMerge(qint32 after);

    const KeywordIndex* m_index = nullptr;
    std::vector<Term> m_terms;
    int m_lightest = 0;
    qint64 m_scanBudget = 0;
    bool m_merging = false;
    std::vector<Cursor> m_heap; // a min-heap on *at
};

struct PhraseMatchesResult {
    SearchResult::Kind kind = SearchResult::Cleared;
    PhraseMatches phrases;
};

// Finds the phrases whose words are hit by every typed keyword, narrowing from the lightest
// keyword. stillWanted is asked between stages; once it says no the search is abandoned.
SearchResult FindPhrases(KeywordIndex& index, const QString& keywordText,
                         const std::function<bool()>& stillWanted);
// The same search giving its phrases as a set: the last stage marks bits instead of making and
// sorting a list.
PhraseSetResult FindPhraseSet(KeywordIndex& index, const QString& keywordText,
                              const std::function<bool()>& stillWanted);
// The same search giving its phrases one at a time, for showing the first few. The index must
// outlive the result and stay unchanged while it is read.
PhraseMatchesResult FindPhraseMatches(KeywordIndex& index, const QString& keywordText,
                                      const std::function<bool()>& stillWanted);

// The first candidates (in order, each phrase once) whose rows still exist, at most limit; more
// is set when a further one exists. stillWanted ends the scan early, keeping what was found.
QVector<qint32> ChooseShown(const QVector<qint32>& candidates, int limit,
                            const std::function<bool(qint32)>& exists,
                            const std::function<bool()>& stillWanted, bool* more);
QVector<qint32> ChooseShown(const PhraseSet& candidates, int limit,
                            const std::function<bool(qint32)>& exists,
                            const std::function<bool()>& stillWanted, bool* more);
QVector<qint32> ChooseShown(PhraseMatches& candidates, int limit,
                            const std::function<bool(qint32)>& exists,
                            const std::function<bool()>& stillWanted, bool* more);

// Position of value in an ascending list, or -1.
int FindPhraseNumber(qint32 value, const QVector<qint32>& list);

} // namespace dict
