#pragma once

class QWidget;

namespace lumira {

// The main window and the review editor share one placement (window state, top and left in
// whole twips, in state().Placement), so that switching between them keeps the window where the
// user put it. Both windows register themselves when created; an unregistered window can still
// save and apply, it just has no partner.
enum class PlacementWindow { Main, ReviewEditor };
void RegisterPlacementWindow(PlacementWindow role, QWidget* window); // nullptr unregisters

// On deactivation: unless minimised, remembers the window's placement and applies it at once to
// the other registered window, if that one still exists.
void SaveFormPlacement(QWidget* window);

// On activation: nothing when no placement is remembered or the window is minimised; otherwise
// sets the window state where it differs and, for a normal window, top and left where they
// differ.
void ApplyFormPlacement(QWidget* window);

} // namespace lumira
