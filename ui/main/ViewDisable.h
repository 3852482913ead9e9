#pragma once

class QWidget;

// Disables (or enables again) every control inside the view, at any depth, while the view itself
// stays as it is: a window waiting for the server keeps its frame but takes no input.
void disableControls(QWidget& view, bool disable);
