#pragma once

#include "dictclient/ITextSource.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace lumira {

// The editor's text sources for quick insert, each offered in the Quick Insert menu and, when it
// has one, on an Alt key. A source is made afresh for each insertion.
class QuickInsertSources {
public:
    using Factory = std::function<std::unique_ptr<ITextSource>()>;
    struct Source {
        QString name;    // object name of its menu entry: "mnuQuickInsert" + name
        QString caption; // menu caption, with its access key
        int order = 0;   // position in the menu, smallest first
        int altKey = 0;  // Qt::Key_... pressed with Alt, 0 for none
        Factory make;
    };
    using Runner = std::function<void(ITextSource&)>;

    // Sources with the same name replace each other.
    void add(Source source);
    // The menu lists the sources in order; choosing one runs it through runner. Sources added
    // later appear in the menu too.
    void attachMenu(QMenu* menu, Runner runner);
    // Runs the source on altKey; false when no source uses that key.
    bool runAltKey(int altKey) const;
    bool run(const QString& name) const;
    const std::vector<Source>& sources() const { return m_sources; }

private:
    void fillMenu() const;
    bool runSource(const Source& s) const;

    std::vector<Source> m_sources;
    QMenu* m_menu = nullptr;
    Runner m_runner;
};

// The abbreviation (Alt+A) and notes (Alt+N) sources on the program's dictionaries.
void AddDictionarySources(QuickInsertSources& sources);

} // namespace lumira
