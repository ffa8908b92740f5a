/*
 * Decides from a key event in the doctor field whether to open the doctors list.
 */
#include "DoctorChoice.h"

namespace lumira {

bool DoctorKeyOpensList(int key, Qt::KeyboardModifiers modifiers, bool released) {
    if (modifiers & Qt::AltModifier)
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // On a press, only Enter counts. On a release, any key counts except those listed below and a
    // zero key code.
    if (!released)
        return enter;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Escape:
        return false;
    default:
        return key != 0;
    }
}

} // namespace lumira
