#include "PrintSelection.h"

#include <QRegularExpression>

namespace lmprint {

namespace {

void add(QString& text, const QString& condition) {
    if (!text.isEmpty())
        text += QStringLiteral(" and ");
    text += condition;
}

QString quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

bool IsIdentifierText(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9{}-]{1,64}$"));
    return shape.match(text).hasMatch();
}

Condition FilterCondition(const Filter& filter) {
    Condition c;
    QString where;
    if (!filter.nhid.isEmpty() && IsIdentifierText(filter.nhid)) {
        add(where, QStringLiteral("pd.NHID = ?"));
        c.params << filter.nhid;
        add(c.formula, QStringLiteral("{patient_details.NHID} = ") + quoted(filter.nhid));
    }
    const QString nots = filter.showDeceased ? QString() : QStringLiteral("NOT ");
    add(where, nots + QStringLiteral("Deceased"));
    add(c.formula, nots + QStringLiteral("{patient_details.Deceased}"));
    if (filter.latestOnly) {
        add(where, QStringLiteral("Not Exists (select * from Patient_Details where Surname = "
                                  "pd.Surname and Name = pd.Name and NHID = pd.NHID and IVRDate > "
                                  "pd.IVRDate)"));
        add(c.formula, QStringLiteral("{patient_details.Selected}"));
    }
    c.sql = QStringLiteral(" where ") + where;
    return c;
}

QString ListQuery(const Condition& condition) {
    return QStringLiteral("select pd.surname, pd.name, pd.ivrdate, pd.reviewid from "
                          "Patient_Details pd") +
           condition.sql + QStringLiteral(" order by pd.surname, pd.name, pd.ivrdate");
}

Condition ReviewsCondition(const QStringList& reviewIds) {
    Condition c;
    QStringList marks, ids;
    for (const QString& id : reviewIds) {
        if (!IsIdentifierText(id))
            continue;
        marks << QStringLiteral("?");
        c.params << id;
        ids << quoted(id);
    }
    c.sql = QStringLiteral(" where ReviewID in (") + marks.join(QStringLiteral(", ")) +
            QLatin1Char(')');
    c.formula = QStringLiteral("{patient_details.ReviewID} in [") + ids.join(QStringLiteral(", ")) +
                QLatin1Char(']');
    return c;
}

bool NeedsSelectedColumn(const QString& formula) {
    return formula.contains(QLatin1String("{patient_details.selected}"), Qt::CaseInsensitive);
}

} // namespace lmprint
