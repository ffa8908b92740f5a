#pragma once

#include <QAbstractListModel>
#include <QSize>
#include <functional>

// The word list's rows: a count and a way to read the text of a row, so that a keyword with
// thousands of words shows at once without a copy of them; a row's text is made when drawn.
class WordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using TextAt = std::function<QString(int row)>;

    explicit WordListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setWords(int count, TextAt textAt);
    void clear();
    // Every row is this high (the list shows one row per F key).
    void setRowHeight(int height) { m_rowHeight = height; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int m_count = 0;
    TextAt m_textAt;
    int m_rowHeight = 0;
};
