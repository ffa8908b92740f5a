/*
 * Translates one Jet SQL text into SQLite statements, or into a Jet error message and number.
 * tokenize splits the text into tokens. Translator::run picks the statement kind from the first
 * token: CREATE, DROP and ALTER become DDL, UPDATE, DELETE and INSERT get their own readers, and
 * anything else goes to region as a select or a bare criteria expression. Expressions are read by
 * recursive descent into Expr values that carry their rendered SQL, binding strength and flags.
 * Translator keeps one cursor (pos) and one window end, which region narrows and then restores.
 * Every error is thrown through fail and caught in JetSql::translate, which returns no statements
 * in that case.
 */
#include "JetSql.h"

#include "JetFunctions.h"
#include "SqlQuote.h"
#include "Values.h"

#include <QHash>
#include <QList>
#include <optional>
#include <sqlite3.h>

namespace db {

namespace {

// The exception behind every translation error. number is the Jet error number reported with the
// message; it is 3075 unless fail is given another.
struct SyntaxError {
    QString message;
    int number = 3075;
};

// Never returns. Any parse step can stop the whole translation from here, and JetSql::translate
// drops anything already gathered.
[[noreturn]] void fail(const QString& message, int number = 3075) {
    throw SyntaxError{message, number};
}

// text is the token or tail where reading stopped; it may be empty when the text ended early.
QString expressionError(const QString& text) {
    return QStringLiteral("Syntax error (missing operator) in query expression '%1'.").arg(text);
}

// ---------------------------------------------------------------- tokens

enum class T { Word, Name, Str, Date, Num, Param, Op, End };

// One lexical unit of the Jet text. Hexadecimal and octal numbers are already converted to decimal
// text, and date literals are already in their SQL form.
struct Token {
    T type = T::End;
    QString text;       // Name: the name; Str: the value; Date: its SQL literal; others as written
    bool space = false; // whitespace before it
    // Index in the source string of the token's first character.
    int at = 0;
};

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Scans the text once, left to right. The first character of each token decides its kind.
// Whitespace only sets the space flag of the next token. Malformed strings, names, dates and
// characters fail at once, so the translator never sees a broken token.
QList<Token> tokenize(const QString& s) {
    QList<Token> out;
    const int n = int(s.size());
    bool space = false;
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            space = true;
            ++i;
            continue;
        }
        Token t;
        t.space = space;
        t.at = i;
        space = false;
        // Both ' and " delimit text values here; names use [] or backticks instead.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString v;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s[j] == c) {
                    // A doubled quote is one quote character in the value: 'it''s' gives it's.
                    if (j + 1 < n && s[j + 1] == c) {
                        v += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                v += s[j++];
            }
            // An unclosed string reports the whole rest of the text from its opening quote.
            if (!closed)
                fail(QStringLiteral("Syntax error in string in query expression '%1'.")
                         .arg(s.mid(i)));
            t.type = T::Str;
            t.text = v;
            i = j;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('`');
            const int j = int(s.indexOf(close, i + 1));
            if (j < 0 || j == i + 1)
                fail(QStringLiteral("Invalid bracketing of name '%1'.").arg(s.mid(i)));
            t.type = T::Name;
            t.text = s.mid(i + 1, j - i - 1);
            i = j + 1;
        } else if (c == QLatin1Char('#')) {
            // A date literal is read month first, whatever the short-date order is set to, so
            // #5/3/2004# is read as May 3. A missing closing # leaves the date invalid, which
            // fails; i = j + 1 is reached only when j was found.
            const int j = int(s.indexOf(QLatin1Char('#'), i + 1));
            const QString body = j < 0 ? s.mid(i + 1) : s.mid(i + 1, j - i - 1);
            const QDateTime dt = j < 0 ? QDateTime() : JetFunctions::readDate(body, "MDY");
            if (!dt.isValid())
                fail(QStringLiteral("Syntax error in date in query expression '#%1#'.").arg(body));
            t.type = T::Date;
            t.text = Values::dateSqlLiteral(dt);
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            if (j < n && s[j] == QLatin1Char('.')) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            // An exponent is taken only when at least one digit follows e or its sign. In "1e" or
            // "1ex" the e is left to start the next token.
            if (j + 1 < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            t.type = T::Num;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && isWordChar(s[j]))
                ++j;
            if (j < n && s[j] == QLatin1Char('$'))
                ++j;
            t.type = T::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('?')) {
            t.type = T::Param;
            t.text = c;
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < n &&
                   (s[i + 1].isLetter() || s[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            t.type = T::Param;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('&') && i + 2 < n &&
                   (s[i + 1] == QLatin1Char('H') || s[i + 1] == QLatin1Char('h') ||
                    s[i + 1] == QLatin1Char('O') || s[i + 1] == QLatin1Char('o'))) {
            // &H1F / &O17: a hexadecimal or octal number when only such digits follow.
            const bool hex = s[i + 1].toUpper() == QLatin1Char('H');
            // Every word character after &H or &O is read as digits. When they do not all parse in
            // that base, the & becomes a plain operator and the letter starts a word. For example
            // &H1F gives the number 31, while &Hx gives & followed by the word Hx.
            int j = i + 2;
            while (j < n && isWordChar(s[j]))
                ++j;
            bool ok = false;
            const qlonglong v = s.mid(i + 2, j - i - 2).toLongLong(&ok, hex ? 16 : 8);
            if (ok) {
                t.type = T::Num;
                t.text = QString::number(v);
                i = j;
            } else {
                t.type = T::Op;
                t.text = c;
                ++i;
            }
        } else {
            // Two-character operators are tried first, so "<=" is never split into "<" and "=".
            static const QStringList twoChar{"<=", ">=", "<>", "!="};
            const QString two = s.mid(i, 2);
            if (twoChar.contains(two)) {
                t.type = T::Op;
                t.text = two;
                i += 2;
            } else if (QStringLiteral("+-*/\\^&=<>(),.;!").contains(c)) {
                t.type = T::Op;
                t.text = c;
                ++i;
            } else {
                // Any other character, for example @ or {, stops translation with the rest of the
                // text in the message.
                fail(QStringLiteral("Invalid character '%1' in query expression '%2'.")
                         .arg(QString(c), s.mid(i)));
            }
        }
        out << t;
    }
    return out;
}

// ---------------------------------------------------------------- expressions

// SQLite binding strength of what an expression renders to, loosest first.
enum Prec { kOr = 1, kAnd, kNot, kEq, kRel, kBit, kAdd, kMul, kConcat, kUnary, kPrimary };

// A translated expression. The flags decide how parents wrap, compare and convert it.
struct Expr {
    // The SQLite text of the expression.
    QString sql;
    // Binding strength of the outermost operator in sql. wrap compares it with what a parent
    // needs.
    int prec = kPrimary;
    bool boolean = false; // a truth value; SQLite gives 1 where Jet gives -1
    bool literal = false; // a text literal, whose value is in text
    bool notNull = false; // a literal or number
    bool column = false;  // a plain field name, which compares by its own collation
    bool textual = false; // may be text that is not a field: a literal, parameter or function
    // Set only when literal is set. It holds the unquoted value, so LIKE patterns and & joins can
    // be worked on while translating.
    QString text;
};

// Adds brackets only when e binds more loosely than needed. For example, a + b (kAdd) used as a
// factor, which needs kMul, becomes (a + b).
QString wrap(const Expr& e, int minPrec) {
    return e.prec < minPrec ? QLatin1Char('(') + e.sql + QLatin1Char(')') : e.sql;
}

// A truth value used as a value takes Jet's -1 for true.
Expr value(const Expr& e) {
    // The result is no longer boolean, so applying value twice never negates twice.
    if (!e.boolean)
        return e;
    Expr v;
    // For example a = b becomes -(a = b), which is -1 when true and 0 when false.
    v.sql = QLatin1Char('-') + wrap(e, kPrimary);
    v.prec = kUnary;
    return v;
}

// Asks SQLite whether the word is one of its keywords, so a bare Jet name such as Order can be
// quoted before SQLite sees it.
bool sqliteKeyword(const QString& word) {
    const QByteArray u = word.toUtf8();
    return sqlite3_keyword_check(u.constData(), int(u.size())) != 0;
}

// Bracketed names are always quoted. Bare words are quoted only when SQLite reserves them;
// otherwise they stay as written.
QString identifier(const Token& t) {
    if (t.type == T::Name || sqliteKeyword(t.text))
        return quoteName(t.text);
    return t.text;
}

// Compares a word token ignoring case. Tokens of any other kind never match.
bool is(const Token& t, const char* word) {
    return t.type == T::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isOp(const Token& t, const char* op) {
    return t.type == T::Op && t.text == QLatin1String(op);
}

// Words that carry a statement's structure; they never start an expression.
bool isClauseWord(const Token& t, const Token& next) {
    static const QStringList words{
        "SELECT", "DISTINCT", "DISTINCTROW", "ALL",    "TOP",   "PERCENT",     "FROM",  "WHERE",
        "GROUP",  "BY",       "HAVING",      "ORDER",  "ASC",   "DESC",        "AS",    "ON",
        "JOIN",   "INNER",    "OUTER",       "FULL",   "CROSS", "UNION",       "SET",   "VALUES",
        "INTO",   "INSERT",   "UPDATE",      "DELETE", "WITH",  "OWNERACCESS", "OPTION"};
    if (t.type != T::Word)
        return false;
    if ((is(t, "LEFT") || is(t, "RIGHT")) && !isOp(next, "("))
        return true;
    return words.contains(t.text, Qt::CaseInsensitive);
}

// Words of the expression grammar itself; they are no names either.
bool isOperatorWord(const Token& t) {
    static const QStringList words{"AND",     "OR",  "NOT", "LIKE", "IS", "IN",
                                   "BETWEEN", "MOD", "XOR", "EQV",  "IMP"};
    return t.type == T::Word && words.contains(t.text, Qt::CaseInsensitive);
}

// Bare Jet like pattern to a LIKE pattern with \ as escape, or to a case-blind GLOB
// pattern when it uses a character list such as [a-c] or [!x].
struct Pattern {
    QString text;
    bool glob = false;
};

// SQLite's GLOB matches case exactly, so each letter becomes a two-letter class: a gives [aA].
// Characters without case pass unchanged.
QString globCaseBlind(QChar c) {
    const QChar lo = c.toLower();
    const QChar up = c.toUpper();
    if (lo == up)
        return c;
    return QLatin1Char('[') + lo + up + QLatin1Char(']');
}

// The first pass decides the mode for the whole pattern, because LIKE and GLOB wildcards cannot be
// mixed in one string. An unclosed [ fails here, so the second pass always finds a closing
// bracket.
Pattern likePattern(const QString& jet) {
    // First pass: find whether any bracket holds a real character list.
    bool needGlob = false;
    for (int i = 0; i < jet.size(); ++i) {
        if (jet[i] != QLatin1Char('['))
            continue;
        const int close = int(jet.indexOf(QLatin1Char(']'), i + 1));
        if (close < 0)
            fail(QStringLiteral("Invalid pattern string '%1'.").arg(jet));
        // A bracket holding exactly one character other than ! only escapes that character, as [*]
        // does; LIKE can express that. Any other content, such as [ab], [a-c] or [!x], needs GLOB.
        if (close - i - 1 != 1 || jet[i + 1] == QLatin1Char('!'))
            needGlob = true;
        i = close;
    }
    Pattern p;
    p.glob = needGlob;
    for (int i = 0; i < jet.size(); ++i) {
        const QChar c = jet[i];
        if (c == QLatin1Char('*')) {
            p.text += needGlob ? QLatin1Char('*') : QLatin1Char('%');
        } else if (c == QLatin1Char('?')) {
            p.text += needGlob ? QLatin1Char('?') : QLatin1Char('_');
        } else if (c == QLatin1Char('[')) {
            const int close = int(jet.indexOf(QLatin1Char(']'), i + 1));
            const QString list = jet.mid(i + 1, close - i - 1);
            i = close;
            if (!needGlob) {
                // Single-character brackets become that literal character, escaped for LIKE when
                // needed. For example a[*]% gives a*\%.
                const QChar lit = list[0];
                if (lit == QLatin1Char('%') || lit == QLatin1Char('_') || lit == QLatin1Char('\\'))
                    p.text += QLatin1Char('\\');
                p.text += lit;
                continue;
            }
            QString cls;
            int k = 0;
            // A leading ! negates the class only when something follows it. A lone [!] stays a
            // literal !.
            if (list.startsWith(QLatin1Char('!')) && list.size() > 1) {
                cls += QLatin1Char('^');
                k = 1;
            }
            // Each character or range is added in both letter cases.
            for (; k < list.size(); ++k) {
                // A range is added as written and again in the other case. For example [!a-c]
                // gives [^a-cA-C].
                if (k + 2 < list.size() && list[k + 1] == QLatin1Char('-')) {
                    const QString range = list.mid(k, 3);
                    cls += range;
                    if (range.toLower() != range)
                        cls += range.toLower();
                    if (range.toUpper() != range)
                        cls += range.toUpper();
                    k += 2;
                } else {
                    const QChar ch = list[k];
                    cls += ch;
                    if (ch.toLower() != ch)
                        cls += ch.toLower();
                    if (ch.toUpper() != ch)
                        cls += ch.toUpper();
                }
            }
            p.text += QLatin1Char('[') + cls + QLatin1Char(']');
        } else if (needGlob) {
            // In GLOB mode every plain character is made case-blind, as Jet's Like is.
            p.text += globCaseBlind(c);
        } else {
            if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
                p.text += QLatin1Char('\\');
            p.text += c;
        }
    }
    return p;
}

// ---------------------------------------------------------------- DDL types

enum class Kind {
    Text,
    Memo,
    Long,
    Short,
    Byte,
    Double,
    Single,
    Currency,
    YesNo,
    DateTime,
    Counter
};

// Looks up the Jet type name, or one of its synonyms, ignoring case. An unknown name gives
// nullopt, which column() reports as a field definition error.
std::optional<Kind> kindOf(const QString& typeName) {
    static const QList<QPair<QStringList, Kind>> kinds{
        {{"text", "varchar", "char"}, Kind::Text},
        {{"memo", "longtext", "longchar", "note"}, Kind::Memo},
        {{"long", "integer", "int", "integer4"}, Kind::Long},
        {{"short", "smallint", "integer2"}, Kind::Short},
        {{"byte", "tinyint"}, Kind::Byte},
        {{"double", "float", "number", "float8"}, Kind::Double},
        {{"single", "real", "float4"}, Kind::Single},
        {{"currency", "money"}, Kind::Currency},
        {{"yesno", "bit", "logical", "boolean"}, Kind::YesNo},
        {{"date", "datetime", "time"}, Kind::DateTime},
        {{"counter", "autoincrement"}, Kind::Counter},
    };
    for (const auto& k : kinds)
        if (k.first.contains(typeName, Qt::CaseInsensitive))
            return k.second;
    return std::nullopt;
}

// One column definition read from DDL. size matters only for Text, and 255 is the size when none
// is given.
struct Column {
    QString name;
    Kind kind = Kind::Text;
    int size = 255;
    bool notNull = false;
    QString defaultSql;
    // The Jet index name, empty when the column has no inline constraint. create and alter turn it
    // into a separate unique index.
    QString indexName; // an inline PRIMARY KEY or UNIQUE constraint
};

// Renders one column of a CREATE TABLE or ADD COLUMN. addingColumn is true only for ALTER TABLE
// ... ADD, the one case where existing rows need a default.
QString columnSql(const Column& c, bool addingColumn) {
    const QString q = quoteName(c.name);
    QString dflt = c.defaultSql;
    // SQLite refuses to add a NOT NULL column without a default; Jet fills existing rows so.
    if (addingColumn && c.notNull && dflt.isEmpty()) {
        // The filler for existing rows is '' for text and memo, 1899-12-30 at midnight for dates,
        // and 0 otherwise.
        if (c.kind == Kind::Text || c.kind == Kind::Memo)
            dflt = QStringLiteral("''");
        else if (c.kind == Kind::DateTime)
            dflt = Values::dateSqlLiteral(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        else
            dflt = QStringLiteral("0");
    }
    const QString nn = c.notNull ? QStringLiteral(" NOT NULL") : QString();
    const QString df = dflt.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + dflt;
    QString type;
    switch (c.kind) {
    case Kind::YesNo:
        // A Jet Yes/No field is never Null.
        // Any true value becomes -1 by the table's rules (Database::ensureTableRules).
        type = QStringLiteral("BOOLEAN NOT NULL DEFAULT %1")
                   .arg(dflt.isEmpty() ? QStringLiteral("0") : dflt);
        break;
    case Kind::DateTime:
        // Typed dates become the stored form by the table's rules; anything else is refused.
        type = QStringLiteral("DATETIME") + nn + df;
        break;
    case Kind::Counter:
        // Counter ignores notNull and any default. SQLite's INTEGER PRIMARY KEY already allows no
        // Null.
        type = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        break;
    case Kind::Text:
        // Text gets NOCASE collation, which gives case-blind comparisons and sorting. It also gets
        // a named CHECK constraint so over-long values are refused. For example TEXT(10) gives
        // VARCHAR(10) ... CHECK (length(col) <= 10), named from lm_size: and the column name.
        type = QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(c.size) + nn + df +
               QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
                   .arg(quoteName(QStringLiteral("lm_size:") + c.name), q)
                   .arg(c.size);
        break;
    default: {
        // The kinds whose declaration is a plain type name.
        static const QHash<int, QString> plain = {
            {int(Kind::Memo), QStringLiteral("LONGTEXT COLLATE NOCASE")},
            {int(Kind::Long), QStringLiteral("INTEGER")},
            {int(Kind::Short), QStringLiteral("SMALLINT")},
            {int(Kind::Byte), QStringLiteral("TINYINT")},
            {int(Kind::Double), QStringLiteral("DOUBLE")},
            {int(Kind::Single), QStringLiteral("REAL")},
            {int(Kind::Currency), QStringLiteral("CURRENCY")}};
        // Long, Short, Byte, Double, Single, Currency and Memo all take this path. The kinds
        // handled above never reach it.
        type = plain.value(int(c.kind)) + nn + df;
        break;
    }
    }
    return q + QLatin1Char(' ') + type;
}

// ---------------------------------------------------------------- translator

class Translator {
public:
    // end starts at the token count. run may shrink it by one to drop a trailing semicolon.
    explicit Translator(QList<Token> tokens) : t(std::move(tokens)), end(int(t.size())) {}

    QStringList run();

private:
    QList<Token> t;
    // Index of the next token to read. Every parse step moves it forward; failing steps are rolled
    // back by their callers.
    int pos = 0;
    // Exclusive limit of the tokens visible now. region narrows it to a bracketed run and puts it
    // back when done.
    int end = 0;
    int depth = 0; // of the recursive descent now
    // An End token returned by peek past the window, so lookahead never reads outside the list.
    Token sentinel;

    // Each nested expression or statement is a level of recursion: a text nested deeper than
    // any statement needs is refused as Jet refuses it, rather than let run the stack out.
    struct Nested {
        // If the limit is exceeded, the count is undone here because the destructor does not run
        // for an object whose constructor threw.
        explicit Nested(int& level) : m_level(level) {
            if (++m_level > kMaxDepth) {
                --m_level;
                fail(QStringLiteral("Query is too complex."), 3360);
            }
        }
        ~Nested() { --m_level; }
        static constexpr int kMaxDepth = 200;
        int& m_level;
    };

    // Looks at the token k places ahead within the window. Past end it returns the sentinel, whose
    // type matches no test.
    const Token& peek(int k = 0) const { return pos + k < end ? t[pos + k] : sentinel; }
    bool atEnd() const { return pos >= end; }
    QString textFrom(int first) const;
    int matching(int open) const;
    [[noreturn]] void failHere() const;

    // statements
    QString region(int first, int last, bool condition);
    struct Grouping {        // the select being read in region()
        int whereOpen = -1;  // output length just after its WHERE
        int groupAt = -1;    // output length just before its GROUP BY
        QStringList grouped; // the plain columns it groups by
        QStringList aliases; // names given with AS, which HAVING could mean instead
    };
    int chainEnd(int i, QString* name) const;
    QStringList groupedColumns(int first) const;
    bool onGroupedColumns(int first, int last, const Grouping& g) const;
    bool havingToWhere(QString& out, const Token& having, const Grouping& g);
    QString atom(const Token& tk) const;
    QStringList update();
    QStringList remove();
    QStringList insert();
    QStringList create();
    QStringList drop();
    QStringList alter();

    // expressions (std::nullopt: not an expression here, nothing consumed for good)
    std::optional<Expr> tryExpression();
    std::optional<Expr> parseOr();
    // Reads "a, b, ...)" after an opening bracket, the closing bracket included.
    bool parseListTail(QList<Expr>* items);
    std::optional<Expr> parseAnd();
    std::optional<Expr> parseNot();
    std::optional<Expr> parseCompare();
    std::optional<Expr> parseConcat();
    std::optional<Expr> parseAdd();
    std::optional<Expr> parseMod();
    std::optional<Expr> parseMul();
    std::optional<Expr> parseUnary();
    std::optional<Expr> parsePrimary();
    std::optional<Expr> parseNameChain();
    std::optional<Expr> parseCall();
    Expr logical(const Expr& l, const Token& op, const Expr& r) const;
    QString subquery(); // at "(" SELECT ...: returns "(...)"

    // DDL pieces
    QString expectName(const QString& error);
    void expectOp(const char* op, const QString& error);
    void expectWord(const char* word, const QString& error);
    void expectEnd(const QString& error);
    QStringList nameList(const QString& error, bool withOrder);
    Column column(const QString& error);
    QString defaultLiteral(const QString& error);
    QString uniqueIndex(const QString& table, const QString& index, const QStringList& cols) const;
};

// For error messages only: the token at first prefixed with "...", or empty when first is past the
// tokens.
QString Translator::textFrom(int first) const {
    if (first >= int(t.size()))
        return {};
    return QStringLiteral("...") + t[first].text;
}

// Counts brackets from open, which must be a "(", and returns the index of the one that balances
// it. Only tokens inside the window are searched; an unbalanced bracket fails with Jet's
// missing-bracket message.
int Translator::matching(int open) const {
    int depth = 0;
    for (int i = open; i < end; ++i) {
        if (isOp(t[i], "("))
            ++depth;
        else if (isOp(t[i], ")") && --depth == 0)
            return i;
    }
    fail(QStringLiteral("Missing ), ], or Item in query expression."));
}

void Translator::failHere() const {
    fail(expressionError(atEnd() ? QString() : t[pos].text));
}

// Renders a token that passes through region untranslated. True and False become Jet's -1 and 0,
// and ! (as in table!field) becomes a dot.
QString Translator::atom(const Token& tk) const {
    switch (tk.type) {
    case T::Str:
        return quoteString(tk.text);
    case T::Name:
        return quoteName(tk.text);
    case T::Word:
        if (is(tk, "TRUE"))
            return QStringLiteral("-1");
        if (is(tk, "FALSE"))
            return QStringLiteral("0");
        return tk.text;
    case T::Op:
        return tk.text == QLatin1String("!") ? QStringLiteral(".") : tk.text;
    default:
        return tk.text;
    }
}

// One space is inserted only where the source had whitespace before the token, so a,b stays tight
// and the output follows the input's layout.
void append(QString& out, const Token& tk, const QString& text) {
    if (!out.isEmpty() && tk.space)
        out += QLatin1Char(' ');
    out += text;
}

// A run of tokens at statement level: clause words pass, every expression is translated.
// Jet's TOP N of a select in this run becomes a LIMIT at its end.
QString Translator::region(int first, int last, bool condition) {
    const Nested nested(depth);
    const int savedPos = pos;
    const int savedEnd = end;
    pos = first;
    end = last;
    QString out;
    QString limit;
    Grouping grouping;
    while (!atEnd()) {
        const Token& tk = t[pos];
        if (isClauseWord(tk, peek(1))) {
            ++pos;
            // DISTINCTROW has no SQLite form and is dropped without output.
            if (is(tk, "DISTINCTROW"))
                continue;
            // HAVING is rewritten only after a GROUP BY of the same select in this run. When
            // nothing moves, HAVING falls through and is copied like any clause word.
            if (is(tk, "HAVING") && grouping.groupAt >= 0 && havingToWhere(out, tk, grouping)) {
                condition = true;
                continue;
            }
            if (is(tk, "GROUP") && is(peek(), "BY")) {
                // groupAt is taken before GROUP is appended, so conditions moved out of HAVING are
                // inserted in front of it.
                grouping.groupAt = int(out.size());
                // pos now points at BY, so the first grouped item is at pos + 1.
                grouping.grouped = groupedColumns(pos + 1);
            } else if (is(tk, "AS") && (peek().type == T::Word || peek().type == T::Name)) {
                // An alias is recorded in lower case, as chainEnd reports names, so HAVING's use
                // of it is never mistaken for a grouped column.
                grouping.aliases << peek().text.toLower();
            }
            append(out, tk, tk.text);
            // Each clause word resets condition. After SELECT, FROM, ORDER BY and the like,
            // expressions are values again.
            condition = is(tk, "WHERE") || is(tk, "HAVING") || is(tk, "ON");
            if (is(tk, "WHERE"))
                grouping.whereOpen = int(out.size());
            if (!is(tk, "SELECT"))
                continue;
            // Each SELECT in the run, for example the second half of a UNION, starts with empty
            // grouping data.
            grouping = Grouping();
            if (is(peek(), "DISTINCTROW")) {
                ++pos;
            } else if (is(peek(), "DISTINCT") || is(peek(), "ALL")) {
                append(out, peek(), peek().text);
                ++pos;
            }
            if (is(peek(), "TOP")) {
                ++pos;
                bool ok = false;
                // TOP needs a whole, non-negative number token. A fraction such as 1.5 fails
                // toLongLong and is refused.
                const qlonglong n = peek().type == T::Num ? peek().text.toLongLong(&ok) : 0;
                if (!ok || n < 0)
                    fail(QStringLiteral("The SELECT statement includes a reserved word or an "
                                        "argument name that is misspelled or missing."));
                ++pos;
                if (is(peek(), "PERCENT"))
                    fail(QStringLiteral("SELECT TOP ... PERCENT is not supported."));
                // Only the first TOP in this run sets the limit, which is added once after the
                // whole run.
                if (limit.isEmpty())
                    limit = QString::number(n);
            }
            continue;
        }
        // Separators and the star of a select list are copied as they are.
        if (isOp(tk, ",") || isOp(tk, "*")) {
            append(out, tk, tk.text);
            ++pos;
            continue;
        }
        // Balanced brackets are consumed by matching or by the expression parsers, so a ) seen
        // here has no partner.
        if (isOp(tk, ")"))
            fail(QStringLiteral("Extra ) in query expression."));
        if (isOp(tk, ";"))
            fail(QStringLiteral("Characters found after end of SQL statement."));
        // An expression is tried first. On failure pos is reset, and a bracket is copied as a
        // nested run, as for a bracketed FROM item or join.
        const int start = pos;
        if (const std::optional<Expr> e = tryExpression()) {
            append(out, tk, condition ? e->sql : value(*e).sql);
            continue;
        }
        pos = start;
        if (isOp(tk, "(")) {
            const int close = matching(pos);
            append(out, tk,
                   QLatin1Char('(') + region(pos + 1, close, condition) + QLatin1Char(')'));
            pos = close + 1;
            continue;
        }
        // Whatever remains, such as an operator token or a word that starts no expression, is
        // copied through atom.
        append(out, tk, atom(tk));
        ++pos;
    }
    if (!limit.isEmpty())
        out += QStringLiteral(" limit ") + limit;
    pos = savedPos;
    end = savedEnd;
    return out;
}

// The end of the column name chain (a, t.a, [t]![a]) at i, or -1 when there is none there;
// name gets it in lower case.
int Translator::chainEnd(int i, QString* name) const {
    const auto namePart = [&](int k) {
        if (k >= end || (t[k].type != T::Word && t[k].type != T::Name))
            return false;
        const Token& next = k + 1 < end ? t[k + 1] : sentinel;
        return t[k].type == T::Name ||
               !(isClauseWord(t[k], next) || isOperatorWord(t[k]) || isOp(next, "(") ||
                 is(t[k], "TRUE") || is(t[k], "FALSE") || is(t[k], "NULL"));
    };
    if (!namePart(i))
        return -1;
    QStringList parts{t[i].text.toLower()};
    int k = i + 1;
    // Only a dot or ! that is followed by another name part extends the chain. t.* ends the chain
    // at t.
    while (k + 1 < end && (isOp(t[k], ".") || isOp(t[k], "!")) && namePart(k + 1)) {
        parts << t[k + 1].text.toLower();
        k += 2;
    }
    *name = parts.join(QLatin1Char('.'));
    return k;
}

// The plain columns of the GROUP BY list whose first item is at first.
QStringList Translator::groupedColumns(int first) const {
    QStringList columns;
    int i = first;
    while (i < end) {
        QString name;
        const int after = chainEnd(i, &name);
        // The chain must be followed by a comma, the end of the window or a clause word; otherwise
        // it is only the start of a larger expression.
        if (after >= 0 && (after == end || isOp(t[after], ",") ||
                           isClauseWord(t[after], after + 1 < end ? t[after + 1] : sentinel)))
            columns << name;
        // On to the next item at this level.
        int depth = 0;
        for (; i < end; ++i) {
            if (isOp(t[i], "("))
                ++depth;
            else if (isOp(t[i], ")"))
                --depth;
            else if (depth == 0 && isOp(t[i], ","))
                break;
            else if (depth == 0 && isClauseWord(t[i], i + 1 < end ? t[i + 1] : sentinel))
                return columns;
        }
        ++i;
    }
    return columns;
}

// Whether the condition in tokens [first, last) has one value for every row of a group:
// it names grouped columns only (never an alias of the select list), calls no aggregate,
// clock or other function outside a small set that reads its arguments alone, and holds no
// subquery. Such a condition filters the same rows in WHERE as the groups in HAVING.
bool Translator::onGroupedColumns(int first, int last, const Grouping& g) const {
    // Calls to these functions are allowed because each is named here as reading only its own
    // arguments. Any other call, including Sum or Now, makes the condition stay in HAVING.
    static const QStringList rowFunctions{
        "mid",  "left", "right", "len",   "ucase", "lcase", "trim", "ltrim",     "rtrim", "val",
        "clng", "cint", "abs",   "round", "year",  "month", "day",  "datevalue", "isdate"};
    for (int i = first; i < last;) {
        const Token& tk = t[i];
        const Token& next = i + 1 < end ? t[i + 1] : sentinel;
        if (isOperatorWord(tk)) {
            ++i;
            continue;
        }
        // The function name and its bracket are skipped, and the arguments are then checked token
        // by token like the rest of the condition.
        if (tk.type == T::Word && isOp(next, "(")) {
            QString name = tk.text.toLower();
            if (name.endsWith(QLatin1Char('$')))
                name.chop(1);
            if (!rowFunctions.contains(name))
                return false;
            i += 2;
            continue;
        }
        // A clause word inside the condition means a subquery. It is never moved.
        if (tk.type == T::Word && isClauseWord(tk, next))
            return false;
        QString name;
        const int after = chainEnd(i, &name);
        // Numbers, strings, operators, brackets, True, False and Null are not names and need no
        // check.
        if (after < 0) {
            ++i;
            continue;
        }
        // A chain running past last belongs to the next clause. For example, with GROUP BY a,
        // HAVING a > 1 AND Sum(b) > 2 moves a > 1 and keeps the Sum condition.
        if (after > last || !g.grouped.contains(name) || g.aliases.contains(name))
            return false;
        i = after;
    }
    return true;
}

// At HAVING: its AND-ed conditions that hold for whole groups go to the WHERE, where SQLite
// can use an index to reach the group's rows instead of grouping the whole table first.
// False, with nothing read, when no condition moves.
bool Translator::havingToWhere(QString& out, const Token& having, const Grouping& g) {
    const int start = pos;
    struct Part {
        Expr expr;
        bool moves = false;
    };
    QList<Part> parts;
    std::optional<Expr> all;
    Token andTok;
    while (true) {
        const int first = pos;
        const std::optional<Expr> e = parseNot();
        if (!e)
            break;
        parts << Part{*e, onGroupedColumns(first, pos, g)};
        // Only a logical And splits; Jet's And of two plain values is a bitwise one.
        all = all ? logical(*all, andTok, *e) : *e;
        // Once two parts give a non-boolean And, it is a bitwise And whose meaning would change if
        // split, so the attempt is dropped.
        if (parts.size() > 1 && !all->boolean)
            break;
        if (!is(peek(), "AND")) {
            // The condition must end here. For HAVING a > 1 OR b > 2, the first part is followed
            // by OR, so nothing moves.
            const bool clauseEnds = atEnd() || isClauseWord(peek(), peek(1));
            QStringList moved;
            QStringList kept;
            for (const Part& p : parts)
                (p.moves ? moved : kept) << wrap(p.expr, kNot);
            if (!clauseEnds || moved.isEmpty())
                break;
            const QString to = moved.join(QLatin1String(" AND "));
            // The later position is filled first, so whereOpen still points at the same place for
            // the second insert. For example WHERE x = 1 GROUP BY a HAVING a > 2 becomes WHERE (x
            // = 1) AND a > 2 GROUP BY a.
            if (g.whereOpen >= 0) {
                out.insert(g.groupAt, QStringLiteral(") AND ") + to);
                // If the source had a space after WHERE, the bracket goes after that space;
                // otherwise it brings its own.
                const bool spaced = out.mid(g.whereOpen, 1) == QLatin1String(" ");
                out.insert(g.whereOpen + (spaced ? 1 : 0),
                           spaced ? QStringLiteral("(") : QStringLiteral(" ("));
            } else {
                // Without a WHERE, the moved parts form a new one in front of GROUP BY.
                out.insert(g.groupAt, QStringLiteral(" WHERE ") + to);
            }
            if (!kept.isEmpty())
                append(out, having,
                       having.text + QLatin1Char(' ') + kept.join(QLatin1String(" AND ")));
            return true;
        }
        andTok = peek();
        ++pos;
    }
    // Nothing moved, so HAVING is read again from its first token as an ordinary clause.
    pos = start;
    return false;
}

std::optional<Expr> Translator::tryExpression() {
    const int start = pos;
    std::optional<Expr> e = parseOr();
    if (!e)
        pos = start;
    return e;
}

// When either side is a truth value, the result is a logical AND or OR at SQLite's strength. The
// right side is wrapped one level tighter so a right-nested group keeps its brackets. op's own
// text is reused, so the case of the input is kept.
Expr Translator::logical(const Expr& l, const Token& op, const Expr& r) const {
    const bool isAnd = is(op, "AND");
    Expr e;
    if (l.boolean || r.boolean) {
        const int p = isAnd ? kAnd : kOr;
        e.sql = wrap(l, p) + QLatin1Char(' ') + op.text + QLatin1Char(' ') + wrap(r, p + 1);
        e.prec = p;
        e.boolean = true;
    } else {
        // Jet's And/Or on numbers work bit by bit; on -1/0 values that is the logical result.
        e.sql = wrap(l, kBit) + (isAnd ? QLatin1String(" & ") : QLatin1String(" | ")) +
                wrap(r, kBit + 1);
        e.prec = kBit;
    }
    return e;
}

// The depth guard sits at this level because every bracketed group, list item and call argument
// starts again here, so it counts the real nesting.
std::optional<Expr> Translator::parseOr() {
    const Nested nested(depth);
    std::optional<Expr> l = parseAnd();
    while (l) {
        const Token& op = peek();
        if (is(op, "XOR") || is(op, "EQV") || is(op, "IMP"))
            fail(QStringLiteral("The operator %1 is not supported.").arg(op.text));
        if (!is(op, "OR"))
            break;
        const Token opTok = op;
        ++pos;
        const std::optional<Expr> r = parseAnd();
        // A dangling Or makes the whole attempt fail. tryExpression then rewinds pos.
        if (!r)
            return std::nullopt;
        l = logical(*l, opTok, *r);
    }
    return l;
}

std::optional<Expr> Translator::parseAnd() {
    std::optional<Expr> l = parseNot();
    while (l && is(peek(), "AND")) {
        const Token opTok = peek();
        ++pos;
        const std::optional<Expr> r = parseNot();
        if (!r)
            return std::nullopt;
        l = logical(*l, opTok, *r);
    }
    return l;
}

// Calls itself for Not Not x. Each level counts toward the depth limit.
std::optional<Expr> Translator::parseNot() {
    if (!is(peek(), "NOT"))
        return parseCompare();
    const Token notTok = peek();
    ++pos;
    const Nested nested(depth);
    const std::optional<Expr> inner = parseNot();
    if (!inner)
        return std::nullopt;
    Expr e;
    if (inner->boolean) {
        // A truth value gets SQLite's NOT, bracketed when looser than NOT.
        e.sql = notTok.text + QLatin1Char(' ') + wrap(*inner, kNot);
        e.prec = kNot;
        e.boolean = true;
    } else {
        // Jet's Not of a number is bitwise: Not -1 = 0, Not 0 = -1.
        e.sql = QLatin1Char('~') + wrap(*inner, kUnary);
        e.prec = kUnary;
    }
    return e;
}

// Comparisons chain from the left. The result of one comparison becomes the left side of the next,
// converted to -1/0 by value. For example a = b = c gives -(a = b) = c, comparing Jet's truth
// value with c.
std::optional<Expr> Translator::parseCompare() {
    std::optional<Expr> l = parseConcat();
    while (l) {
        const Token op = peek();
        // Text compares case-blind as Jet's does: a field by its own collation, anything else
        // (a function of a field, a literal, a parameter) by an explicit one.
        const bool caseBlind = l->textual;
        // The collation binds tighter than ||, so a joined text is bracketed first: (x || 'y')
        // COLLATE NOCASE. IS gets none because it compares with Null. LIKE gets none because its
        // pattern is already made case-blind or is handled by lm_like.
        const QString left =
            caseBlind && !is(op, "IS") && !is(op, "LIKE") && !(is(op, "NOT") && is(peek(1), "LIKE"))
                ? wrap(value(*l), kPrimary) + QStringLiteral(" COLLATE NOCASE")
                : wrap(value(*l), kBit);
        Expr e;
        e.boolean = true;
        e.prec = kEq;
        static const QStringList comparisons{"=", "<>", "!=", "<", ">", "<=", ">="};
        // != is read as <>, and both take the equality strength. <, >, <= and >= take the
        // relational one.
        if (op.type == T::Op && comparisons.contains(op.text)) {
            ++pos;
            const std::optional<Expr> r = parseConcat();
            if (!r)
                return std::nullopt;
            const QString sym = op.text == QLatin1String("!=") ? QStringLiteral("<>") : op.text;
            e.sql = left + QLatin1Char(' ') + sym + QLatin1Char(' ') + wrap(value(*r), kBit);
            e.prec = (sym == QLatin1String("=") || sym == QLatin1String("<>")) ? kEq : kRel;
            l = e;
            continue;
        }
        QString notText;
        int look = 0;
        // NOT is taken as part of the operator only when LIKE, IN or BETWEEN follows. look skips
        // it while the keyword is read.
        if (is(op, "NOT") && (is(peek(1), "LIKE") || is(peek(1), "IN") || is(peek(1), "BETWEEN"))) {
            notText = op.text + QLatin1Char(' ');
            look = 1;
        }
        const Token kw = peek(look);
        if (is(kw, "LIKE")) {
            pos += look + 1;
            const std::optional<Expr> r = parseConcat();
            if (!r)
                return std::nullopt;
            if (r->literal) {
                const Pattern p = likePattern(r->text);
                if (p.glob)
                    e.sql = left + QLatin1Char(' ') + (notText.isEmpty() ? "" : "NOT ") +
                            QStringLiteral("GLOB ") + quoteString(p.text);
                else
                    e.sql = left + QLatin1Char(' ') + notText + kw.text + QLatin1Char(' ') +
                            quoteString(p.text) + QStringLiteral(" ESCAPE '\\'");
            } else {
                // A pattern known only when the statement runs gets Jet's wildcards too.
                e.sql = (notText.isEmpty() ? QString() : QStringLiteral("NOT ")) +
                        QStringLiteral("lm_like(") + value(*l).sql + QStringLiteral(", ") +
                        value(*r).sql + QLatin1Char(')');
                // A bare call binds like a primary. With NOT in front it binds like NOT, so
                // parents bracket it correctly.
                e.prec = notText.isEmpty() ? kPrimary : kNot;
            }
        } else if (is(kw, "BETWEEN")) {
            pos += look + 1;
            // The bounds are read at the & level, so the AND between them is never taken as a
            // logical And.
            const std::optional<Expr> low = parseConcat();
            // Without its AND, BETWEEN is not an expression here, and tryExpression rewinds.
            if (!low || !is(peek(), "AND"))
                return std::nullopt;
            const Token andTok = peek();
            ++pos;
            const std::optional<Expr> high = parseConcat();
            if (!high)
                return std::nullopt;
            e.sql = left + QLatin1Char(' ') + notText + kw.text + QLatin1Char(' ') +
                    wrap(value(*low), kBit) + QLatin1Char(' ') + andTok.text + QLatin1Char(' ') +
                    wrap(value(*high), kBit);
        } else if (is(kw, "IN")) {
            pos += look + 1;
            if (!isOp(peek(), "("))
                return std::nullopt;
            QString list;
            if (is(peek(1), "SELECT")) {
                list = subquery();
            } else {
                ++pos;
                QList<Expr> parsed;
                if (!parseListTail(&parsed))
                    return std::nullopt;
                QStringList items;
                for (const Expr& item : parsed)
                    items << value(item).sql;
                list = QLatin1Char('(') + items.join(QLatin1String(", ")) + QLatin1Char(')');
            }
            e.sql = left + QLatin1Char(' ') + notText + kw.text + QLatin1Char(' ') + list;
        } else if (is(op, "IS")) {
            ++pos;
            QString text = left + QLatin1Char(' ') + op.text;
            if (is(peek(), "NOT")) {
                text += QLatin1Char(' ') + peek().text;
                ++pos;
            }
            // IS must be followed by Null, with an optional NOT. Anything else stops translation
            // at once instead of being tried another way.
            if (!is(peek(), "NULL"))
                failHere();
            e.sql = text + QLatin1Char(' ') + peek().text;
            ++pos;
        } else {
            // No comparison follows, so the expression read so far is returned.
            break;
        }
        l = e;
    }
    return l;
}

// A single operand is returned untouched, keeping its flags. A join of literals only is folded
// into one literal: 'a' & 'b' gives 'ab'. Its text is still known, so a LIKE pattern built with &
// is still translated now.
std::optional<Expr> Translator::parseConcat() {
    std::optional<Expr> first = parseAdd();
    if (!first || !isOp(peek(), "&"))
        return first;
    QList<Expr> parts{*first};
    while (isOp(peek(), "&")) {
        ++pos;
        const std::optional<Expr> r = parseAdd();
        if (!r)
            return std::nullopt;
        parts << *r;
    }
    Expr e;
    bool allLiteral = true;
    for (const Expr& p : parts)
        allLiteral = allLiteral && p.literal;
    if (allLiteral) {
        for (const Expr& p : parts)
            e.text += p.text;
        e.sql = quoteString(e.text);
        e.literal = true;
        e.notNull = true;
        return e;
    }
    // Jet's & reads Null as empty text; SQLite's || would make the whole result Null.
    QStringList sql;
    for (const Expr& p : parts) {
        const Expr v = value(p);
        // Numbers and literals can never be Null and are used as they are. Anything else is
        // guarded: x & 'y' gives coalesce(x, '') || 'y'.
        sql << (v.notNull ? wrap(v, kConcat + 1)
                          : QStringLiteral("coalesce(") + v.sql + QStringLiteral(", '')"));
    }
    e.sql = sql.join(QLatin1String(" || "));
    e.prec = kConcat;
    // The result is text that is not a field, so parseCompare gives it an explicit case-blind
    // collation.
    e.textual = true;
    return e;
}

std::optional<Expr> Translator::parseAdd() {
    std::optional<Expr> l = parseMod();
    while (l && (isOp(peek(), "+") || isOp(peek(), "-"))) {
        const QString op = peek().text;
        ++pos;
        const std::optional<Expr> r = parseMod();
        if (!r)
            return std::nullopt;
        Expr e;
        // Plain + is used only when both sides are non-literal and can never be Null: numbers,
        // dates, or negated numbers. For example 2 + 3 stays 2 + 3, but a + 1 becomes lm_plus(a,
        // 1).
        const bool numbers = l->notNull && !l->literal && r->notNull && !r->literal;
        if (op == QLatin1String("+") && !numbers) {
            // Jet's + joins two texts and adds days to a date; SQLite's only adds numbers.
            e.sql = QStringLiteral("lm_plus(") + value(*l).sql + QStringLiteral(", ") +
                    value(*r).sql + QLatin1Char(')');
            l = e;
            continue;
        }
        // - is always SQLite's subtraction. The right side is wrapped one level tighter, so a - (b
        // - c) keeps its brackets.
        e.sql = wrap(value(*l), kAdd) + QLatin1Char(' ') + op + QLatin1Char(' ') +
                wrap(value(*r), kAdd + 1);
        e.prec = kAdd;
        l = e;
    }
    return l;
}

std::optional<Expr> Translator::parseMod() {
    std::optional<Expr> l = parseMul();
    // Mod sits between + and * as its own level, so a Mod b * c gives a % (b * c). The wrap below
    // adds those brackets.
    while (l && (is(peek(), "MOD") || isOp(peek(), "\\"))) {
        if (isOp(peek(), "\\"))
            fail(QStringLiteral("The operator \\ is not supported."));
        ++pos;
        const std::optional<Expr> r = parseMul();
        if (!r)
            return std::nullopt;
        Expr e;
        e.sql = wrap(value(*l), kMul) + QStringLiteral(" % ") + wrap(value(*r), kMul + 1);
        e.prec = kMul;
        l = e;
    }
    return l;
}

std::optional<Expr> Translator::parseMul() {
    std::optional<Expr> l = parseUnary();
    while (l && (isOp(peek(), "*") || isOp(peek(), "/"))) {
        const bool divide = isOp(peek(), "/");
        ++pos;
        const std::optional<Expr> r = parseUnary();
        if (!r)
            return std::nullopt;
        Expr e;
        // Jet's / always divides as real numbers; SQLite would drop the fraction of 7/2.
        e.sql = wrap(value(*l), kMul) +
                (divide ? QStringLiteral(" / CAST(") + value(*r).sql + QStringLiteral(" AS REAL)")
                        : QStringLiteral(" * ") + wrap(value(*r), kMul + 1));
        e.prec = kMul;
        l = e;
    }
    return l;
}

std::optional<Expr> Translator::parseUnary() {
    // A unary plus changes nothing and leaves no trace in the output.
    if (isOp(peek(), "+")) {
        ++pos;
        const Nested nested(depth);
        return parseUnary();
    }
    if (isOp(peek(), "-")) {
        ++pos;
        const Nested nested(depth);
        const std::optional<Expr> inner = parseUnary();
        if (!inner)
            return std::nullopt;
        QString s = wrap(value(*inner), kUnary);
        // Brackets are added when the operand already starts with a minus. For example - -1 gives
        // -(-1) rather than --1, which SQLite would read as a comment.
        if (s.startsWith(QLatin1Char('-')))
            s = QLatin1Char('(') + s + QLatin1Char(')');
        Expr e;
        e.sql = QLatin1Char('-') + s;
        e.prec = kUnary;
        // A negated number still counts as one, so -1 + 2 stays a plain addition in parseAdd.
        e.notNull = inner->notNull && !inner->literal;
        return e;
    }
    std::optional<Expr> e = parsePrimary();
    // ^ is refused after a complete primary. It has no SQLite operator.
    if (e && isOp(peek(), "^"))
        fail(QStringLiteral("The operator ^ is not supported."));
    return e;
}

// Must be called with pos at the opening bracket. The inner select is read as a statement run,
// with condition false, and pos ends after the closing bracket.
QString Translator::subquery() {
    const int close = matching(pos);
    const QString inner = region(pos + 1, close, false);
    pos = close + 1;
    return QLatin1Char('(') + inner + QLatin1Char(')');
}

// Reads one operand. nullopt means no operand starts at pos; this is how region learns to copy
// clause words and other tokens through unchanged.
std::optional<Expr> Translator::parsePrimary() {
    const Token tk = peek();
    Expr e;
    switch (tk.type) {
    case T::Num:
        ++pos;
        e.sql = tk.text;
        // A number can never be Null, which lets parseAdd and parseConcat use plain SQLite
        // operators on it.
        e.notNull = true;
        return e;
    case T::Str:
        ++pos;
        e.sql = quoteString(tk.text);
        e.literal = true;
        e.notNull = true;
        e.textual = true;
        e.text = tk.text;
        return e;
    case T::Date:
        ++pos;
        // The token already holds the SQL literal that tokenize built with Values::dateSqlLiteral.
        e.sql = tk.text;
        e.notNull = true;
        return e;
    case T::Param:
        ++pos;
        e.sql = tk.text;
        // A parameter's value is unknown until the statement runs, so it is compared with an
        // explicit case-blind collation.
        e.textual = true;
        return e;
    case T::Name:
        return parseNameChain();
    case T::Word:
        if (is(tk, "TRUE") || is(tk, "FALSE")) {
            ++pos;
            e.sql = atom(tk);
            // True renders as -1, which starts with a minus sign and so binds like a unary
            // operator.
            e.prec = is(tk, "TRUE") ? kUnary : kPrimary;
            e.notNull = true;
            return e;
        }
        if (is(tk, "NULL")) {
            ++pos;
            // Null is not marked notNull, so & and + around it get their Null-aware forms.
            e.sql = tk.text;
            return e;
        }
        if (is(tk, "NOT"))
            return parseNot();
        // EXISTS is a truth value only when a bracketed select follows. Otherwise the word is read
        // as a name.
        if (is(tk, "EXISTS") && isOp(peek(1), "(") && is(peek(2), "SELECT")) {
            ++pos;
            e.sql = tk.text + QLatin1Char(' ') + subquery();
            e.boolean = true;
            return e;
        }
        // Grammar words start no operand. Returning here lets the enclosing caller deal with them.
        if (isClauseWord(tk, peek(1)) || isOperatorWord(tk))
            return std::nullopt;
        if (isOp(peek(1), "("))
            return parseCall();
        return parseNameChain();
    case T::Op:
        if (!isOp(tk, "("))
            return std::nullopt;
        if (is(peek(1), "SELECT")) {
            e.sql = subquery();
            return e;
        } else {
            ++pos;
            QList<Expr> items;
            if (!parseListTail(&items))
                return std::nullopt;
            // A single bracketed item keeps all its flags, so (a = b) is still a truth value and
            // ('x') still a literal. Only its strength becomes primary.
            if (items.size() == 1) {
                e = items.first();
                e.sql = QLatin1Char('(') + e.sql + QLatin1Char(')');
                e.prec = kPrimary;
                return e;
            }
            // Several items form a row value such as (a, b), with each item as a value.
            QStringList sql;
            for (const Expr& item : items)
                sql << value(item).sql;
            e.sql = QLatin1Char('(') + sql.join(QLatin1String(", ")) + QLatin1Char(')');
            return e;
        }
    default:
        return std::nullopt;
    }
}

// Must be called just after "(". Each item is a full expression, so nesting inside it counts
// toward the depth limit. A missing comma or closing bracket returns false, and the callers
// rewind.
bool Translator::parseListTail(QList<Expr>* items) {
    while (true) {
        const std::optional<Expr> item = parseOr();
        if (!item)
            return false;
        *items << *item;
        if (isOp(peek(), ",")) {
            ++pos;
            continue;
        }
        if (!isOp(peek(), ")"))
            return false;
        ++pos;
        return true;
    }
}

// Reads a name with its qualifiers: t!a gives t.a, and t.* is allowed as the last part. Each part
// is quoted only as identifier decides.
std::optional<Expr> Translator::parseNameChain() {
    QStringList parts{identifier(peek())};
    ++pos;
    while ((isOp(peek(), ".") || isOp(peek(), "!")) &&
           (peek(1).type == T::Word || peek(1).type == T::Name || isOp(peek(1), "*"))) {
        parts << (isOp(peek(1), "*") ? QStringLiteral("*") : identifier(peek(1)));
        pos += 2;
    }
    Expr e;
    e.sql = parts.join(QLatin1Char('.'));
    e.column = true;
    return e;
}

// Translates one call at a word followed by "(". $ is stripped and the name is matched case-blind,
// so Mid$, MID and mid are the same function. Arguments are read first; need then checks their
// count, and each function renders its own form.
std::optional<Expr> Translator::parseCall() {
    const Token nameTok = peek();
    QString name = nameTok.text;
    if (name.endsWith(QLatin1Char('$')))
        name.chop(1);
    const QString key = name.toLower();
    pos += 2; // name and "("
    QList<Expr> args;
    bool star = false;
    if (isOp(peek(), "*") && isOp(peek(1), ")")) {
        star = true;
        pos += 2;
    } else if (isOp(peek(), ")")) {
        ++pos;
    } else if (!parseListTail(&args)) {
        return std::nullopt;
    }
    // Fails when the count is outside [low, high] or the call used (*). Values that no count can
    // meet, such as -1, always fail.
    const auto need = [&](int low, int high) {
        if (star || args.size() < low || args.size() > high)
            fail(QStringLiteral("Wrong number of arguments used with function in query "
                                "expression '%1'.")
                     .arg(nameTok.text));
    };
    // The arguments from index from onward, each as a value, so truth values passed into a
    // function become -1/0.
    const auto values = [&](int from = 0) {
        QStringList v;
        for (int i = from; i < args.size(); ++i)
            v << value(args[i]).sql;
        return v;
    };
    const auto call = [&](const QString& fn) {
        Expr e;
        e.sql = fn + QLatin1Char('(') + values().join(QLatin1String(", ")) + QLatin1Char(')');
        static const QStringList texts{"mid",   "left", "right", "ucase",
                                       "lcase", "trim", "ltrim", "rtrim"};
        e.textual = texts.contains(key);
        return e;
    };
    Expr e;
    // Count(*) passes unchanged. For any other name, (*) fails through need.
    if (star) {
        if (key != QLatin1String("count"))
            need(0, 0);
        e.sql = name + QStringLiteral("(*)");
        return e;
    }
    if (key == QLatin1String("iif")) {
        need(3, 3);
        // The first argument is kept as a condition, as SQLite's iif expects. The two results are
        // values.
        e.sql = QStringLiteral("iif(") + args[0].sql + QStringLiteral(", ") +
                values(1).join(QLatin1String(", ")) + QLatin1Char(')');
        e.textual = true;
        return e;
    }
    if (key == QLatin1String("switch")) {
        // Switch takes condition and value pairs. An empty or odd list always fails. For example
        // Switch(a > 1, 'x', True, 'y') gives CASE WHEN a > 1 THEN 'x' WHEN -1 THEN 'y' END.
        if (args.isEmpty() || args.size() % 2 != 0)
            need(-1, -1);
        e.sql = QStringLiteral("CASE");
        for (int i = 0; i < args.size(); i += 2)
            e.sql += QStringLiteral(" WHEN ") + args[i].sql + QStringLiteral(" THEN ") +
                     value(args[i + 1]).sql;
        e.sql += QStringLiteral(" END");
        return e;
    }
    if (key == QLatin1String("isnull")) {
        need(1, 1);
        // IsNull gives a truth value, so in a select list it becomes -1/0 through value.
        e.sql = wrap(value(args[0]), kBit) + QStringLiteral(" IS NULL");
        e.prec = kEq;
        e.boolean = true;
        return e;
    }
    if (key == QLatin1String("nz")) {
        need(1, 2);
        QStringList v = values();
        // With one argument, Nz falls back to empty text: Nz(x) gives ifnull(x, '').
        if (v.size() == 1)
            v << QStringLiteral("''");
        e.sql = QStringLiteral("ifnull(") + v.join(QLatin1String(", ")) + QLatin1Char(')');
        e.textual = true;
        return e;
    }
    if (key == QLatin1String("cstr") || key == QLatin1String("cdbl") ||
        key == QLatin1String("csng")) {
        need(1, 1);
        e.sql = QStringLiteral("CAST(") + value(args[0]).sql +
                (key == QLatin1String("cstr") ? QStringLiteral(" AS TEXT)")
                                              : QStringLiteral(" AS REAL)"));
        // Only CStr yields text; CDbl and CSng both become a REAL cast.
        e.textual = key == QLatin1String("cstr");
        return e;
    }
    struct Mapped {
        const char* jet;
        const char* sqlite;
        int low, high;
    };
    // Each entry pairs a Jet name with the name of a function registered on the connection by
    // JetFunctions::registerOn, together with its allowed argument counts. CInt shares CLng's
    // implementation.
    static const Mapped mapped[] = {
        {"instr", "instr", 2, 4},    {"mid", "Mid", 2, 3},       {"left", "JetLeft", 2, 2},
        {"right", "JetRight", 2, 2}, {"len", "Len", 1, 1},       {"ucase", "UCase", 1, 1},
        {"lcase", "LCase", 1, 1},    {"trim", "Trim", 1, 1},     {"ltrim", "LTrim", 1, 1},
        {"rtrim", "RTrim", 1, 1},    {"isdate", "IsDate", 1, 1}, {"datevalue", "DateValue", 1, 1},
        {"now", "Now", 0, 0},        {"date", "JetDate", 0, 0},  {"year", "Year", 1, 1},
        {"month", "Month", 1, 1},    {"day", "Day", 1, 1},       {"clng", "CLng", 1, 1},
        {"cint", "CLng", 1, 1},      {"val", "Val", 1, 1},
    };
    for (const Mapped& m : mapped) {
        if (key == QLatin1String(m.jet)) {
            need(m.low, m.high);
            return call(QLatin1String(m.sqlite));
        }
    }
    // Only functions that mean here what they mean in Jet: SQLite's own of the same name
    // (Format, Hex, ...) would give another answer without a word.
    static const QStringList passed{"count", "sum", "avg", "min", "max", "abs", "round"};
    if (!passed.contains(key) && !key.startsWith(QLatin1String("pragma_")))
        fail(QStringLiteral("Undefined function '%1' in expression.").arg(nameTok.text), 3085);
    return call(name);
}

// ---------------------------------------------------------------- DDL

QString Translator::expectName(const QString& error) {
    const Token& tk = peek();
    if (tk.type != T::Name && (tk.type != T::Word || isOperatorWord(tk)))
        fail(error);
    ++pos;
    return tk.text;
}

void Translator::expectOp(const char* op, const QString& error) {
    if (!isOp(peek(), op))
        fail(error);
    ++pos;
}

void Translator::expectWord(const char* word, const QString& error) {
    if (!is(peek(), word))
        fail(error);
    ++pos;
}

void Translator::expectEnd(const QString& error) {
    if (!atEnd())
        fail(error);
}

// Reads "(a, b, ...)" and returns each name quoted. With withOrder, an ASC or DESC after a name is
// kept in capitals.
QStringList Translator::nameList(const QString& error, bool withOrder) {
    expectOp("(", error);
    QStringList names;
    while (true) {
        QString n = quoteName(expectName(error));
        if (withOrder && (is(peek(), "ASC") || is(peek(), "DESC"))) {
            n += QLatin1Char(' ') + peek().text.toUpper();
            ++pos;
        }
        names << n;
        if (isOp(peek(), ",")) {
            ++pos;
            continue;
        }
        expectOp(")", error);
        return names;
    }
}

// Every Jet key or constraint becomes a unique index named by JetSql::indexName. SQLite index
// names are shared by the whole database, so the same index name on two tables still gives two
// distinct names.
QString Translator::uniqueIndex(const QString& table, const QString& index,
                                const QStringList& cols) const {
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
        .arg(quoteName(JetSql::indexName(table, index)), quoteName(table),
             cols.join(QLatin1Char(',')));
}

// A default may only be a constant: a number, date, string, True, False, Null, or a number with a
// sign. For example -5 gives -5 and +5 gives 5. Anything else fails with error.
QString Translator::defaultLiteral(const QString& error) {
    const Token tk = peek();
    ++pos;
    switch (tk.type) {
    case T::Num:
    case T::Date:
        return tk.text;
    case T::Str:
        return quoteString(tk.text);
    case T::Word:
        if (is(tk, "TRUE") || is(tk, "FALSE"))
            return atom(tk);
        if (is(tk, "NULL"))
            return QStringLiteral("NULL");
        break;
    case T::Op:
        if ((tk.text == QLatin1String("-") || tk.text == QLatin1String("+")) &&
            peek().type == T::Num) {
            ++pos;
            return (tk.text == QLatin1String("-") ? QStringLiteral("-") : QString()) +
                   t[pos - 1].text;
        }
        break;
    default:
        break;
    }
    fail(error);
}

Column Translator::column(const QString& error) {
    const QString fieldError = QStringLiteral("Syntax error in field definition.");
    Column c;
    c.name = expectName(error);
    // The type must be a bare word that kindOf knows; otherwise the field definition fails.
    if (peek().type != T::Word)
        fail(fieldError);
    const std::optional<Kind> kind = kindOf(peek().text);
    if (!kind)
        fail(fieldError);
    c.kind = *kind;
    ++pos;
    if (isOp(peek(), "(")) {
        ++pos;
        QList<int> numbers;
        while (peek().type == T::Num) {
            numbers << peek().text.toInt();
            ++pos;
            if (!isOp(peek(), ","))
                break;
            ++pos;
        }
        expectOp(")", fieldError);
        // A size is accepted only for Text (1 to 255) and Counter. Counter's numbers are read and
        // then dropped.
        if (c.kind == Kind::Text) {
            if (numbers.size() != 1 || numbers[0] < 1 || numbers[0] > 255)
                fail(fieldError);
            c.size = numbers[0];
        } else if (c.kind != Kind::Counter) {
            fail(fieldError);
        }
    }
    // Modifiers come in any order. The first token that is none of them ends the column, and the
    // caller then expects a comma or a closing bracket.
    while (!atEnd()) {
        if (is(peek(), "NOT") && is(peek(1), "NULL")) {
            c.notNull = true;
            pos += 2;
        } else if (is(peek(), "NULL")) {
            ++pos;
        } else if (is(peek(), "DEFAULT")) {
            ++pos;
            c.defaultSql = defaultLiteral(fieldError);
        } else if (is(peek(), "WITH") && (is(peek(1), "COMPRESSION") || is(peek(1), "COMP"))) {
            pos += 2;
        } else if (is(peek(), "CONSTRAINT") || is(peek(), "PRIMARY") || is(peek(), "UNIQUE")) {
            QString name;
            if (is(peek(), "CONSTRAINT")) {
                ++pos;
                name = expectName(fieldError);
            }
            if (is(peek(), "PRIMARY") && is(peek(1), "KEY")) {
                pos += 2;
                // An unnamed inline PRIMARY KEY gets the index name PrimaryKey; an unnamed UNIQUE
                // is named after the column.
                c.indexName = name.isEmpty() ? QStringLiteral("PrimaryKey") : name;
            } else if (is(peek(), "UNIQUE")) {
                ++pos;
                c.indexName = name.isEmpty() ? c.name : name;
            } else if (is(peek(), "NOT") && is(peek(1), "NULL")) {
                c.notNull = true;
                pos += 2;
            } else {
                fail(fieldError);
            }
        } else {
            break;
        }
    }
    return c;
}

// Starts at CREATE. CREATE TABLE gives one statement for the table, then one CREATE UNIQUE INDEX
// for each key or unique constraint. A primary key is therefore a unique index, not an SQLite
// primary key.
QStringList Translator::create() {
    ++pos; // CREATE
    if (is(peek(), "TABLE")) {
        const QString error = QStringLiteral("Syntax error in CREATE TABLE statement.");
        ++pos;
        const QString table = expectName(error);
        expectOp("(", error);
        QStringList cols;
        QStringList indexes;
        while (true) {
            if (is(peek(), "CONSTRAINT") || is(peek(), "PRIMARY") || is(peek(), "UNIQUE")) {
                QString name;
                if (is(peek(), "CONSTRAINT")) {
                    ++pos;
                    name = expectName(error);
                }
                if (is(peek(), "PRIMARY")) {
                    pos += 1;
                    expectWord("KEY", error);
                    if (name.isEmpty())
                        name = QStringLiteral("PrimaryKey");
                } else if (is(peek(), "UNIQUE")) {
                    ++pos;
                } else {
                    fail(error);
                }
                const QStringList names = nameList(error, false);
                if (name.isEmpty()) {
                    QStringList bare;
                    // An unnamed table constraint is named from its columns joined by _. Each
                    // quoted name has its first and last character dropped.
                    for (const QString& n : names)
                        bare << n.mid(1, n.size() - 2);
                    name = bare.join(QLatin1Char('_'));
                }
                indexes << uniqueIndex(table, name, names);
            } else {
                const Column c = column(error);
                cols << columnSql(c, false);
                if (!c.indexName.isEmpty())
                    indexes << uniqueIndex(table, c.indexName, {quoteName(c.name)});
            }
            if (isOp(peek(), ",")) {
                ++pos;
                continue;
            }
            expectOp(")", error);
            break;
        }
        expectEnd(error);
        // A table with only constraints and no columns is refused.
        if (cols.isEmpty())
            fail(error);
        return QStringList{QStringLiteral("CREATE TABLE %1 (%2)")
                               .arg(quoteName(table), cols.join(QLatin1String(", ")))} +
               indexes;
    }
    const QString error = QStringLiteral("Syntax error in CREATE INDEX statement.");
    bool unique = false;
    if (is(peek(), "UNIQUE")) {
        unique = true;
        ++pos;
    }
    // After CREATE [UNIQUE], anything but INDEX (for example CREATE VIEW) fails with the CREATE
    // TABLE message.
    if (!is(peek(), "INDEX"))
        fail(QStringLiteral("Syntax error in CREATE TABLE statement."));
    ++pos;
    const QString index = expectName(error);
    expectWord("ON", error);
    const QString table = expectName(error);
    const QStringList cols = nameList(error, true);
    // WITH PRIMARY makes the index unique. DISALLOW NULL and IGNORE NULL are accepted and dropped.
    if (is(peek(), "WITH")) {
        ++pos;
        while (!atEnd()) {
            if (is(peek(), "PRIMARY")) {
                unique = true;
                ++pos;
            } else if ((is(peek(), "DISALLOW") || is(peek(), "IGNORE")) && is(peek(1), "NULL")) {
                pos += 2;
            } else {
                fail(error);
            }
        }
    }
    expectEnd(error);
    return {QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                     quoteName(JetSql::indexName(table, index)), quoteName(table),
                     cols.join(QLatin1Char(',')))};
}

// Starts at DROP. DROP INDEX x ON t removes the index under the same table-qualified name that
// create gave it.
QStringList Translator::drop() {
    const QString error = QStringLiteral("Syntax error in DROP TABLE or DROP INDEX.");
    ++pos; // DROP
    if (is(peek(), "TABLE")) {
        ++pos;
        const QString table = expectName(error);
        expectEnd(error);
        return {QStringLiteral("DROP TABLE ") + quoteName(table)};
    }
    expectWord("INDEX", error);
    const QString index = expectName(error);
    expectWord("ON", error);
    const QString table = expectName(error);
    expectEnd(error);
    return {QStringLiteral("DROP INDEX ") + quoteName(JetSql::indexName(table, index))};
}

// Starts at ALTER. ADD CONSTRAINT or ADD PRIMARY KEY gives a unique index. A bare PRIMARY KEY is
// named PrimaryKey. ADD [COLUMN] gives ADD COLUMN plus any inline index. DROP CONSTRAINT drops the
// index, and DROP [COLUMN] drops the column.
QStringList Translator::alter() {
    const QString error = QStringLiteral("Syntax error in ALTER TABLE statement.");
    ++pos; // ALTER
    expectWord("TABLE", error);
    const QString table = expectName(error);
    const QString prefix = QStringLiteral("ALTER TABLE ") + quoteName(table);
    if (is(peek(), "ADD")) {
        ++pos;
        if (is(peek(), "CONSTRAINT") || is(peek(), "PRIMARY")) {
            QString name = QStringLiteral("PrimaryKey");
            if (is(peek(), "CONSTRAINT")) {
                ++pos;
                name = expectName(error);
            }
            if (is(peek(), "PRIMARY")) {
                ++pos;
                expectWord("KEY", error);
            } else {
                expectWord("UNIQUE", error);
            }
            const QStringList cols = nameList(error, false);
            expectEnd(error);
            return {uniqueIndex(table, name, cols)};
        }
        if (is(peek(), "COLUMN"))
            ++pos;
        const Column c = column(error);
        expectEnd(error);
        // A Counter column is refused when added, with Jet's message.
        if (c.kind == Kind::Counter)
            fail(QStringLiteral("An AutoIncrement field cannot be added to an existing table."));
        QStringList out{prefix + QStringLiteral(" ADD COLUMN ") + columnSql(c, true)};
        if (!c.indexName.isEmpty())
            out << uniqueIndex(table, c.indexName, {quoteName(c.name)});
        return out;
    }
    if (is(peek(), "DROP")) {
        ++pos;
        if (is(peek(), "CONSTRAINT")) {
            ++pos;
            const QString name = expectName(error);
            expectEnd(error);
            return {QStringLiteral("DROP INDEX ") + quoteName(JetSql::indexName(table, name))};
        }
        if (is(peek(), "COLUMN"))
            ++pos;
        const QString col = expectName(error);
        expectEnd(error);
        return {prefix + QStringLiteral(" DROP COLUMN ") + quoteName(col)};
    }
    if (is(peek(), "ALTER"))
        fail(QStringLiteral("ALTER TABLE ... ALTER COLUMN cannot run as a statement; the table "
                            "is rebuilt through the catalog instead."));
    fail(error);
}

// ---------------------------------------------------------------- DML

QStringList Translator::update() {
    // Builds UPDATE t [AS alias] SET col = value, ... and passes the rest, such as WHERE, through
    // region as values (condition false until its WHERE). The keyword texts are reused, so the
    // case of the input is kept.
    QString out = peek().text; // UPDATE
    ++pos;
    if (peek().type != T::Name && peek().type != T::Word)
        failHere();
    out += QLatin1Char(' ') + identifier(peek());
    ++pos;
    if (is(peek(), "AS"))
        ++pos;
    if (!is(peek(), "SET")) {
        // A join or comma after the table means an update over several tables. It is refused.
        if (is(peek(), "INNER") || is(peek(), "LEFT") || is(peek(), "RIGHT") || isOp(peek(), ","))
            fail(QStringLiteral("An UPDATE over a join is not supported."));
        if (peek().type != T::Name && peek().type != T::Word)
            failHere();
        out += QStringLiteral(" AS ") + identifier(peek());
        ++pos;
    }
    if (!is(peek(), "SET"))
        failHere();
    out += QLatin1Char(' ') + peek().text;
    ++pos;
    QStringList assignments;
    while (true) {
        // SQLite takes bare column names here; Jet allows "alias.column".
        Token target = peek();
        if (target.type != T::Name && target.type != T::Word)
            failHere();
        ++pos;
        // For alias.column or t!column only the last name is kept, because SQLite's SET takes bare
        // column names.
        while ((isOp(peek(), ".") || isOp(peek(), "!")) &&
               (peek(1).type == T::Word || peek(1).type == T::Name)) {
            target = peek(1);
            pos += 2;
        }
        if (!isOp(peek(), "="))
            failHere();
        ++pos;
        const int start = pos;
        const std::optional<Expr> e = tryExpression();
        if (!e)
            fail(expressionError(textFrom(start)));
        // Assigned truth values become -1/0 through value.
        assignments << identifier(target) + QStringLiteral(" = ") + value(*e).sql;
        if (!isOp(peek(), ","))
            break;
        ++pos;
    }
    out += QLatin1Char(' ') + assignments.join(QLatin1String(", "));
    const QString rest = region(pos, end, false);
    if (!rest.isEmpty())
        out += QLatin1Char(' ') + rest;
    return {out};
}

// Starts at DELETE. Whatever names or stars stand before FROM (*, t.*, t) are checked only for
// their token kinds and dropped, since SQLite always deletes whole rows. A missing FROM fails.
QStringList Translator::remove() {
    QString out = peek().text; // DELETE
    ++pos;
    // Jet's "delete * from t" and "delete t.* from t" name what goes: always whole rows.
    while (!atEnd() && !is(peek(), "FROM")) {
        const bool star = isOp(peek(), "*") || peek().type == T::Word || peek().type == T::Name ||
                          isOp(peek(), ".");
        if (!star)
            failHere();
        ++pos;
    }
    if (atEnd())
        fail(QStringLiteral("Syntax error in DELETE statement."));
    return {out + QLatin1Char(' ') + region(pos, end, false)};
}

// Starts at INSERT. It copies INTO, the table and an optional column list, then passes the rest
// (VALUES or a select) through region. An empty rest fails.
QStringList Translator::insert() {
    const QString error = QStringLiteral("Syntax error in INSERT INTO statement.");
    QString out = peek().text; // INSERT
    ++pos;
    if (!is(peek(), "INTO"))
        fail(error);
    out += QLatin1Char(' ') + peek().text;
    ++pos;
    if (peek().type != T::Name && peek().type != T::Word)
        fail(error);
    out += QLatin1Char(' ') + identifier(peek());
    ++pos;
    if (isOp(peek(), "(")) {
        ++pos;
        QStringList cols;
        while (true) {
            if (peek().type != T::Name && peek().type != T::Word)
                fail(error);
            cols << identifier(peek());
            ++pos;
            if (isOp(peek(), ",")) {
                ++pos;
                continue;
            }
            expectOp(")", error);
            break;
        }
        out += QStringLiteral(" (") + cols.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    const QString rest = region(pos, end, false);
    if (rest.isEmpty())
        fail(error);
    return {out + QLatin1Char(' ') + rest};
}

// Entry point. One trailing semicolon is hidden by shrinking end; any other semicolon fails in
// region. An empty text fails with Jet's message, and the first token then decides the statement
// kind.
QStringList Translator::run() {
    if (!t.isEmpty() && isOp(t.last(), ";"))
        end = int(t.size()) - 1;
    if (end == 0)
        fail(QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', "
                            "'SELECT', or 'UPDATE'."));
    const Token& first = t[0];
    if (is(first, "CREATE"))
        return create();
    if (is(first, "DROP"))
        return drop();
    if (is(first, "ALTER"))
        return alter();
    if (is(first, "UPDATE"))
        return update();
    if (is(first, "DELETE"))
        return remove();
    if (is(first, "INSERT"))
        return insert();
    if (is(first, "TRANSFORM") || is(first, "PARAMETERS") || is(first, "PROCEDURE") ||
        is(first, "EXECUTE") || is(first, "EXEC"))
        fail(QStringLiteral("The %1 statement is not supported.").arg(first.text.toUpper()));
    // A select, or a bare criteria expression as FindFirst takes it.
    const bool statement = is(first, "SELECT") || (isOp(first, "(") && is(peek(1), "SELECT"));
    // A criteria text such as a = 1 is read as a condition, so its truth tests stay 1/0. A text
    // starting with SELECT or "(SELECT" is read as a statement.
    return {region(0, end, !statement)};
}

// Outside literals and quoted names the output must never hold "--" or "/*", which SQLite
// would read as the start of a comment.
QString breakCommentMarks(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 4);
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (i + 1 < sql.size() &&
                   ((c == QLatin1Char('-') && sql[i + 1] == QLatin1Char('-')) ||
                    (c == QLatin1Char('/') && sql[i + 1] == QLatin1Char('*')))) {
            out += c;
            out += QLatin1Char(' ');
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

namespace JetSql {

// Returns the translated statements, or an empty list with the Jet message and number when any
// step fails. Each statement passes through breakCommentMarks.
Translation translate(const QString& jetText) {
    Translation result;
    try {
        Translator translator(tokenize(jetText));
        for (const QString& s : translator.run())
            result.statements << breakCommentMarks(s);
    } catch (const SyntaxError& e) {
        result.statements.clear();
        result.error = e.message;
        result.errorNumber = e.number;
    }
    return result;
}

// Qualifies a Jet index name with its table: ("Orders", "PrimaryKey") gives Orders.PrimaryKey.
// Create, alter and drop all use it, so their names agree.
QString indexName(const QString& table, const QString& index) {
    return table + QLatin1Char('.') + index;
}

} // namespace JetSql
} // namespace db
