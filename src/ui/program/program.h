#pragma once
// The whole program: the application object, the document, the fridge window and the food list window, the
// event loop and the orderly end.

namespace kivak::ui {

// Runs the program and returns its exit status.
int runApplication(int argc, char** argv);

} // namespace kivak::ui
