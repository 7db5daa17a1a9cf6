#pragma once
// Binds the theme, run, area and landscape commands of the program's other parts to the
// document's command map. Called once at start-up; the toolkit side adds the map view's.

void RegisterStandardDocCommands();
