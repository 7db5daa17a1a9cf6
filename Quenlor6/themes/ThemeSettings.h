#pragma once
// What grid themes need of the application: the folder of their temporary grid files and whether
// landscape bands attached to a landscape file keep their cells in memory. The application sets
// both at start-up and when the preferences change; reads and writes are thread-safe.

#include <string>

// Folder for the numbered ".qnb" grid files; until set, the platform's temporary folder.
void SetThemeTempFolder(const std::string& folder);
std::string GetThemeTempFolder();

// On from the start; off only in tests of the in-place landscape store.
void SetKeepLandscapeInMemory(bool keep);
bool GetKeepLandscapeInMemory();
