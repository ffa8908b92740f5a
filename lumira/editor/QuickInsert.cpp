/*
 * Keeps a list of quick-insert text sources sorted by their order value and mirrors it into a
 * menu. add replaces any entry with the same name and refills the menu. Running a source, by menu
 * action, name or Alt key, builds a fresh ITextSource from its factory and hands it to the runner
 * given in attachMenu. AddDictionarySources registers the abbreviation and notes sources.
 */
#include "QuickInsert.h"

#include "dictclient/TextSources.h"
#include "startup/Servers.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace lumira {

void QuickInsertSources::add(Source source) {
    // The entry with the same name is removed first, so adding again replaces it instead of
    // duplicating it.
    auto same = std::find_if(m_sources.begin(), m_sources.end(),
                             [&](const Source& s) { return s.name == source.name; });
    if (same != m_sources.end())
        m_sources.erase(same);
    // upper_bound puts the source after any with an equal order, so ties stay in the order they
    // were added.
    auto at = std::upper_bound(m_sources.begin(), m_sources.end(), source.order,
                               [](int order, const Source& s) { return order < s.order; });
    m_sources.insert(at, std::move(source));
    fillMenu();
}

void QuickInsertSources::attachMenu(QMenu* menu, Runner runner) {
    m_menu = menu;
    m_runner = std::move(runner);
    fillMenu();
}

void QuickInsertSources::fillMenu() const {
    if (!m_menu)
        return;
    // The menu is rebuilt from scratch, so its actions follow the current list order.
    m_menu->clear();
    for (const Source& s : m_sources) {
        QAction* a = m_menu->addAction(s.caption);
        a->setObjectName(QStringLiteral("mnuQuickInsert") + s.name);
        // The action captures the name, not a pointer into m_sources, which later inserts can
        // move; the source is looked up again when the action fires.
        const QString name = s.name;
        QObject::connect(a, &QAction::triggered, m_menu, [this, name] { run(name); });
    }
}

bool QuickInsertSources::runSource(const Source& s) const {
    // There is no runner until attachMenu is called, and false is returned then, or when a source
    // has no factory.
    if (!m_runner || !s.make)
        return false;
    std::unique_ptr<ITextSource> source = s.make();
    if (source)
        m_runner(*source);
    // True is returned even when the factory gave no source and the runner was not called.
    return true;
}

bool QuickInsertSources::runAltKey(int altKey) const {
    for (const Source& s : m_sources)
        if (altKey && s.altKey == altKey)
            return runSource(s);
    return false;
}

bool QuickInsertSources::run(const QString& name) const {
    for (const Source& s : m_sources)
        if (s.name == name)
            return runSource(s);
    return false;
}

void AddDictionarySources(QuickInsertSources& sources) {
    sources.add({QStringLiteral("Abbrev"), QStringLiteral("&Abbreviation"), 0, Qt::Key_A,
                 [] { return std::make_unique<clsTextSourceAbbrev>(AbbreviationsDictionary()); }});
    sources.add({QStringLiteral("Notes"), QStringLiteral("&Notes / Clinical Statements"), 20,
                 Qt::Key_N,
                 [] { return std::make_unique<clsTextSourceNotes>(NotesDictionary()); }});
}

} // namespace lumira
