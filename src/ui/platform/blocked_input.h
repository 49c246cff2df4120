#pragma once
// Input to a window that a modal window blocks, which Qt drops.
#include <QKeyCombination>
#include <functional>

class QWidget;

namespace kivak::ui {

// Qt drops the input of a window that a modal window blocks, so a modal window that was minimised would leave
// that window dead. `blocked` runs when the user clicks `window` with any button, or presses `shortcut` in
// it, while a modal window blocks it. X11 only; elsewhere it does nothing.
void onInputWhileBlocked(QWidget* window, QKeyCombination shortcut, std::function<void()> blocked);

} // namespace kivak::ui
