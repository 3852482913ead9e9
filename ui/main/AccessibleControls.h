#pragma once

// How the window's drawn controls present themselves to screen readers: the round buttons give
// their title (or their progress, "60 %") as value, and the wrapping status text gives its text
// beside its name, and a menu without a title takes the name of the control it belongs to.
// Installed once for the whole program; later calls do nothing.
namespace AccessibleControls {
void install();
}
