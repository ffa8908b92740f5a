#pragma once

class QProgressBar;

namespace lumira {

// The loading window's bar. Each advance n moves it to minimum + span * (1 - 15 / (n + 15)),
// rounded down, so it slows down as it nears the end without reaching it; CompleteLoadProgress
// fills it and later advances leave it full.
//
// The loading window registers its bar; registering (also nullptr) restarts the count.
void setLoadProgressBar(QProgressBar* bar);
void AdvanceLoadProgress();
void CompleteLoadProgress();

} // namespace lumira
