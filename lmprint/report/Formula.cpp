/*
 * Parses a small selection language into a tree of Nodes, evaluates the tree against a record, and
 * picks out the equality terms that a table query can use to narrow its rows. The language has or,
 * and, not, one comparison or "in [list]", field references written {table.field}, quoted text,
 * numbers, true/false, date(y,m,d) and datetime(y,m,d,h,m,s). Precedence runs from or (lowest)
 * through and and not to comparison. Parser walks the text once, keeping its position, a nesting
 * count and the first error only. Formula::parse must run first: when the text failed to parse,
 * matches returns false and narrowings returns nothing; when the text is blank, matches returns
 * true.
 */
#include "Formula.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <bitset>

namespace report {

// Not has one child; And, Or, Compare and In have two. The second child of In is a List, whose
// children are all Literals.
struct Formula::Node {
    enum Kind { Literal, Field, List, Not, And, Or, Compare, In } kind = Literal;
    enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
    QVariant value; // Literal
    QString field;  // Field: "table.field", lower case
    std::vector<std::unique_ptr<Node>> kids;
    // depth is set when the node is built, so the depth check never has to walk the tree again.
    int depth = 1; // of the tree below, this node included
};

namespace {

using Node = Formula::Node;

// Parsing, evaluating and freeing a formula walk its tree recursively: a text nested deeper
// than any selection needs is refused rather than let run the stack out.
constexpr int kMaxDepth = 200;

// Three-valued result: Null when a Null took part.
enum class Truth { False, True, Null };

Truth fromBool(bool b) {
    return b ? Truth::True : Truth::False;
}

class Parser {
public:
    explicit Parser(const QString& text) : m_s(text) {}

    // parseOr consumes as much as it can. Anything left over, such as the ")" in "{a.b} = 1 )",
    // becomes an "unexpected text" error, and a null root is returned.
    std::unique_ptr<Node> parseAll(QString* error) {
        auto n = parseOr();
        skipSpace();
        if (m_error.isEmpty() && m_pos < m_s.size())
            fail(QStringLiteral("unexpected text"));
        if (!m_error.isEmpty()) {
            *error = m_error;
            return nullptr;
        }
        return n;
    }

private:
    void fail(const QString& what) {
        // Only the first failure is kept, because later ones are usually caused by it. The
        // position is shown counting from 1.
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 at position %2").arg(what).arg(m_pos + 1);
    }
    void skipSpace() {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
    }
    bool atEnd() {
        skipSpace();
        return m_pos >= m_s.size();
    }
    // A keyword only when a whole word.
    bool keyword(const char* word) {
        skipSpace();
        const QLatin1String w(word);
        if (m_s.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = m_pos + w.size();
        if (end < m_s.size() && (m_s.at(end).isLetterOrNumber() || m_s.at(end) == u'_'))
            return false;
        m_pos = end;
        return true;
    }
    bool symbol(QChar c) {
        skipSpace();
        if (m_pos < m_s.size() && m_s.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // When the new depth passes kMaxDepth, fail records the error and the whole subtree is
    // dropped. The callers see null and stop.
    std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> l,
                                 std::unique_ptr<Node> r) {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->depth = std::max(l->depth, r->depth) + 1;
        n->kids.push_back(std::move(l));
        n->kids.push_back(std::move(r));
        return tooDeep(n->depth) ? nullptr : std::move(n);
    }
    bool tooDeep(int depth) {
        if (depth <= kMaxDepth)
            return false;
        fail(QStringLiteral("formula nested too deeply"));
        return true;
    }
    // Counts the nesting of what the parser is inside (parentheses, not) while it recurses.
    struct Nesting {
        explicit Nesting(int& level) : m_level(++level) {}
        ~Nesting() { --m_level; }
        int& m_level;
    };

    // Chains fold to the left, so "a or b or c" becomes Or(Or(a, b), c), and each extra term adds
    // one level. A flat chain of more than 200 terms is therefore refused as well as deep nesting.
    std::unique_ptr<Node> parseOr() {
        auto l = parseAnd();
        while (l && keyword("or")) {
            auto r = parseAnd();
            if (!r)
                return nullptr;
            l = binary(Node::Or, std::move(l), std::move(r));
        }
        return l;
    }
    std::unique_ptr<Node> parseAnd() {
        auto l = parseNot();
        while (l && keyword("and")) {
            auto r = parseNot();
            if (!r)
                return nullptr;
            l = binary(Node::And, std::move(l), std::move(r));
        }
        return l;
    }
    std::unique_ptr<Node> parseNot() {
        // m_nesting counts both "not" and parentheses, so "not not not x" recurses one level per
        // word and is capped by the same limit.
        if (keyword("not")) {
            const Nesting nesting(m_nesting);
            if (tooDeep(m_nesting))
                return nullptr;
            auto inner = parseNot();
            if (!inner)
                return nullptr;
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->depth = inner->depth + 1;
            n->kids.push_back(std::move(inner));
            return tooDeep(n->depth) ? nullptr : std::move(n);
        }
        return parseCompare();
    }
    // At most one operator is read. In "a = b = c" the second "= c" is left over and parseAll
    // reports it.
    std::unique_ptr<Node> parseCompare() {
        auto l = parsePrimary();
        if (!l)
            return nullptr;
        if (keyword("in")) {
            auto list = parseList();
            if (!list)
                return nullptr;
            return binary(Node::In, std::move(l), std::move(list));
        }
        skipSpace();
        static const struct {
            const char* text;
            Node::Op op;
        } ops[] = {{"<>", Node::Ne}, {">=", Node::Ge}, {"<=", Node::Le},
                   {"=", Node::Eq},  {"<", Node::Lt},  {">", Node::Gt}};
        for (const auto& o : ops) {
            const QLatin1String t(o.text);
            if (m_s.mid(m_pos, t.size()) == t) {
                m_pos += t.size();
                auto r = parsePrimary();
                if (!r)
                    return nullptr;
                auto n = binary(Node::Compare, std::move(l), std::move(r));
                if (n)
                    n->op = o.op;
                return n;
            }
        }
        return l;
    }
    // "[]" gives an empty list. Items must be literals, so "[{t.a}]" is refused.
    std::unique_ptr<Node> parseList() {
        if (!symbol(u'[')) {
            fail(QStringLiteral("\"[\" expected"));
            return nullptr;
        }
        auto n = std::make_unique<Node>();
        n->kind = Node::List;
        if (symbol(u']'))
            return n;
        do {
            auto item = parsePrimary();
            if (!item)
                return nullptr;
            if (item->kind != Node::Literal) {
                fail(QStringLiteral("a list holds only values"));
                return nullptr;
            }
            n->kids.push_back(std::move(item));
        } while (symbol(u','));
        if (!symbol(u']')) {
            fail(QStringLiteral("\"]\" expected"));
            return nullptr;
        }
        return n;
    }
    std::unique_ptr<Node> literal(const QVariant& v) {
        auto n = std::make_unique<Node>();
        n->kind = Node::Literal;
        n->value = v;
        return n;
    }
    // Only unsigned digit runs are accepted, so "date(-1, 1, 1)" fails with "number expected".
    bool intArgs(int count, QList<int>* out) {
        if (!symbol(u'(')) {
            fail(QStringLiteral("\"(\" expected"));
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (i > 0 && !symbol(u',')) {
                fail(QStringLiteral("\",\" expected"));
                return false;
            }
            skipSpace();
            const int start = m_pos;
            while (m_pos < m_s.size() && m_s.at(m_pos).isDigit())
                ++m_pos;
            if (start == m_pos) {
                fail(QStringLiteral("number expected"));
                return false;
            }
            *out << m_s.mid(start, m_pos - start).toInt();
        }
        if (!symbol(u')')) {
            fail(QStringLiteral("\")\" expected"));
            return false;
        }
        return true;
    }
    std::unique_ptr<Node> parsePrimary() {
        skipSpace();
        if (m_pos >= m_s.size()) {
            fail(QStringLiteral("value expected"));
            return nullptr;
        }
        const QChar c = m_s.at(m_pos);
        if (c == u'(') {
            ++m_pos;
            const Nesting nesting(m_nesting);
            if (tooDeep(m_nesting))
                return nullptr;
            auto n = parseOr();
            if (n && !symbol(u')')) {
                fail(QStringLiteral("\")\" expected"));
                return nullptr;
            }
            return n;
        }
        if (c == u'{') {
            // The text inside the braces is trimmed, must have exactly one dot with text on both
            // sides, and is lower-cased. For example, "{ Patient_Details.DOB }" becomes
            // "patient_details.dob", while "{a.b.c}" and "{.b}" are refused.
            const int close = m_s.indexOf(u'}', m_pos);
            if (close < 0) {
                fail(QStringLiteral("\"}\" expected"));
                return nullptr;
            }
            const QString ref = m_s.mid(m_pos + 1, close - m_pos - 1).trimmed();
            const int dot = ref.indexOf(u'.');
            if (dot <= 0 || dot == ref.size() - 1 || ref.indexOf(u'.', dot + 1) >= 0) {
                fail(QStringLiteral("field reference {table.field} expected"));
                return nullptr;
            }
            m_pos = close + 1;
            auto n = std::make_unique<Node>();
            n->kind = Node::Field;
            n->field = ref.toLower();
            return n;
        }
        // Either quote may open a text, and only the same quote closes it. A doubled quote inside
        // stands for one, so 'it''s' reads as it's.
        if (c == u'\'' || c == u'"') {
            QString text;
            int i = m_pos + 1;
            for (;;) {
                if (i >= m_s.size()) {
                    fail(QStringLiteral("unterminated text"));
                    return nullptr;
                }
                if (m_s.at(i) == c) {
                    // A doubled quote stands for one.
                    if (i + 1 < m_s.size() && m_s.at(i + 1) == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    break;
                }
                text += m_s.at(i++);
            }
            m_pos = i + 1;
            return literal(text);
        }
        if (c.isDigit() || c == u'-' || c == u'.') {
            const int start = m_pos;
            ++m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == u'.'))
                ++m_pos;
            bool ok = false;
            const double d = m_s.mid(start, m_pos - start).toDouble(&ok);
            if (!ok) {
                m_pos = start;
                fail(QStringLiteral("number expected"));
                return nullptr;
            }
            return literal(d);
        }
        // These words are tried only after quotes and numbers. Any other bare word gives "value
        // expected".
        if (keyword("true"))
            return literal(true);
        if (keyword("false"))
            return literal(false);
        if (keyword("datetime")) {
            QList<int> a;
            if (!intArgs(6, &a))
                return nullptr;
            // An impossible day or month, such as month 13, makes the date and so the date-time
            // invalid. A time outside range does the same.
            const QDateTime dt(QDate(a[0], a[1], a[2]), QTime(a[3], a[4], a[5]));
            if (!dt.isValid()) {
                fail(QStringLiteral("invalid date"));
                return nullptr;
            }
            return literal(dt);
        }
        if (keyword("date")) {
            QList<int> a;
            if (!intArgs(3, &a))
                return nullptr;
            const QDate d(a[0], a[1], a[2]);
            if (!d.isValid()) {
                fail(QStringLiteral("invalid date"));
                return nullptr;
            }
            return literal(d);
        }
        fail(QStringLiteral("value expected"));
        return nullptr;
    }

    // This holds a reference to the text, so the text must outlive the Parser; in Formula::parse
    // it is the argument.
    const QString& m_s;
    int m_pos = 0;
    int m_nesting = 0;
    QString m_error;
};

// Only these five integer and double types count as numbers. Any other type falls to the later
// rules in compareValues.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// -1, 0, 1; *ok false when the two kinds cannot be compared.
int compareValues(const QVariant& a, const QVariant& b, bool* ok) {
    *ok = true;
    const int ta = a.typeId(), tb = b.typeId();
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::Bool || tb == QMetaType::Bool) {
        const bool ka = ta == QMetaType::Bool || isNumber(a);
        const bool kb = tb == QMetaType::Bool || isNumber(b);
        if (!ka || !kb) {
            *ok = false;
            return 0;
        }
        // Each side becomes 1 when it is non-zero or a true Bool, so the result is -1, 0 or 1.
        return int(a.toDouble() != 0 || (ta == QMetaType::Bool && a.toBool())) -
               int(b.toDouble() != 0 || (tb == QMetaType::Bool && b.toBool()));
    }
    const bool da = ta == QMetaType::QDate || ta == QMetaType::QDateTime;
    const bool db = tb == QMetaType::QDate || tb == QMetaType::QDateTime;
    if (da && db) {
        // A plain date compares with the day of a date-time.
        if (ta == QMetaType::QDate || tb == QMetaType::QDate) {
            const QDate x = ta == QMetaType::QDate ? a.toDate() : a.toDateTime().date();
            const QDate y = tb == QMetaType::QDate ? b.toDate() : b.toDateTime().date();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QString && tb == QMetaType::QString) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    *ok = false;
    return 0;
}

QVariant valueOf(const Node& n, const RecordValues& record) {
    if (n.kind == Node::Literal)
        return n.value;
    if (n.kind == Node::Field)
        return record.value(n.field);
    return QVariant();
}

// A value that is neither Bool nor number, such as text or a date, counts as False, not Null. Only
// a null or invalid value counts as Null.
Truth truthOfValue(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return Truth::Null;
    if (v.typeId() == QMetaType::Bool)
        return fromBool(v.toBool());
    if (isNumber(v))
        return fromBool(v.toDouble() != 0);
    return Truth::False;
}

// List nodes exist only as the right child of In, which reads their children directly, so the List
// case is never reached from a parsed formula.
Truth evaluate(const Node& n, const RecordValues& record) {
    switch (n.kind) {
    case Node::Literal:
    case Node::Field:
        return truthOfValue(valueOf(n, record));
    case Node::List:
        return Truth::False;
    case Node::Not: {
        const Truth t = evaluate(*n.kids[0], record);
        return t == Truth::Null ? Truth::Null : fromBool(t == Truth::False);
    }
    case Node::And: {
        const Truth l = evaluate(*n.kids[0], record);
        // False beats Null: Null and False is False, while Null and True stays Null. Or mirrors
        // this, with True beating Null.
        if (l == Truth::False)
            return Truth::False;
        const Truth r = evaluate(*n.kids[1], record);
        if (r == Truth::False)
            return Truth::False;
        return (l == Truth::Null || r == Truth::Null) ? Truth::Null : Truth::True;
    }
    case Node::Or: {
        const Truth l = evaluate(*n.kids[0], record);
        if (l == Truth::True)
            return Truth::True;
        const Truth r = evaluate(*n.kids[1], record);
        if (r == Truth::True)
            return Truth::True;
        return (l == Truth::Null || r == Truth::Null) ? Truth::Null : Truth::False;
    }
    case Node::Compare: {
        // valueOf reads only Literal and Field nodes. A parenthesised side, as in "({t.a} = 1) =
        // true", yields an invalid value and therefore Null.
        const QVariant a = valueOf(*n.kids[0], record);
        const QVariant b = valueOf(*n.kids[1], record);
        if (a.isNull() || b.isNull() || !a.isValid() || !b.isValid())
            return Truth::Null;
        bool ok = false;
        const int c = compareValues(a, b, &ok);
        // Kinds that cannot be compared give False for every operator, including "<>", so 'x' <> 5
        // is False.
        if (!ok)
            return Truth::False;
        switch (n.op) {
        case Node::Eq:
            return fromBool(c == 0);
        case Node::Ne:
            return fromBool(c != 0);
        case Node::Lt:
            return fromBool(c < 0);
        case Node::Gt:
            return fromBool(c > 0);
        case Node::Le:
            return fromBool(c <= 0);
        case Node::Ge:
            return fromBool(c >= 0);
        }
        return Truth::False;
    }
    // A null left side gives Null. Otherwise the result is True at the first comparable equal
    // item, and False for an empty list or no match.
    case Node::In: {
        const QVariant a = valueOf(*n.kids[0], record);
        if (a.isNull() || !a.isValid())
            return Truth::Null;
        for (const auto& item : n.kids[1]->kids) {
            bool ok = false;
            if (compareValues(a, item->value, &ok) == 0 && ok)
                return Truth::True;
        }
        return Truth::False;
    }
    }
    return Truth::False;
}

// Each field is listed once, in the order first met, including fields under or and not.
void collectFields(const Node& n, QStringList* out) {
    if (n.kind == Node::Field && !out->contains(n.field))
        *out << n.field;
    for (const auto& k : n.kids)
        collectFields(*k, out);
}

// SQL compares only A-Z without regard to case, the formula by Unicode's case folding, under
// which a few other letters fold to ASCII ones (the Kelvin sign to k, the long s to s). A
// literal the two could read differently is left to the formula: narrowing the query by it
// would drop the records spelled with the other letter.
bool narrowsAsSql(const QVariant& v) {
    static const std::bitset<128> foldedOnto = [] {
        std::bitset<128> out;
        for (char32_t c = 0x80; c <= QChar::LastValidCodePoint; ++c)
            if (const char32_t folded = QChar::toCaseFolded(c); folded < 128)
                out.set(folded);
        return out;
    }();
    if (v.typeId() != QMetaType::QString)
        return false;
    for (const QChar c : v.toString())
        if (c.unicode() > 127 || foldedOnto.test(QChar::toCaseFolded(c.unicode())))
            return false;
    return true;
}

// Only the top-level chain of and is split. A term under or or not is kept whole, so narrowings
// ignores it: it does not have to hold for every matching record.
void collectAndTerms(const Node& n, QList<const Node*>* out) {
    if (n.kind == Node::And) {
        collectAndTerms(*n.kids[0], out);
        collectAndTerms(*n.kids[1], out);
    } else {
        *out << &n;
    }
}

} // namespace

Formula::Formula() = default;
Formula::~Formula() = default;
Formula::Formula(Formula&&) noexcept = default;
Formula& Formula::operator=(Formula&&) noexcept = default;

// Each call first clears the previous text's tree and error. Blank text leaves no tree and no
// error, so it parses successfully and then matches every record.
bool Formula::parse(const QString& text) {
    m_text = text;
    m_error.clear();
    m_root.reset();
    if (text.trimmed().isEmpty())
        return true;
    Parser p(text);
    m_root = p.parseAll(&m_error);
    // This makes sure a failed parse is always reported, even if the parser returned null without
    // recording an error.
    if (!m_root && m_error.isEmpty())
        m_error = QStringLiteral("formula could not be read");
    return m_error.isEmpty();
}

QStringList Formula::fields() const {
    QStringList out;
    if (m_root)
        collectFields(*m_root, &out);
    return out;
}

bool Formula::matches(const RecordValues& record) const {
    if (!m_error.isEmpty())
        return false;
    if (!m_root)
        return true;
    // A Null result counts as no match, the same as False.
    return evaluate(*m_root, record) == Truth::True;
}

// Every returned narrowing comes from a top-level and term, so it holds for every record the
// formula matches. The table prefix is compared in lower case, as stored in field nodes.
QList<Formula::Narrowing> Formula::narrowings(const QString& table) const {
    QList<Narrowing> out;
    if (!m_root || !m_error.isEmpty())
        return out;
    const QString prefix = table.toLower() + QLatin1Char('.');
    QList<const Node*> terms;
    collectAndTerms(*m_root, &terms);
    for (const Node* t : terms) {
        if (t->kind == Node::Compare && t->op == Node::Eq) {
            const Node* f = t->kids[0].get();
            const Node* v = t->kids[1].get();
            // A field is accepted on either side, so 'A' = {t.kind} narrows just like {t.kind} =
            // 'A'.
            if (f->kind != Node::Field)
                std::swap(f, v);
            // For example, with table "T", "{t.kind} = 'A' and {other.x} = 1" gives one narrowing,
            // kind = ['A']. Number, date and Bool literals never narrow, because narrowsAsSql
            // accepts only text.
            if (f->kind == Node::Field && v->kind == Node::Literal && narrowsAsSql(v->value) &&
                f->field.startsWith(prefix))
                out << Narrowing{f->field.mid(prefix.size()), {v->value}};
        } else if (t->kind == Node::In && t->kids[0]->kind == Node::Field &&
                   t->kids[0]->field.startsWith(prefix)) {
            Narrowing n{t->kids[0]->field.mid(prefix.size()), {}};
            // A list is used only when every item passes narrowsAsSql; one failing item drops the
            // whole term. An empty list passes and yields a narrowing with no values.
            bool texts = true;
            for (const auto& item : t->kids[1]->kids) {
                texts = texts && narrowsAsSql(item->value);
                n.values << item->value;
            }
            if (texts)
                out << n;
        }
    }
    return out;
}

} // namespace report
