/*
 * Checks the dictionary's keyword index through its public helpers. It covers how text is split
 * into folded words with a key and bucket, how words are merged into sorted order, how a typed
 * prefix matches words, how phrases are found and narrowed by ticks, and how the window's paged
 * searches agree with the full candidate list. Every search test builds its index through indexOf,
 * which indexes all phrases before FinishLoading. Larger tests build a seeded, repeatable
 * dictionary and compare each fast path against a plain definition written out in the test.
 */
#include "KeywordIndex.h"
#include "Words.h"

#include <QtTest>

using namespace dict;

namespace {

// An index over phrases numbered from 1 in the order given, loaded and merged.
KeywordIndex indexOf(const QStringList& phrases) {
    KeywordIndex index;
    for (int i = 0; i < phrases.size(); ++i)
        index.IndexPhraseKeywords(i + 1, phrases[i]);
    // FinishLoading comes after every phrase is indexed. loadingAgreesWithPlacingOneByOne shows
    // that calling it first, then indexing each phrase, builds the same index.
    index.FinishLoading();
    return index;
}

// Lists the display form of each word matched by the typed keyword, in the keyword's word order. A
// keyword that matches nothing gives a null result, so the loop guard yields an empty list.
QStringList displayWords(KeywordIndex& index, const QString& typed) {
    QStringList out;
    const auto k = index.MatchKeyword(typed);
    for (int i = 0; k && i < k->WordCount(); ++i)
        out << DisplayWord(index.word(k->eWord(i)).Word, index.word(k->eWord(i)).CaseFlags);
    return out;
}

QVector<qint32> search(KeywordIndex& index, const QString& text) {
    // The progress callback always answers true, so the search is never abandoned.
    const SearchResult r = FindPhrases(index, text, [] { return true; });
    // Any result other than Found, such as a blank or unknown keyword, is reported as an empty
    // list, so tests can compare plain vectors.
    return r.kind == SearchResult::Found ? r.candidates : QVector<qint32>();
}

// Progress callback that never asks for a search or refresh to stop.
const auto always = [] { return true; };

// Product-like phrases over a few stems, so that short keywords gather thousands of phrases;
// some repeat a word, some spell it in other cases or with ignored characters.
QStringList productPhrases(int count) {
    const char* const stems[] = {"pa", "pe", "me", "mo", "ta"};
    QStringList phrases;
    // A fixed seed of 7 makes every call with the same count return the same phrases, so two
    // indexes built from it can be compared.
    QRandomGenerator rng(7);
    for (int i = 0; i < count; ++i) {
        // Stem plus a number from 0 to 399, such as "pa17". The dose after it is a multiple of 5
        // from 5 to 500, followed by "mg".
        QString p = QLatin1String(stems[rng.bounded(5)]) + QString::number(rng.bounded(400));
        p += QStringLiteral(" %1mg").arg(5 * (1 + rng.bounded(100)));
        p += rng.bounded(2) ? QStringLiteral(" tab") : QStringLiteral(" cap");
        if (rng.bounded(10) == 0)
            p += QStringLiteral(" tab tablet");
        if (rng.bounded(7) == 0)
            p += QStringLiteral(" Pa-ra.CET'amol PARACETAMOL");
        phrases << p;
    }
    return phrases;
}

} // namespace

class TestKeywordIndex : public QObject {
    Q_OBJECT
private slots:
    // Each row pins the exact key, bucket and folded text that NextWord gives for the first word
    // of the text.
    void keys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("key");
        QTest::addColumn<int>("bucket");
        QTest::addColumn<QString>("folded");
        QTest::newRow("a") << "a" << qint32(-1454746988) << 166 << "a";
        QTest::newRow("ab") << "ab" << qint32(-1424439760) << 173 << "ab";
        QTest::newRow("z") << "z" << qint32(2008936312) << 990 << "z";
        QTest::newRow("six z") << "zzzzzz" << qint32(2147483620) << 1023 << "zzzzzz";
        QTest::newRow("0") << "0" << qint32(-2147483647 - 1) << 0 << "0";
        QTest::newRow("paracetamol") << "paracetamol" << qint32(652578980) << 667 << "paracetamol";
        // Capitals fold to lower case and keep the same key as the lower-case spelling.
        QTest::newRow("PARACETAMOL") << "PARACETAMOL" << qint32(652578980) << 667 << "paracetamol";
        QTest::newRow("Paracetamol")
            << "  Paracetamol," << qint32(652578980) << 667 << "paracetamol";
        // Rows agree in key and bucket with "paracetamol" although the text is shorter. Only the
        // folded text tells these words apart.
        QTest::newRow("six letters") << "parace" << qint32(652578980) << 667 << "parace";
        // Hyphen, apostrophe and dot inside a word are dropped from the folded text rather than
        // splitting the word.
        QTest::newRow("hyphen inside")
            << "para-ce'ta.mol" << qint32(652578980) << 667 << "paracetamol";
    }
    void keys() {
        QFETCH(QString, text);
        QFETCH(qint32, key);
        QFETCH(int, bucket);
        QFETCH(QString, folded);
        Word w;
        // A position of -1 starts the scan at the beginning. NextWord moves pos forward and
        // returns the word's length, or zero when no word is left.
        int pos = -1;
        QVERIFY(NextWord(text, pos, w) > 0);
        QCOMPARE(w.key, key);
        QCOMPARE(int(w.bucket), bucket);
        QCOMPARE(w.text, folded);
    }

    void splitting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("only ignored") << "-'.- ." << QStringList();
        QTest::newRow("unit apart") << "Para 500 mg" << QStringList{"para", "500", "mg"};
        QTest::newRow("unit joined") << "500mg tab" << QStringList{"500mg", "tab"};
        QTest::newRow("separators") << "a,b;c/d\te" << QStringList{"a", "b", "c", "d", "e"};
        // The accented letter acts as a separator, so "cafés" splits into "caf" and "s".
        QTest::newRow("accented separates")
            << QString::fromUtf8("caf\xc3\xa9s") << QStringList{"caf", "s"};
        // Only the low byte of a wide character is used. For U+0161 that byte is 0x61, so the row
        // expects "ax".
        QTest::newRow("wide char low byte") << QString(QChar(0x0161)) + "x" << QStringList{"ax"};
    }
    void splitting() {
        QFETCH(QString, text);
        QStringList got;
        int pos = -1;
        Word w;
        // Stops once pos has reached the last character or NextWord finds no further word. This
        // keeps the empty and all-ignored texts from producing words.
        while (pos < text.size() - 1 && NextWord(text, pos, w) > 0)
            got << w.text;
        QFETCH(QStringList, words);
        QCOMPARE(got, words);
    }

    void longWordIsCut() {
        Word w;
        int pos = -1;
        // A run of 3000 letters gives one word cut to MaxWordLength. The same pos is passed to
        // both calls, so the second call resumes after the whole run and returns only "x".
        QCOMPARE(NextWord(QString(3000, 'q') + " x", pos, w), MaxWordLength);
        QCOMPARE(NextWord(QString(3000, 'q') + " x", pos, w), 1);
        QCOMPARE(w.text, QStringLiteral("x"));
    }

    void displayWord_data() {
        QTest::addColumn<QStringList>("occurrences");
        QTest::addColumn<QString>("shown");
        QTest::newRow("leading capital") << QStringList{"Panadol"} << "Panadol";
        QTest::newRow("acronym") << QStringList{"COPD"} << "COPD";
        // Any all-lower-case occurrence makes the word shown in lower case, even after an acronym.
        QTest::newRow("lower somewhere") << QStringList{"COPD", "copd"} << "copd";
        // A leading-capital occurrence wins over an all-capitals one.
        QTest::newRow("capital then lower") << QStringList{"ASPIRIN", "Aspirin"} << "Aspirin";
        QTest::newRow("digits") << QStringList{"500mg"} << "500mg";
    }
    void displayWord() {
        QFETCH(QStringList, occurrences);
        QFETCH(QString, shown);
        // Each row indexes the occurrences as separate phrases of one word. wordCount of 1 proves
        // that different cases fold together, and the case flags collected over all occurrences
        // choose the shown form.
        KeywordIndex index = indexOf(occurrences);
        QCOMPARE(index.wordCount(), 1);
        QCOMPARE(DisplayWord(index.word(0).Word, index.word(0).CaseFlags), shown);
    }

    void wordOrderAndMerge() {
        // Words from many buckets and one key range: the merged list is in word order.
        KeywordIndex index = indexOf({"zeta alpha Beta", "alphabet alpha2 alpha3 alpha4 alph",
                                      "0 9 x1 x2", "paracetamol paracetamols paraceta"});
        // sortedWords holds word numbers, one per word, ordered by compareWords on key and then
        // text.
        const QVector<int>& sorted = index.sortedWords();
        QCOMPARE(sorted.size(), index.wordCount());
        for (int i = 1; i < sorted.size(); ++i) {
            const WordEntry& a = index.word(sorted[i - 1]);
            const WordEntry& b = index.word(sorted[i]);
            QVERIFY2(compareWords(a.Key, a.Word, b.Key, b.Word) < 0,
                     qPrintable(a.Word + " " + b.Word));
        }
        bool found = false;
        Word w;
        int pos = -1;
        NextWord(QStringLiteral("alpha3"), pos, w);
        // FindWordSlot gives the position in sorted of a matching word and sets found. For a
        // missing word it gives the position where the word would be inserted.
        const int slot = index.FindWordSlot(w, sorted, &found);
        QVERIFY(found);
        QCOMPARE(index.word(sorted[slot]).Word, QStringLiteral("alpha3"));
        pos = -1;
        NextWord(QStringLiteral("alpha35"), pos, w);
        // "alpha35" sorts just after "alpha3", so its insertion point is slot + 1 and found is
        // cleared.
        QCOMPARE(index.FindWordSlot(w, sorted, &found), slot + 1);
        QVERIFY(!found);
    }

    void matchKeyword_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("prefix") << "para" << QStringList{"paracetamol", "Paradex", "paraffin"};
        QTest::newRow("capitals") << "PARA" << QStringList{"paracetamol", "Paradex", "paraffin"};
        // Keywords longer than six letters share their key with shorter prefixes, so matching also
        // compares text. Only paracetamol passes for "paracetam".
        QTest::newRow("past six letters") << "paracetam" << QStringList{"paracetamol"};
        // x2, x3, x4 and x23 may share a key, yet only words whose text starts with "x2" are
        // returned.
        QTest::newRow("digit class shared") << "x2" << QStringList{"x2", "x23"};
        QTest::newRow("digit class shared 3") << "x3" << QStringList{"x3"};
        QTest::newRow("hyphenated typed")
            << "par-a" << QStringList{"paracetamol", "Paradex", "paraffin"};
        QTest::newRow("no word") << "qq" << QStringList();
        QTest::newRow("only ignored") << "-'." << QStringList();
        // Matching at the top of the key range still finds the eight-letter word.
        QTest::newRow("z end") << "z" << QStringList{"zzzzzzzz"};
    }
    void matchKeyword() {
        KeywordIndex index =
            indexOf({"paracetamol 500", "Paradex", "paraffin", "x2 x3 x4 x23", "zzzzzzzz", "pan"});
        QFETCH(QString, typed);
        QFETCH(QStringList, words);
        QCOMPARE(displayWords(index, typed), words);
    }

    void matchCacheIsByFoldedText() {
        KeywordIndex index = indexOf({"Paracetamol", "paraffin"});
        const auto a = index.MatchKeyword(QStringLiteral("Para"));
        QVERIFY(a);
        // "p-ARA" folds to "para", so the cached keyword object from the first call is returned
        // rather than a new one.
        QCOMPARE(index.MatchKeyword(QStringLiteral("p-ARA")), a);
        QCOMPARE(index.cacheSize(), 1);
        // A keyword that matches no word is not stored, so the cache size stays at 1.
        QVERIFY(!index.MatchKeyword(QStringLiteral("none")));
        QCOMPARE(index.cacheSize(), 1);
    }

    void findPhrases_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVector<qint32>>("phrases");
        QTest::newRow("one keyword") << "para" << QVector<qint32>{1, 2, 3, 4};
        // Candidates come back in phrase-number order. "500" matches the word "500mg" in phrase 1
        // as well as "500" in phrase 3.
        QTest::newRow("two keywords") << "para 500" << QVector<qint32>{1, 3};
        QTest::newRow("order free") << "500 par" << QVector<qint32>{1, 3};
        // One keyword with no words empties the result, whatever the other keywords match.
        QTest::newRow("unknown keyword clears") << "para zzz" << QVector<qint32>{};
        // "tab" is only in phrase 1 and "250" only in phrases 2 and 6, so no phrase has both.
        QTest::newRow("both cut") << "tab 250" << QVector<qint32>{};
        // With one keyword a phrase is listed once per matching word. Phrase 5 holds amoxil and
        // amoxycillin, so it appears twice.
        QTest::newRow("word twice") << "amox" << QVector<qint32>{5, 5, 6};
        QTest::newRow("blank") << "   " << QVector<qint32>{};
        // With several keywords each phrase appears once, even if a keyword is typed twice.
        QTest::newRow("keyword typed twice") << "para para 500" << QVector<qint32>{1, 3};
    }
    void findPhrases() {
        KeywordIndex index =
            indexOf({"Paracetamol 500mg tab", "Paracetamol 250 susp", "Paracetamol 500 cap",
                     "Paraffin soft", "amoxil amoxycillin", "amoxycillin 250"});
        QFETCH(QString, typed);
        QFETCH(QVector<qint32>, phrases);
        QCOMPARE(search(index, typed), phrases);
    }

    void ticksNarrowAndWiden() {
        KeywordIndex index = indexOf({"paracetamol", "paraffin", "paradex", "pan"});
        // The keyword's words are ordered paracetamol, paradex, paraffin, and those words lie in
        // phrases 1, 3 and 2.
        const auto k = index.MatchKeyword(QStringLiteral("para"));
        QCOMPARE(k->WordCount(), 3);
        const int paraffin = 2; // word order: paracetamol, paradex, paraffin
        QCOMPARE(index.word(k->eWord(paraffin)).Word, QStringLiteral("paraffin"));
        // Ticking a word narrows later searches with this keyword to phrases holding a ticked
        // word. Here only phrase 2 remains.
        k->setSelected(paraffin, true);
        QCOMPARE(search(index, "para"), (QVector<qint32>{2}));
        // With no word ticked the keyword widens back to all of its words.
        k->setSelected(paraffin, false);
        QCOMPARE(k->SelectCount(), 0);
        QCOMPARE(search(index, "para"), (QVector<qint32>{1, 2, 3}));
        // Pairs of word position and tick state. Ticking positions 0 and 2 keeps paracetamol's
        // phrase 1 and paraffin's phrase 2.
        k->SetSelection({{0, true}, {1, false}, {2, true}});
        QCOMPARE(k->SelectCount(), 2);
        QCOMPARE(search(index, "para"), (QVector<qint32>{1, 2}));
        k->SetSelection({{0, false}}); // a list of another keyword: ignored
        QCOMPARE(k->SelectCount(), 2);
        k->ClearSelection();
        QCOMPARE(search(index, "para"), (QVector<qint32>{1, 2, 3}));
    }

    void searchPrunesCacheAndAbandons() {
        KeywordIndex index = indexOf({"alpha beta", "gamma"});
        index.MatchKeyword(QStringLiteral("gam"));
        // The search keeps only the keywords it used, "al" and "be", so the earlier "gam" entry is
        // dropped from the cache.
        QCOMPARE(search(index, "al be"), (QVector<qint32>{1}));
        QCOMPARE(index.cacheSize(), 2);
        QVERIFY(!index.cached(QStringLiteral("gam")));
        int asked = 0;
        const SearchResult r =
            FindPhrases(index, QStringLiteral("al be"), [&] { return ++asked < 2; });
        QCOMPARE(r.kind, SearchResult::Abandoned);
    }

    void wordsAddedAfterLoading() {
        KeywordIndex index = indexOf({"beta"});
        QVERIFY(index.isComplete());
        // Indexing still works once loading is complete. "Beta2" becomes a third word beside beta
        // and alpha, and both "be" searches reach phrase 2.
        index.IndexPhraseKeywords(2, QStringLiteral("alpha Beta2"));
        QCOMPARE(search(index, "be"), (QVector<qint32>{1, 2}));
        QCOMPARE(search(index, "al"), (QVector<qint32>{2}));
        QCOMPARE(index.sortedWords().size(), 3);
    }

    void chooseShown() {
        QVector<qint32> candidates;
        // Every phrase from 1 to 20 is listed twice, as a one-keyword search lists a repeated
        // word.
        for (int p = 1; p <= 20; ++p)
            candidates << p << p;
        bool more = false;
        const auto shown = ChooseShown(
            candidates, 11, [](qint32 p) { return p != 3; }, always, &more);
        QCOMPARE(shown, (QVector<qint32>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QVERIFY(more);
        const auto exact = ChooseShown(
            {1, 2, 2, 3}, 3, [](qint32) { return true; }, always, &more);
        QCOMPARE(exact, (QVector<qint32>{1, 2, 3}));
        QVERIFY(!more);
    }

    // Loading finds words through a table of their texts and sorts them at the end; words
    // added once loaded are placed one by one. Both must build the same index.
    void loadingAgreesWithPlacingOneByOne() {
        const QStringList phrases = productPhrases(5000);
        // Indexed before FinishLoading, through the loading path.
        KeywordIndex loaded = indexOf(phrases);
        KeywordIndex placed;
        // Finishing first sends every phrase through the path used after loading.
        placed.FinishLoading();
        for (int i = 0; i < phrases.size(); ++i)
            placed.IndexPhraseKeywords(i + 1, phrases[i]);
        QCOMPARE(loaded.wordCount(), placed.wordCount());
        QVERIFY(loaded.wordCount() > 1000);
        QCOMPARE(loaded.sortedWords(), placed.sortedWords());
        // Words are compared by number, so both paths must also give each word the same number,
        // text, key, case flags and phrase list.
        for (int n = 0; n < loaded.wordCount(); ++n) {
            const WordEntry& a = loaded.word(n);
            const WordEntry& b = placed.word(n);
            QCOMPARE(a.Word, b.Word);
            QCOMPARE(a.Key, b.Key);
            QCOMPARE(a.CaseFlags, b.CaseFlags);
            QCOMPARE(a.Phrases, b.Phrases);
        }
        // Words met after loading still go to their place.
        loaded.IndexPhraseKeywords(5001, QStringLiteral("pa0 zz Aardvark"));
        placed.IndexPhraseKeywords(5001, QStringLiteral("pa0 zz Aardvark"));
        QCOMPARE(loaded.sortedWords(), placed.sortedWords());
        // "Aardvark" sorts before every loaded word yet is found after being indexed late.
        QCOMPARE(search(loaded, "aar"), (QVector<qint32>{5001}));
    }

    void phraseSet_data() {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QVector<qint32>>("inserted");
        QTest::addColumn<QVector<qint32>>("members");
        // Low above high gives a range with no room, so the insert is ignored.
        QTest::newRow("empty range") << 5 << 4 << QVector<qint32>{5} << QVector<qint32>{};
        // Inserting the same number twice keeps one member.
        QTest::newRow("one") << 7 << 7 << QVector<qint32>{7, 7} << QVector<qint32>{7};
        // Values just below, at and above 64 and 128 are inserted out of order. Walking the set
        // with next still returns them ascending.
        QTest::newRow("word edges") << 1 << 200 << QVector<qint32>{129, 64, 65, 1, 63, 128, 200, 64}
                                    << QVector<qint32>{1, 63, 64, 65, 128, 129, 200};
        QTest::newRow("outside the range")
            << 100 << 300 << QVector<qint32>{99, 301, 100, 300, -5} << QVector<qint32>{100, 300};
        QTest::newRow("far apart")
            << 3 << 70000 << QVector<qint32>{70000, 3} << QVector<qint32>{3, 70000};
    }
    void phraseSet() {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QVector<qint32>, inserted);
        QFETCH(QVector<qint32>, members);
        PhraseSet set(low, high);
        for (qint32 p : inserted)
            set.insert(p);
        QVector<qint32> got;
        // next(0) gives the smallest member. next returns 0 after the last one, so walks stop on
        // 0.
        for (qint32 p = set.next(0); p != 0; p = set.next(p))
            got << p;
        QCOMPARE(got, members);
        QCOMPARE(set.size(), members.size());
        QCOMPARE(set.isEmpty(), members.isEmpty());
        if (!members.isEmpty())
            QCOMPARE(set.next(members.last()), 0);
    }

    // The window's search (a set of phrases, the first few existing ones shown) must show what
    // the full candidate list shows.
    void phraseSetSearchShowsWhatTheListShows_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("limit");
        QTest::newRow("one letter") << "p" << 11;
        QTest::newRow("one keyword, repeated words") << "tab" << 11;
        QTest::newRow("two keywords") << "p tab" << 11;
        QTest::newRow("three keywords") << "m 5 cap" << 11;
        QTest::newRow("same keyword twice") << "para para" << 11;
        QTest::newRow("few found") << "pa1 5mg paracet" << 11;
        QTest::newRow("none") << "pa pb" << 11;
        QTest::newRow("unknown word") << "p qq" << 11;
        QTest::newRow("blank") << "  " << 11;
        QTest::newRow("limit 3") << "me1 cap" << 3;
    }
    void phraseSetSearchShowsWhatTheListShows() {
        QFETCH(QString, typed);
        QFETCH(int, limit);
        KeywordIndex index = indexOf(productPhrases(20000));
        const SearchResult list = FindPhrases(index, typed, always);
        const PhraseSetResult set = FindPhraseSet(index, typed, always);
        // Both searches must agree on whether the text was found, abandoned or otherwise.
        QCOMPARE(int(set.kind), int(list.kind));
        QVector<qint32> distinct = list.candidates;
        // std::unique only removes adjacent duplicates. It works here because candidates are in
        // phrase-number order, so repeats sit together.
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        QCOMPARE(set.phrases.size(), distinct.size());
        // Some rows gone from the table: every seventh phrase.
        const auto exists = [](qint32 p) { return p % 7 != 0; };
        bool moreList = false;
        bool moreSet = false;
        const QVector<qint32> fromList =
            ChooseShown(list.candidates, limit, exists, always, &moreList);
        const QVector<qint32> fromSet = ChooseShown(set.phrases, limit, exists, always, &moreSet);
        QCOMPARE(fromSet, fromList);
        QCOMPARE(moreSet, moreList);
        // A refresh given up keeps what it found so far.
        int asked = 0;
        const QVector<qint32> cut = ChooseShown(
            set.phrases, limit, exists, [&] { return ++asked < 2; }, &moreSet);
        QVector<qint32> firstTwo;
        for (qint32 p = set.phrases.next(0); p != 0 && firstTwo.size() < 2; p = set.phrases.next(p))
            firstTwo << p;
        // The cut result must be the set's first two members, less any the filter treats as
        // deleted.
        QVector<qint32> expectedCut;
        for (qint32 p : firstTwo)
            if (exists(p))
                expectedCut << p;
        QCOMPARE(cut, expectedCut);
    }

    void currentKeyword_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("start");
        QTest::newRow("after word") << "take bd" << 7 << "bd" << 5;
        QTest::newRow("inside word") << "take bd daily" << 6 << "bd" << 5;
        // A caret at the start, inside or at the end of a word gives that word, and caret is moved
        // to the word's first character.
        QTest::newRow("before word") << "take bd" << 5 << "bd" << 5;
        // Between two separators there is no word, so an empty string is returned and the caret
        // stays put.
        QTest::newRow("between separators") << "a  b" << 2 << "" << 2;
        QTest::newRow("empty") << "" << 0 << "" << 0;
        // A hyphen stays part of the current word here, unlike in the folded word.
        QTest::newRow("keeps hyphen") << "x co-amox" << 9 << "co-amox" << 2;
        QTest::newRow("start of text") << "bd" << 0 << "bd" << 0;
    }
    void currentKeyword() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, word);
        QFETCH(int, start);
        QCOMPARE(CurrentKeyword(text, caret), word);
        QCOMPARE(caret, start);
    }

    void stripNonWordChars_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        QTest::addColumn<bool>("changed");
        // Separators are removed wherever they are. The caret moves left once for each character
        // removed before it, and the return value tells whether the text changed.
        QTest::newRow("space typed") << "bd " << 3 << "bd" << 2 << true;
        QTest::newRow("comma inside") << "b,d" << 2 << "bd" << 1 << true;
        // The comma and space after the caret are removed without moving it.
        QTest::newRow("after caret") << "ab, c" << 1 << "abc" << 1 << true;
        QTest::newRow("hyphen kept") << "co-amox" << 7 << "co-amox" << 7 << false;
    }
    void stripNonWordChars() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        QFETCH(bool, changed);
        QCOMPARE(StripNonWordChars(text, caret), changed);
        QCOMPARE(text, after);
        QCOMPARE(caret, caretAfter);
    }

    void caption() {
        // A count of zero gives no caption. One word takes the singular verb, more words the
        // plural.
        QCOMPARE(wordCountCaption(0, "pa"), QString());
        QCOMPARE(wordCountCaption(1, "pa"), QStringLiteral("(1 word starts \"pa...\")"));
        QCOMPARE(wordCountCaption(12, "pa"), QStringLiteral("(12 words start \"pa...\")"));
    }

    // A dictionary large enough that short keywords gather thousands of phrases: the search
    // must give what the plain definition gives (every phrase whose words start with each
    // typed keyword; one keyword keeps a phrase once per occurrence, several keep it once).
    void largeSearchAgreesWithTheDefinition_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("one keyword, thousands of phrases") << "p";
        QTest::newRow("one keyword, repeated words") << "tab";
        QTest::newRow("two keywords") << "p tab";
        QTest::newRow("three keywords") << "m 5 cap";
        QTest::newRow("no phrase holds both") << "pa pb";
    }
    void largeSearchAgreesWithTheDefinition() {
        QFETCH(QString, typed);
        const char* const stems[] = {"pa", "pe", "me", "mo", "ta"};
        QStringList phrases;
        QRandomGenerator rng(7);
        for (int i = 0; i < 20000; ++i) {
            QString p = QLatin1String(stems[rng.bounded(5)]) + QString::number(rng.bounded(400));
            p += QStringLiteral(" %1mg").arg(5 * (1 + rng.bounded(100)));
            p += rng.bounded(2) ? QStringLiteral(" tab") : QStringLiteral(" cap");
            if (rng.bounded(10) == 0)
                p += QStringLiteral(" tab tablet");
            phrases << p;
        }
        KeywordIndex index = indexOf(phrases);
        // The plain definition does not fold case. That matches here because every generated word
        // is already lower case, and no mixed-case form is added, unlike in productPhrases.
        const QStringList keys = typed.split(QLatin1Char(' '));
        QVector<qint32> expected;
        for (int i = 0; i < phrases.size(); ++i) {
            const QStringList words = phrases[i].split(QLatin1Char(' '));
            int hits = 0;
            bool all = true;
            for (const QString& k : keys) {
                // Counts the phrase's words that start with this keyword. Every keyword must match
                // at least once for the phrase to count.
                const int n = int(std::count_if(words.cbegin(), words.cend(),
                                                [&](const QString& w) { return w.startsWith(k); }));
                all = all && n > 0;
                // Only the last keyword's count is kept. It is used only when a single keyword was
                // typed, where a phrase repeats once per matching word.
                hits = n;
            }
            if (all)
                for (int r = 0; r < (keys.size() == 1 ? hits : 1); ++r)
                    expected << i + 1;
        }
        QCOMPARE(search(index, typed), expected);
    }

    // The words of a prefix are found from the sorted list by key and text: whole stretches
    // for letters, one by one where a digit class is shared. They must be the words the plain
    // definition gives (every word starting with the folded keyword), in word order.
    void prefixWordsAgreeWithTheDefinition_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("one letter") << "a";
        QTest::newRow("six letters") << "abcdef";
        QTest::newRow("past six letters") << "abcdefg";
        QTest::newRow("past six, none") << "abcdefq";
        QTest::newRow("digit after six letters") << "abcdef2";
        QTest::newRow("shared digit class") << "x3";
        QTest::newRow("shared digit class, longer") << "x3a";
        QTest::newRow("digit first") << "2";
        QTest::newRow("letters then digit") << "ab3";
        QTest::newRow("last key") << "zzzzzz";
        QTest::newRow("past the last key") << "zzzzzzz";
        QTest::newRow("capitals and ignored characters") << "A-bc.D'e";
    }
    void prefixWordsAgreeWithTheDefinition() {
        const QStringList words = {
            "a",       "ab",      "abcde",    "abcdef", "abcdefa", "abcdefg", "abcdefgh", "abcdeg",
            "abcdef2", "abcdef3", "abcdef23", "ab3",    "ab2",     "ab4c",    "ab3c",     "x2",
            "x3",      "x4",      "x3a",      "x2a",    "x23",     "2",       "3",        "24",
            "zzzzzz",  "zzzzzzz", "zzzzzy",   "b",      "abd"};
        // All the words sit in one phrase, so the test checks word matching alone.
        KeywordIndex index = indexOf({words.join(QLatin1Char(' '))});
        QFETCH(QString, typed);
        const QString folded = foldKeyword(typed);
        QStringList expected;
        // The expected words are every indexed word starting with the folded keyword, taken in
        // sorted order. Since all words here are lower case, their display forms equal their
        // texts.
        for (int n : index.sortedWords())
            if (index.wordText(n).startsWith(folded))
                expected << index.wordText(n);
        // Only "abcdefq" may match nothing. This keeps the other rows from passing trivially.
        QVERIFY(!expected.isEmpty() || typed == "abcdefq");
        QCOMPARE(displayWords(index, typed), expected);
    }

    // The window's search stops at the shown page; it walks phrase numbers while matches are
    // dense and merges the lightest keyword's lists otherwise. Either way it must show what
    // the full list shows, ticks and repeated words included.
    void phraseMatchesShowWhatTheListShows_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QVector<int>>("ticked"); // positions in the first keyword's words
        QTest::newRow("one letter") << "p" << 11 << QVector<int>{};
        QTest::newRow("repeated words") << "tab" << 11 << QVector<int>{};
        QTest::newRow("rare keyword") << "paracet" << 11 << QVector<int>{};
        QTest::newRow("rare and common") << "pe17 tab" << 11 << QVector<int>{};
        QTest::newRow("common pair, no phrase") << "pa pe" << 11 << QVector<int>{};
        QTest::newRow("dense then none") << "tablet cap" << 11 << QVector<int>{};
        QTest::newRow("same keyword twice") << "para para" << 11 << QVector<int>{};
        QTest::newRow("all shown") << "me39 5" << 400 << QVector<int>{};
        QTest::newRow("ticked apart") << "pa1 tab" << 11 << QVector<int>{0, 5, 9};
        QTest::newRow("ticked together") << "pa1 cap" << 11 << QVector<int>{2, 3};
    }
    void phraseMatchesShowWhatTheListShows() {
        QFETCH(QString, typed);
        QFETCH(int, limit);
        QFETCH(QVector<int>, ticked);
        KeywordIndex index = indexOf(productPhrases(20000));
        if (!ticked.isEmpty()) {
            // Ticks go on the words of the first typed keyword. Later searches that use this
            // keyword are narrowed by them.
            const auto k = index.MatchKeyword(typed.section(QLatin1Char(' '), 0, 0));
            // Every ticked position must be below the keyword's word count, so each tick lands on
            // a real word.
            QVERIFY(k && k->WordCount() > ticked.last());
            for (int i : ticked)
                k->setSelected(i, true);
        }
        const SearchResult list = FindPhrases(index, typed, always);
        PhraseMatchesResult matches = FindPhraseMatches(index, typed, always);
        QCOMPARE(int(matches.kind), int(list.kind));
        const auto exists = [](qint32 p) { return p % 7 != 0; };
        bool moreList = false;
        bool moreMatches = false;
        const QVector<qint32> fromList =
            ChooseShown(list.candidates, limit, exists, always, &moreList);
        const QVector<qint32> fromMatches =
            ChooseShown(matches.phrases, limit, exists, always, &moreMatches);
        QCOMPARE(fromMatches, fromList);
        QCOMPARE(moreMatches, moreList);
    }

    // Words and phrases indexed once loading has finished live beside the loaded arrays: a new
    // word moves the sorted positions of the words after it, an edited phrase gets words under
    // its old number. The window's search must find them in order with the loaded ones.
    void phraseMatchesAfterLoading() {
        QStringList phrases = productPhrases(3000);
        KeywordIndex index = indexOf(phrases);
        const auto before = index.MatchKeyword(QStringLiteral("pa"));
        QVERIFY(before);
        index.IndexPhraseKeywords(3001, QStringLiteral("Aardvark pa7 tab"));
        // Phrase 20 already exists. The extra words are added under its old number, so the
        // expected text appends them rather than replacing the phrase.
        index.IndexPhraseKeywords(20, QStringLiteral("aardwolf tab"));
        index.IndexPhraseKeywords(3002, QStringLiteral("pa0 mepa"));
        phrases << "Aardvark pa7 tab"
                << "pa0 mepa";
        phrases[19] += QStringLiteral(" aardwolf tab");
        // The keyword made before the new words no longer holds their positions.
        QVERIFY(!index.cached(QStringLiteral("pa")));
        for (const QString typed : {"aard", "aard tab", "pa7", "tab", "pa0", "mep"}) {
            const SearchResult list = FindPhrases(index, typed, always);
            PhraseMatchesResult matches = FindPhraseMatches(index, typed, always);
            bool more = false;
            const auto all = [](qint32) { return true; };
            // With a limit of 50 and no deletions, the paged match and the full list must show the
            // same phrases for each typed text.
            QCOMPARE(ChooseShown(matches.phrases, 50, all, always, &more),
                     ChooseShown(list.candidates, 50, all, always, &more));
        }
        bool more = false;
        PhraseMatchesResult aard = FindPhraseMatches(index, QStringLiteral("aard tab"), always);
        // Only phrases 20 and 3001 hold a word starting with "aard" as well as "tab".
        QCOMPARE(ChooseShown(
                     aard.phrases, 11, [](qint32) { return true; }, always, &more),
                 (QVector<qint32>{20, 3001}));
    }
};

QTEST_APPLESS_MAIN(TestKeywordIndex)
#include "tst_keyword_index.moc"
