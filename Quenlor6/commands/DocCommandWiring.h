#pragma once
// Binds the theme, run, area and landscape commands of the program's other parts to the
// document's command map. Called once at start-up; the toolkit side adds the map view's.

void RegisterStandardDocCommands();

// Whether the window, dialog or program behind a command is there: its opener is installed (and,
// for the new-run commands, a sheet for the run's kind), the download tool's program exists, the
// desktop can open a document. A command that is not available is greyed.
bool IsDocCommandAvailable(int id);
