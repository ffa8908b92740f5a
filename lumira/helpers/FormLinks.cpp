/*
 * Keeps the registered main window and review editor links as unowned pointers and returns them as
 * set. A getter gives nullptr until a window registers or after it clears its link.
 */
#include "FormLinks.h"

namespace lumira {

namespace {
MainWindowLink* g_main = nullptr;
ReviewEditorLink* g_editor = nullptr;
} // namespace

void SetMainWindowLink(MainWindowLink* link) {
    g_main = link;
}

MainWindowLink* MainWindow() {
    return g_main;
}

void SetReviewEditorLink(ReviewEditorLink* link) {
    g_editor = link;
}

ReviewEditorLink* ReviewEditor() {
    return g_editor;
}

} // namespace lumira
