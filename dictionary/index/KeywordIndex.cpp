#include "KeywordIndex.h"

#include <QtAlgorithms>

#include <algorithm>
#include <limits>
#include <vector>

namespace dict {

namespace {

quint16 bucketOf(qint32 key) {
    return quint16(((key / 4194304) + 512) & 1023);
}

// Inserts p into an ascending list after any equal numbers.
void insertAscending(QVector<qint32>& list, qint32 p) {
    list.insert(std::upper_bound(list.begin(), list.end(), p) - list.begin(), p);
}

// A gap of phrase numbers this wide is not given empty entries in the phrases' word lists.
constexpr qint64 kWidestGap = 1 << 16;

} // namespace

KeywordIndex::KeywordIndex() {
    m_textStart.push_back(0);
}

int KeywordIndex::compareWith(qint32 key, QLatin1StringView text, int n) const {
    const qint32 other = m_keys[size_t(n)];
    if (key != other)
        return key < other ? -1 : 1;
    return text.compare(textOf(n), Qt::CaseSensitive);
}

int KeywordIndex::FindWordSlot(const Word& w, const QVector<int>& list, bool* found) const {
    // Folded words hold only letters and digits, so their Latin-1 form orders as the text does.
    const QByteArray text = w.text.toLatin1();
    const QLatin1StringView view(text);
    int low = -1;
    int high = int(list.size());
    *found = false;
    while (high - low >= 2) {
        const int middle = (low + high) / 2;
        const int c = compareWith(w.key, view, list[middle]);
        if (c < 0) {
            high = middle;
        } else if (c > 0) {
            low = middle;
        } else {
            *found = true;
            return middle;
        }
    }
    return high;
}

WordEntry KeywordIndex::word(int n) const {
    WordEntry e;
    e.Word = wordText(n);
    e.Key = m_keys[size_t(n)];
    e.Bucket = bucketOf(e.Key);
    e.CaseFlags = m_caseFlags[size_t(n)];
    if (m_complete)
        forEachPhrase(n, [&e](qint32 p) { e.Phrases.append(p); });
    return e;
}

QString KeywordIndex::wordText(int n) const {
    return QString(textOf(n));
}

int KeywordIndex::newWord(const Word& w) {
    const int n = int(m_keys.size());
    m_keys.push_back(w.key);
    m_caseFlags.push_back(w.caseFlags);
    m_pool.append(w.text.toLatin1());
    m_textStart.push_back(quint32(m_pool.size()));
    return n;
}

void KeywordIndex::growTable() {
    const size_t size = m_table.empty() ? 4096 : m_table.size() * 2;
    std::vector<Slot> table(size);
    const size_t mask = size - 1;
    for (const Slot& s : m_table) {
        if (s.word < 0)
            continue;
        size_t at = s.hash & mask;
        while (table[at].word >= 0)
            at = (at + 1) & mask;
        table[at] = s;
    }
    m_table = std::move(table);
}

void KeywordIndex::addToPhrase(qint32 phrase, int word) {
    if (m_fwdStart.empty())
        m_fwdFirst = phrase;
    const qint64 last = qint64(m_fwdFirst) + qint64(m_fwdStart.size()) - 1;
    if (!m_fwdStart.empty() && phrase == last) {
        m_fwdWords.push_back(word);
        return;
    }
    if (phrase > last && phrase - last <= kWidestGap) {
        // Phrases without words in between get empty entries.
        for (qint64 q = last + 1; q <= phrase; ++q)
            m_fwdStart.push_back(quint32(m_fwdWords.size()));
        m_fwdWords.push_back(word);
        return;
    }
    // An edited phrase's new words, or a number out of the loading order.
    m_laterWords[phrase].append(word);
}

void KeywordIndex::AddWordOccurrence(qint32 phrase, const Word& w) {
    if (m_complete) {
        bool found = false;
        const int slot = FindWordSlot(w, m_sorted, &found);
        int n = 0;
        if (found) {
            n = m_sorted[slot];
            m_caseFlags[size_t(n)] |= w.caseFlags;
        } else {
            n = newWord(w);
            m_sorted.insert(slot, n);
            for (qint32& r : m_rank)
                if (r >= slot)
                    ++r;
            m_rank.push_back(slot);
            // The new word has no loaded occurrences: an empty stretch at its position.
            const quint32 at = m_postStart[size_t(slot)];
            m_postStart.insert(m_postStart.begin() + slot, at);
            // Positions moved: the cached keywords' words are no longer where they were.
            m_cache.clear();
        }
        insertAscending(m_laterPostings[n], phrase);
        addToPhrase(phrase, n);
        return;
    }
    // While loading, a hash table finds the word: the sorting waits for the end.
    if (m_keys.size() * 2 >= m_table.size())
        growTable();
    const quint32 hash = quint32(qHash(QStringView(w.text)));
    const size_t mask = m_table.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& s = m_table[at];
        if (s.word < 0) {
            s.word = newWord(w);
            s.hash = hash;
            addToPhrase(phrase, s.word);
            return;
        }
        if (s.hash == hash && m_keys[size_t(s.word)] == w.key && textOf(s.word) == w.text) {
            m_caseFlags[size_t(s.word)] |= w.caseFlags;
            addToPhrase(phrase, s.word);
            return;
        }
    }
}

void KeywordIndex::IndexPhraseKeywords(qint32 phrase, const QString& keywords) {
    if (keywords.isEmpty())
        return;
    m_lowestPhrase = std::min(m_lowestPhrase, phrase);
    m_highestPhrase = std::max(m_highestPhrase, phrase);
    int pos = -1;
    Word w;
    while (pos < keywords.size() - 1 && NextWord(keywords, pos, w) > 0)
        AddWordOccurrence(phrase, w);
}

void KeywordIndex::FinishLoading() {
    if (m_complete)
        return;
    const size_t words = m_keys.size();
    m_sorted.resize(qsizetype(words));
    for (size_t i = 0; i < words; ++i)
        m_sorted[qsizetype(i)] = int(i);
    std::sort(m_sorted.begin(), m_sorted.end(),
              [this](int a, int b) { return compareWith(m_keys[size_t(a)], textOf(a), b) < 0; });
    m_rank.assign(words, 0);
    for (size_t r = 0; r < words; ++r)
        m_rank[size_t(m_sorted[qsizetype(r)])] = qint32(r);

    // The phrase lists from the phrases' words in one pass: phrases are visited in ascending
    // order, so each list comes out ascending.
    m_postStart.assign(words + 1, 0);
    for (qint32 w : m_fwdWords)
        ++m_postStart[size_t(m_rank[size_t(w)]) + 1];
    for (size_t r = 0; r < words; ++r)
        m_postStart[r + 1] += m_postStart[r];
    m_postings.assign(m_fwdWords.size(), 0);
    {
        std::vector<quint32> fill(m_postStart.begin(), m_postStart.end() - 1);
        for (size_t i = 0; i < m_fwdStart.size(); ++i) {
            const qint32 p = qint32(m_fwdFirst + qint64(i));
            const quint32 end =
                i + 1 < m_fwdStart.size() ? m_fwdStart[i + 1] : quint32(m_fwdWords.size());
            for (quint32 k = m_fwdStart[i]; k < end; ++k)
                m_postings[fill[size_t(m_rank[size_t(m_fwdWords[k])])]++] = p;
        }
    }
    for (auto it = m_laterWords.cbegin(); it != m_laterWords.cend(); ++it)
        for (qint32 w : it.value())
            insertAscending(m_laterPostings[w], it.key());

    std::vector<Slot>().swap(m_table); // its memory too, not only its slots
    m_keys.shrink_to_fit();
    m_caseFlags.shrink_to_fit();
    m_textStart.shrink_to_fit();
    m_pool.squeeze();
    m_fwdStart.shrink_to_fit();
    m_fwdWords.shrink_to_fit();
    m_complete = true;
}

std::shared_ptr<clsKeyword> KeywordIndex::MatchKeyword(const QString& typed) {
    const QString folded = foldKeyword(typed);
    if (const auto hit = m_cache.value(folded))
        return hit;
    Word lower;
    int pos = -1;
    if (NextWord(folded, pos, lower) == 0)
        return nullptr;
    Word upper;
    pos = -1;
    // Padded to six letters, so that a one-letter keyword's range also holds words such as
    // "zzzzzz" (four letters of padding leave the sixth out of the key).
    NextWord(folded + QStringLiteral("zzzzzz"), pos, upper);

    // Until loading ends the sorted list is empty, so nothing matches yet. The key range holds
    // every word with the prefix: the first word whose key is at least the lower one, up to the
    // first whose key is above the upper one.
    const QVector<int>& words = m_sorted;
    const auto keyBelow = [this](qint32 key) {
        return [this, key](int n) { return m_keys[size_t(n)] < key; };
    };
    const int start =
        int(std::partition_point(words.begin(), words.end(), keyBelow(lower.key)) - words.begin());
    const int end =
        int(std::partition_point(words.begin() + start, words.end(),
                                 [&](int n) { return m_keys[size_t(n)] <= upper.key; }) -
            words.begin());

    const QByteArray prefixBytes = folded.toLatin1();
    const QLatin1StringView prefix(prefixBytes);
    const auto hasPrefix = [&](int n) { return textOf(n).startsWith(prefix); };
    // Letters have a class each, so when the key's characters are all letters the key range
    // holds only words with those first letters: up to six letters it is exactly the prefix's
    // words; past six, one key's words are in text order, where the prefix's are together.
    // Digits share classes, so a digit among them leaves words to be told apart one by one.
    const qsizetype keyed = std::min<qsizetype>(prefix.size(), 6);
    const bool lettersOnly = std::all_of(prefix.begin(), prefix.begin() + keyed,
                                         [](char c) { return c >= 'a' && c <= 'z'; });
    QVector<int> kept;
    if (lettersOnly && prefix.size() <= 6) {
        kept = words.mid(start, end - start);
    } else if (lettersOnly) {
        const auto from = std::partition_point(words.begin() + start, words.begin() + end,
                                               [&](int n) { return textOf(n) < prefix; });
        const auto to = std::partition_point(from, words.begin() + end, hasPrefix);
        kept = words.mid(from - words.begin(), to - from);
    } else {
        for (int i = start; i < end; ++i)
            if (hasPrefix(words[i]))
                kept.append(words[i]);
    }
    if (kept.isEmpty())
        return nullptr;
    auto k = std::make_shared<clsKeyword>();
    k->SetWords(kept);
    m_cache.insert(folded, k);
    return k;
}

qint64 KeywordIndex::phraseCount(int n) const {
    const int r = m_rank[size_t(n)];
    qint64 count = m_postStart[size_t(r) + 1] - m_postStart[size_t(r)];
    if (const QVector<qint32>* later = laterPhrases(n))
        count += later->size();
    return count;
}

qint64 KeywordIndex::phraseCountOfRanks(int low, int high) const {
    if (high <= low)
        return 0;
    qint64 count = qint64(m_postStart[size_t(high)]) - m_postStart[size_t(low)];
    for (auto it = m_laterPostings.cbegin(); it != m_laterPostings.cend(); ++it) {
        const int r = m_rank[size_t(it.key())];
        if (r >= low && r < high)
            count += it.value().size();
    }
    return count;
}

qint64 KeywordIndex::memoryUse() const {
    const auto bytes = [](const auto& v) { return qint64(v.capacity()) * qint64(sizeof(v[0])); };
    qint64 total = bytes(m_keys) + bytes(m_caseFlags) + m_pool.capacity() + bytes(m_textStart) +
                   bytes(m_table) + qint64(m_sorted.capacity()) * qint64(sizeof(int)) +
                   bytes(m_rank) + bytes(m_postStart) + bytes(m_postings) + bytes(m_fwdStart) +
                   bytes(m_fwdWords);
    for (const auto& later : {&m_laterPostings, &m_laterWords})
        for (auto it = later->cbegin(); it != later->cend(); ++it)
            total += 48 + qint64(it.value().capacity()) * qint64(sizeof(qint32));
    return total;
}

int FindPhraseNumber(qint32 value, const QVector<qint32>& list) {
    int low = -1;
    int high = int(list.size());
    while (high - low >= 2) {
        const int middle = (low + high) / 2;
        if (value < list[middle])
            high = middle;
        else if (value > list[middle])
            low = middle;
        else
            return middle;
    }
    return -1;
}

namespace {

// Ascending order, duplicates kept. A long list over a narrow range of phrase numbers (a short
// keyword of a large dictionary) is counted into place instead of compared.
void sortPhraseNumbers(QVector<qint32>& list) {
    constexpr int kCountingFrom = 4096;
    if (list.size() < kCountingFrom) {
        std::sort(list.begin(), list.end());
        return;
    }
    const auto [lo, hi] = std::minmax_element(list.cbegin(), list.cend());
    const qint64 low = *lo;
    const qint64 range = qint64(*hi) - low + 1;
    if (range > qint64(list.size()) * 32) {
        std::sort(list.begin(), list.end());
        return;
    }
    std::vector<quint8> counts(size_t(range), 0);
    for (qint32 p : std::as_const(list)) {
        quint8& c = counts[size_t(p - low)];
        if (c == 255) { // a phrase that holds one word hundreds of times
            std::sort(list.begin(), list.end());
            return;
        }
        ++c;
    }
    qint32* out = list.data();
    for (qint64 i = 0; i < range; ++i)
        for (quint8 c = counts[size_t(i)]; c > 0; --c)
            *out++ = qint32(low + i);
}

// Marks a sorted candidate list by phrase number, so that narrowing asks a bit instead of
// searching the list.
class CandidateSet {
public:
    explicit CandidateSet(const QVector<qint32>& sorted) {
        if (sorted.isEmpty())
            return;
        m_low = sorted.first();
        m_bits.assign(size_t((qint64(sorted.last()) - m_low) / 64 + 1), 0);
        for (qint32 p : sorted) {
            const quint64 at = quint64(qint64(p) - m_low);
            m_bits[at / 64] |= quint64(1) << (at % 64);
        }
    }
    // True the first time for a phrase number of the list, false afterwards and for others.
    bool take(qint32 p) {
        const qint64 at = qint64(p) - m_low;
        if (at < 0 || at / 64 >= qint64(m_bits.size()))
            return false;
        quint64& word = m_bits[size_t(at / 64)];
        const quint64 bit = quint64(1) << (at % 64);
        if (!(word & bit))
            return false;
        word &= ~bit;
        return true;
    }

private:
    qint64 m_low = 0;
    std::vector<quint64> m_bits;
};

} // namespace

namespace {

struct Typed {
    QString folded;
    std::shared_ptr<clsKeyword> keyword;
    QVector<int> chosen;
    qint64 weight = 0;
    bool done = false;
};

// The first stages of every search: each typed keyword's words and weight, the lightest one,
// and the cache pruned to the typed keywords. Found when the search is to go on.
SearchResult::Kind typedKeywords(KeywordIndex& index, const QString& keywordText,
                                 const std::function<bool()>& stillWanted, QVector<Typed>& typed,
                                 int& lightest) {
    const QString text = keywordText.trimmed();
    if (text.isEmpty())
        return SearchResult::Cleared;
    lightest = -1;
    int pos = -1;
    Word w;
    while (true) {
        if (!stillWanted())
            return SearchResult::Abandoned;
        if (pos >= text.size() - 1 || NextWord(text, pos, w) == 0)
            break;
        Typed t;
        t.folded = w.text;
        t.keyword = index.MatchKeyword(w.text);
        if (!t.keyword)
            return SearchResult::Cleared; // a keyword no word starts with: nothing can match
        if (!stillWanted())
            return SearchResult::Abandoned;
        t.chosen = t.keyword->GetSelectedWords();
        // The words of a prefix are one stretch of the sorted list, whose occurrences are
        // counted by two positions.
        const int first = index.rankOf(t.chosen.first());
        const int last = index.rankOf(t.chosen.last());
        if (last - first + 1 == t.chosen.size())
            t.weight = index.phraseCountOfRanks(first, last + 1);
        else
            for (int n : t.chosen)
                t.weight += index.phraseCount(n);
        if (t.weight == 0)
            return SearchResult::Cleared;
        if (lightest < 0 || t.weight < typed[lightest].weight)
            lightest = int(typed.size());
        typed.append(std::move(t));
    }
    if (typed.isEmpty())
        return SearchResult::Cleared;

    // Only the typed keywords stay cached; a keyword typed twice is kept once.
    QHash<QString, std::shared_ptr<clsKeyword>> cache;
    for (const Typed& t : typed)
        if (!cache.contains(t.folded))
            cache.insert(t.folded, t.keyword);
    index.setCache(std::move(cache));
    if (!stillWanted())
        return SearchResult::Abandoned;
    return SearchResult::Found;
}

// The search of FindPhrases and FindPhraseSet: the last stage goes to set when it is given,
// else to list.
SearchResult::Kind searchStages(KeywordIndex& index, const QString& keywordText,
                                const std::function<bool()>& stillWanted, QVector<qint32>* list,
                                PhraseSet* set) {
    QVector<Typed> typed;
    int lightest = -1;
    const SearchResult::Kind kind = typedKeywords(index, keywordText, stillWanted, typed, lightest);
    if (kind != SearchResult::Found)
        return kind;

    if (set && typed.size() == 1) {
        *set = PhraseSet(index.lowestPhrase(), index.highestPhrase());
        for (int n : typed[lightest].chosen)
            index.forEachPhrase(n, [set](qint32 p) { set->insert(p); });
        return SearchResult::Found;
    }

    QVector<qint32> candidates;
    candidates.reserve(qsizetype(typed[lightest].weight));
    for (int n : typed[lightest].chosen)
        index.forEachPhrase(n, [&candidates](qint32 p) { candidates.append(p); });
    sortPhraseNumbers(candidates);
    typed[lightest].done = true;
    int left = int(typed.size()) - 1;

    while (true) {
        if (!stillWanted())
            return SearchResult::Abandoned;
        int next = -1;
        for (int i = 0; i < typed.size(); ++i)
            if (!typed[i].done && (next < 0 || typed[i].weight < typed[next].weight))
                next = i;
        if (next < 0)
            break;
        // Each candidate phrase is taken once, however often the keyword's words hold it.
        CandidateSet open(candidates);
        if (set && left == 1) {
            *set = PhraseSet(candidates.first(), candidates.last());
            for (int n : typed[next].chosen)
                index.forEachPhrase(n, [&](qint32 p) {
                    if (open.take(p))
                        set->insert(p);
                });
            return set->isEmpty() ? SearchResult::Cleared : SearchResult::Found;
        }
        QVector<qint32> narrowed;
        for (int n : typed[next].chosen)
            index.forEachPhrase(n, [&](qint32 p) {
                if (open.take(p))
                    narrowed.append(p);
            });
        if (narrowed.isEmpty())
            return SearchResult::Cleared;
        sortPhraseNumbers(narrowed);
        candidates = std::move(narrowed);
        typed[next].done = true;
        --left;
    }
    *list = std::move(candidates);
    return SearchResult::Found;
}

} // namespace

SearchResult FindPhrases(KeywordIndex& index, const QString& keywordText,
                         const std::function<bool()>& stillWanted) {
    SearchResult result;
    QVector<qint32> candidates;
    result.kind = searchStages(index, keywordText, stillWanted, &candidates, nullptr);
    if (result.kind == SearchResult::Found)
        result.candidates = std::move(candidates);
    return result;
}

PhraseSetResult FindPhraseSet(KeywordIndex& index, const QString& keywordText,
                              const std::function<bool()>& stillWanted) {
    PhraseSetResult result;
    PhraseSet set;
    result.kind = searchStages(index, keywordText, stillWanted, nullptr, &set);
    if (result.kind == SearchResult::Found)
        result.phrases = std::move(set);
    return result;
}

// Builds a PhraseMatches from the typed keywords.
struct PhraseMatchesBuilder {
    static void build(const KeywordIndex& index, const QVector<Typed>& typed, int lightest,
                      PhraseMatches& m) {
        m.m_index = &index;
        m.m_lightest = lightest;
        m.m_terms.resize(size_t(typed.size()));
        for (int i = 0; i < typed.size(); ++i) {
            const Typed& t = typed[i];
            PhraseMatches::Term& term = m.m_terms[size_t(i)];
            term.weight = t.weight;
            const int first = index.rankOf(t.chosen.first());
            const int last = index.rankOf(t.chosen.last());
            if (last - first + 1 == t.chosen.size()) {
                term.low = first;
                term.high = last + 1;
            } else {
                term.ranks.reserve(size_t(t.chosen.size()));
                for (int n : t.chosen)
                    term.ranks.push_back(index.rankOf(n));
            }
            if (i == lightest)
                term.words.assign(t.chosen.cbegin(), t.chosen.cend());
        }
        // Walking the phrase numbers costs a few reads per phrase; merging the lightest
        // keyword's lists costs about as much per word before the first phrase comes out.
        m.m_scanBudget = 2 * qint64(typed[lightest].chosen.size()) + 64;
    }
};

bool PhraseMatches::Term::holds(int rank) const {
    if (ranks.empty())
        return rank >= low && rank < high;
    return std::binary_search(ranks.cbegin(), ranks.cend(), rank);
}

bool PhraseMatches::matchesOthers(qint32 p, int except) const {
    for (size_t i = 0; i < m_terms.size(); ++i) {
        if (int(i) == except)
            continue;
        const Term& term = m_terms[i];
        if (!m_index->anyWordOf(p, [&](int w) { return term.holds(m_index->rankOf(w)); }))
            return false;
    }
    return true;
}

void PhraseMatches::startMerge(qint32 after) {
    m_merging = true;
    m_heap.clear();
    const auto push = [&](const qint32* begin, const qint32* end) {
        const qint32* at = std::upper_bound(begin, end, after);
        if (at != end)
            m_heap.push_back({at, end});
    };
    for (int n : m_terms[size_t(m_lightest)].words) {
        const qint32* begin = nullptr;
        const qint32* end = nullptr;
        m_index->loadedPhrases(m_index->rankOf(n), &begin, &end);
        push(begin, end);
        if (const QVector<qint32>* later = m_index->laterPhrases(n))
            push(later->constData(), later->constData() + later->size());
    }
    std::make_heap(m_heap.begin(), m_heap.end(),
                   [](const Cursor& a, const Cursor& b) { return *a.at > *b.at; });
}

qint32 PhraseMatches::next(qint32 after) {
    if (!m_index)
        return 0;
    const qint32 highest = m_index->highestPhrase();
    if (!m_merging) {
        for (qint64 p = std::max<qint64>(qint64(after) + 1, m_index->lowestPhrase()); p <= highest;
             ++p) {
            if (--m_scanBudget < 0) {
                startMerge(qint32(p - 1));
                break;
            }
            if (matchesOthers(qint32(p), -1))
                return qint32(p);
        }
        if (!m_merging)
            return 0;
    }
    const auto later = [](const Cursor& a, const Cursor& b) { return *a.at > *b.at; };
    while (!m_heap.empty()) {
        const qint32 p = *m_heap.front().at;
        // Every list holding p moves past it, so a phrase is met once however many of the
        // keyword's words it holds.
        while (!m_heap.empty() && *m_heap.front().at == p) {
            std::pop_heap(m_heap.begin(), m_heap.end(), later);
            Cursor& c = m_heap.back();
            while (c.at != c.end && *c.at == p)
                ++c.at;
            if (c.at == c.end)
                m_heap.pop_back();
            else
                std::push_heap(m_heap.begin(), m_heap.end(), later);
        }
        if (p > after && matchesOthers(p, m_lightest))
            return p;
    }
    return 0;
}

PhraseMatchesResult FindPhraseMatches(KeywordIndex& index, const QString& keywordText,
                                      const std::function<bool()>& stillWanted) {
    PhraseMatchesResult result;
    QVector<Typed> typed;
    int lightest = -1;
    result.kind = typedKeywords(index, keywordText, stillWanted, typed, lightest);
    if (result.kind == SearchResult::Found)
        PhraseMatchesBuilder::build(index, typed, lightest, result.phrases);
    return result;
}

PhraseSet::PhraseSet(qint32 low, qint32 high) {
    if (high < low)
        return;
    m_low = low;
    m_high = high;
    m_bits.assign(size_t((qint64(high) - low) / 64 + 1), 0);
}

qint32 PhraseSet::next(qint32 after) const {
    qint64 at = std::max<qint64>(qint64(after) + 1 - m_low, 0);
    size_t n = size_t(at / 64);
    if (n >= m_bits.size())
        return 0;
    quint64 word = m_bits[n] & (~quint64(0) << (at % 64));
    while (word == 0) {
        if (++n >= m_bits.size())
            return 0;
        word = m_bits[n];
    }
    return qint32(m_low + qint64(n) * 64 + qCountTrailingZeroBits(word));
}

namespace {

// The first existing phrases of an ascending source; next(after) gives the one after, 0 at the
// end.
template <class Next>
QVector<qint32> chooseAscending(Next next, int limit, const std::function<bool(qint32)>& exists,
                                const std::function<bool()>& stillWanted, bool* more) {
    QVector<qint32> shown;
    *more = false;
    for (qint32 p = next(0); p != 0; p = next(p)) {
        if (exists(p)) {
            if (shown.size() >= limit) {
                *more = true;
                break;
            }
            shown.append(p);
        }
        if (!stillWanted())
            break;
    }
    return shown;
}

} // namespace

QVector<qint32> ChooseShown(const PhraseSet& candidates, int limit,
                            const std::function<bool(qint32)>& exists,
                            const std::function<bool()>& stillWanted, bool* more) {
    return chooseAscending([&](qint32 after) { return candidates.next(after); }, limit, exists,
                           stillWanted, more);
}

QVector<qint32> ChooseShown(PhraseMatches& candidates, int limit,
                            const std::function<bool(qint32)>& exists,
                            const std::function<bool()>& stillWanted, bool* more) {
    return chooseAscending([&](qint32 after) { return candidates.next(after); }, limit, exists,
                           stillWanted, more);
}

QVector<qint32> ChooseShown(const QVector<qint32>& candidates, int limit,
                            const std::function<bool(qint32)>& exists,
                            const std::function<bool()>& stillWanted, bool* more) {
    QVector<qint32> shown;
    *more = false;
    qint32 previous = 0;
    bool first = true;
    for (qint32 p : candidates) {
        // Ascending, so a repeated phrase number follows its first occurrence.
        const bool repeated = !first && p == previous;
        previous = p;
        first = false;
        if (!repeated && !shown.contains(p) && exists(p)) {
            if (shown.size() >= limit) {
                *more = true;
                break;
            }
            shown.append(p);
        }
        if (!stillWanted())
            break;
    }
    return shown;
}

} // namespace dict
