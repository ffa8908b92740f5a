#pragma once

#include <Qt>

namespace lumira {

// Whether a key in the doctor field opens the doctors list: Enter pressed, or any other key
// released but the ones that move on or only modify (Tab, Enter, Shift, Ctrl, Alt, Esc); never
// with Alt held.
bool DoctorKeyOpensList(int key, Qt::KeyboardModifiers modifiers, bool released);

} // namespace lumira
