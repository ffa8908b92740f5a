#include "KeywordIndex.h"

#include <QtAlgorithms>

#include <algorithm>
#include <limits>
#include <vector>

namespace dict {

KeywordIndex::KeywordIndex() {
    m_words.reserve(501);
}

int KeywordIndex::FindWordSlot(const Word& w, const QVector<int>& list, bool* found) const {
    int low = -1;
    int high = int(list.size());
    *found = false;
    while (high - low >= 2) {
        const int middle = (low + high) / 2;
        const WordEntry& e = m_words[list[middle]];
        const int c = compareWords(w.key, w.text, e.Key, e.Word);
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

WordEntry& KeywordIndex::newWord(qint32 phrase, const Word& w) {
    WordEntry e;
    // A copy of its own size: the word being read keeps its buffer for the next one.
    e.Word = QString(w.text.constData(), w.text.size());
    e.Key = w.key;
    e.Bucket = w.bucket;
    e.CaseFlags = w.caseFlags;
    e.Phrases.reserve(8);
    e.Phrases.append(phrase);
    // Once loaded, the table is as big as it needs to be: it grows by a few hundred words, not
    // by doubling.
    if (m_complete && m_words.size() == m_words.capacity())
        m_words.reserve(m_words.size() + 500);
    m_words.append(std::move(e));
    return m_words.last();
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

void KeywordIndex::AddWordOccurrence(qint32 phrase, const Word& w) {
    if (m_complete) {
        bool found = false;
        const int slot = FindWordSlot(w, m_sorted, &found);
        if (found) {
            WordEntry& e = m_words[m_sorted[slot]];
            e.Phrases.append(phrase);
            e.CaseFlags |= w.caseFlags;
            return;
        }
        newWord(phrase, w);
        m_sorted.insert(slot, int(m_words.size()) - 1);
        return;
    }
    // While loading, a hash table finds the word: the sorting waits for the end.
    if (size_t(m_words.size()) * 2 >= m_table.size())
        growTable();
    const quint32 hash = quint32(qHash(QStringView(w.text)));
    const size_t mask = m_table.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& s = m_table[at];
        if (s.word < 0) {
            s.word = qint32(m_words.size());
            s.hash = hash;
            newWord(phrase, w);
            return;
        }
        if (s.hash == hash) {
            WordEntry& e = m_words[s.word];
            if (e.Key == w.key && e.Word == w.text) {
                e.Phrases.append(phrase);
                e.CaseFlags |= w.caseFlags;
                return;
            }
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
    if (!m_words.isEmpty()) {
        m_sorted.reserve(m_words.size() + 11);
        for (int i = 0; i < m_words.size(); ++i)
            m_sorted.append(i);
        std::sort(m_sorted.begin(), m_sorted.end(), [this](int a, int b) {
            const WordEntry& x = m_words[a];
            const WordEntry& y = m_words[b];
            return compareWords(x.Key, x.Word, y.Key, y.Word) < 0;
        });
        // The room kept for growth while loading is given back: most words occur once.
        m_words.squeeze();
        for (WordEntry& e : m_words)
            if (e.Phrases.capacity() > e.Phrases.size())
                e.Phrases.squeeze();
    }
    std::vector<Slot>().swap(m_table); // its memory too, not only its slots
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

    // Until loading ends the sorted list is empty, so nothing matches yet.
    const QVector<int>& words = m_sorted;
    bool found = false;
    int start = FindWordSlot(lower, words, &found);
    while (start > 0 && m_words[words[start - 1]].Key >= lower.key)
        --start;
    int end = FindWordSlot(upper, words, &found);
    while (end < words.size() && m_words[words[end]].Key <= upper.key)
        ++end;

    QVector<int> kept;
    kept.reserve(21);
    // The key range holds every word with the prefix and a few more (digits share classes);
    // the prefix is compared unit by unit, a one-letter keyword meeting tens of thousands.
    const qsizetype n = folded.size();
    const ushort* prefix = folded.utf16();
    for (int i = start; i < end; ++i) {
        const QString& w = m_words[words[i]].Word;
        if (w.size() >= n && std::equal(prefix, prefix + n, w.utf16()))
            kept.append(words[i]);
    }
    if (kept.isEmpty())
        return nullptr;
    auto k = std::make_shared<clsKeyword>();
    k->SetWords(kept);
    m_cache.insert(folded, k);
    return k;
}

qint64 KeywordIndex::memoryUse() const {
    qint64 bytes = qint64(m_words.capacity()) * qint64(sizeof(WordEntry));
    for (const WordEntry& e : m_words) {
        // QString and QVector data: a header of three pointers' worth plus the elements.
        bytes += 24 + qint64(e.Word.capacity() + 1) * 2;
        bytes += 24 + qint64(e.Phrases.capacity()) * qint64(sizeof(qint32));
    }
    bytes += qint64(m_sorted.capacity()) * qint64(sizeof(int));
    bytes += qint64(m_table.capacity()) * qint64(sizeof(Slot));
    return bytes;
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

// The search of FindPhrases and FindPhraseSet: the last stage goes to set when it is given,
// else to list.
SearchResult::Kind searchStages(KeywordIndex& index, const QString& keywordText,
                                const std::function<bool()>& stillWanted, QVector<qint32>* list,
                                PhraseSet* set) {
    const QString text = keywordText.trimmed();
    if (text.isEmpty())
        return SearchResult::Cleared;

    struct Typed {
        QString folded;
        std::shared_ptr<clsKeyword> keyword;
        QVector<int> chosen;
        qint64 weight = 0;
        bool done = false;
    };
    QVector<Typed> typed;
    int lightest = -1;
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
        for (int n : t.chosen)
            t.weight += index.word(n).Phrases.size();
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

    if (set && typed.size() == 1) {
        *set = PhraseSet(index.lowestPhrase(), index.highestPhrase());
        for (int n : typed[lightest].chosen)
            for (qint32 p : index.word(n).Phrases)
                set->insert(p);
        return SearchResult::Found;
    }

    QVector<qint32> candidates;
    for (int n : typed[lightest].chosen)
        candidates += index.word(n).Phrases;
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
                for (qint32 p : index.word(n).Phrases)
                    if (open.take(p))
                        set->insert(p);
            return set->isEmpty() ? SearchResult::Cleared : SearchResult::Found;
        }
        QVector<qint32> narrowed;
        for (int n : typed[next].chosen)
            for (qint32 p : index.word(n).Phrases)
                if (open.take(p))
                    narrowed.append(p);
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

QVector<qint32> ChooseShown(const PhraseSet& candidates, int limit,
                            const std::function<bool(qint32)>& exists,
                            const std::function<bool()>& stillWanted, bool* more) {
    QVector<qint32> shown;
    *more = false;
    for (qint32 p = candidates.next(0); p != 0; p = candidates.next(p)) {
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
