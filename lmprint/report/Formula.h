#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace report {

// The values of one record, by lower-case "table.field".
using RecordValues = QHash<QString, QVariant>;

// A record selection formula, parsed once and evaluated on each record in memory: it never
// becomes SQL text. The syntax: {table.field} references, 'text' or "text", numbers, True,
// False, Date(y,m,d), DateTime(y,m,d,h,n,s); = <> < > <= >=, in [a, b, ...]; not, and, or;
// parentheses. Texts compare without regard to case, as the database does.
class Formula {
public:
    Formula();
    ~Formula();
    Formula(Formula&&) noexcept;
    Formula& operator=(Formula&&) noexcept;

    // Parses text; an empty or blank text selects every record. False with error() on a
    // syntax error (the formula then selects nothing).
    bool parse(const QString& text);
    QString text() const { return m_text; }
    QString error() const { return m_error; }
    bool isEmpty() const { return !m_root; }
    bool isValid() const { return m_error.isEmpty(); }

    // Every {table.field} the formula reads, lower case, in order of first use.
    QStringList fields() const;

    // True when the record is selected. A Null anywhere a value is needed does not select.
    bool matches(const RecordValues& record) const;

    // Conditions that must hold for a record to be selected (top-level "and" terms) of the
    // form {table.field} = literal or {table.field} in [literals] on one table: the reader
    // uses them to narrow its query with bound parameters. The formula is still evaluated.
    struct Narrowing {
        QString field; // lower case, without table
        QVariantList values;
    };
    QList<Narrowing> narrowings(const QString& table) const;

    struct Node;

private:
    QString m_text;
    QString m_error;
    std::unique_ptr<Node> m_root;
};

} // namespace report
