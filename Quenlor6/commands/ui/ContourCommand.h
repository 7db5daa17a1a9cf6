#pragma once
// The wx side of contouring the visible theme: the "Contouring" dialog, and the main window kept
// disabled while the command runs.

// Installs the dialog opener and binds commands 32816, 32830 and 32850.
void InstallContourCommands();
