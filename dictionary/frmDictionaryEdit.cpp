/*
 * Provides the modal dialog that adds or edits a single dictionary phrase. frmDictionary sets it
 * up through the setters and then calls exec. Save emits SavePhrase with the keywords and the
 * text; without separate keywords, the text is used as the keywords too. Delete asks for
 * confirmation and then emits DeletePhrase, and both buttons accept the dialog. Each text change
 * re-checks the Save button and disables Delete, so AllowDelete works only when called after the
 * texts are set.
 */
#include "frmDictionaryEdit.h"

#include "Words.h"
#include "ui/BoldLabel.h"
#include "ui/MsgBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

frmDictionaryEdit::frmDictionaryEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDictionaryEdit"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Edit Dictionary"));
    QFont small = font();
    small.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed"),
                       QStringLiteral("DejaVu Sans")});
    small.setPointSizeF(8.25);
    setFont(small);
    // A fixed size; setSeparateKeywords only changes how the space inside is shared.
    setFixedSize(ui::Twips::toPixels(QSize(7245, 2700)));
    setModal(true);

    ui::Twips::place(ui::BoldLabel(this, "lblPhraseText", QStringLiteral("Edit Entry:")), 60, 60,
                     3000, 255);
    m_txtPhraseText = new QPlainTextEdit(this);
    m_txtPhraseText->setObjectName(QStringLiteral("txtPhraseText"));
    m_txtPhraseText->setTabChangesFocus(true);
    ui::Twips::place(m_txtPhraseText, 60, 300, 7155, 1035);
    m_lblKeywords = ui::BoldLabel(this, "lblKeywords", QStringLiteral("Keywords:"));
    ui::Twips::place(m_lblKeywords, 60, 1380, 3000, 255);
    m_txtKeywords = new QPlainTextEdit(this);
    m_txtKeywords->setObjectName(QStringLiteral("txtKeywords"));
    m_txtKeywords->setTabChangesFocus(true);
    ui::Twips::place(m_txtKeywords, 60, 1620, 7155, 555);
    m_cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    m_cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    ui::Twips::place(m_cmdDelete, 960, 2280, 1335, 375);
    m_cmdDelete->hide();
    // Stays hidden and disabled until AllowDelete, which openEdit calls only for an existing
    // phrase.
    m_cmdDelete->setEnabled(false);
    m_cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    m_cmdSave->setObjectName(QStringLiteral("cmdSave"));
    ui::Twips::place(m_cmdSave, 2400, 2280, 1335, 375);
    m_cmdSave->setEnabled(false);
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    ui::Twips::place(m_cmdCancel, 3840, 2280, 1335, 375);
    // With auto-default off, no button becomes the default, so Return never presses Save or
    // Delete.
    for (QPushButton* b : {m_cmdDelete, m_cmdSave, m_cmdCancel})
        b->setAutoDefault(false);

    connect(m_txtPhraseText, &QPlainTextEdit::textChanged, this, &frmDictionaryEdit::changed);
    connect(m_txtKeywords, &QPlainTextEdit::textChanged, this, &frmDictionaryEdit::keywordsChanged);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmDictionaryEdit::save);
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmDictionaryEdit::remove);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    setSeparateKeywords(false);
}

void frmDictionaryEdit::AllowDelete() {
    m_cmdDelete->show();
    m_cmdDelete->setEnabled(true);
}

void frmDictionaryEdit::setSingleKeyword(bool single) {
    m_single = single;
}

void frmDictionaryEdit::setSeparateKeywords(bool separate) {
    m_separate = separate;
    const int textTop = m_txtPhraseText->y();
    // With separate keywords, the text box ends where the keywords label begins. Otherwise it
    // stretches down to the bottom of the hidden keywords box.
    const int height = separate ? m_lblKeywords->y() - textTop
                                : m_txtKeywords->y() + m_txtKeywords->height() - textTop;
    m_txtPhraseText->resize(m_txtPhraseText->width(), height);
    m_lblKeywords->setVisible(separate);
    m_txtKeywords->setVisible(separate);
}

void frmDictionaryEdit::setPhraseID(qint32 id) {
    m_phraseId = id;
    // From here on AddNew reports false, so a save is handled as an edit of this ID.
    m_addNew = false;
}

void frmDictionaryEdit::setPhraseText(const QString& text) {
    m_txtPhraseText->setPlainText(text);
}

void frmDictionaryEdit::setKeywords(const QString& text) {
    m_txtKeywords->setPlainText(text);
}

// Raised and activated each time it is shown, so the dialog comes in front of the lookup window.
void frmDictionaryEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

void frmDictionaryEdit::changed() {
    // Whitespace alone does not count as text. Keywords are checked only when they are shown.
    const bool textOk = !m_txtPhraseText->toPlainText().trimmed().isEmpty();
    const bool keywordsOk = !m_separate || !m_txtKeywords->toPlainText().trimmed().isEmpty();
    m_cmdSave->setEnabled(textOk && keywordsOk);
    // A phrase can be deleted only before anything in it is changed.
    m_cmdDelete->setEnabled(false);
}

// Guarded like the lookup window's keywordsChanged, because setPlainText emits textChanged again.
// changed runs on every outer change, so the Save state follows the keywords as well.
void frmDictionaryEdit::keywordsChanged() {
    if (m_inChange)
        return;
    m_inChange = true;
    if (m_single) {
        QString text = m_txtKeywords->toPlainText();
        QTextCursor cursor = m_txtKeywords->textCursor();
        int caret = cursor.position();
        if (dict::StripNonWordChars(text, caret)) {
            m_txtKeywords->setPlainText(text);
            cursor = m_txtKeywords->textCursor();
            cursor.setPosition(caret);
            m_txtKeywords->setTextCursor(cursor);
            QApplication::beep();
        }
    }
    changed();
    m_inChange = false;
}

void frmDictionaryEdit::save() {
    const QString text = m_txtPhraseText->toPlainText();
    const QString keywords = m_separate ? m_txtKeywords->toPlainText() : text;
    // Emitted before accept, so the owner's handler runs while exec is still active and the dialog
    // still holds its ID.
    emit SavePhrase(keywords, text);
    accept();
}

void frmDictionaryEdit::remove() {
    // Nothing happens unless the user confirms with Ok.
    if (ui::MsgBox(QStringLiteral("Are you SURE you want to permanently delete this phrase?"),
                   ui::Icon::Warning, ui::Buttons::OkCancel, QStringLiteral("Delete"),
                   this) != ui::Answer::Ok)
        return;
    emit DeletePhrase();
    accept();
}
