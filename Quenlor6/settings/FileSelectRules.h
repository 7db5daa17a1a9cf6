#pragma once
// The grid-file picker's list: the ASCII grids and GeoTIFFs of one folder, sorted as the list
// box sorts, and the entry a given name selects.

#include <string>
#include <vector>

inline constexpr const char* FileSelectDefaultTitle = "Select a File";

// File names (no folders) ending in ".asc" or ".tif", any case, sorted without regard to case.
// An empty or unreadable folder lists nothing. The process's current folder is never changed.
std::vector<std::string> ListGridFiles(const std::string& folder);

// The first entry that begins with the name, without regard to case; -1 for none or an empty name.
int FindEntryByPrefix(const std::vector<std::string>& entries, const std::string& name);
