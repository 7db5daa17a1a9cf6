/*
 * Collects a folder's grid file names in a stable order, then finds the first one matching a typed
 * beginning, so the order decides which entry wins.
 */
#include "Quenlor6/settings/FileSelectRules.h"

#include "platform/core/Paths.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

std::vector<std::string> ListGridFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (folder.empty())
        return names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    // An error while stepping ends the loop, and the names gathered so far are still sorted and
    // returned.
    for (; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        const std::string name = it->path().filename().string();
        if (platform::HasExtension(name, "asc") || platform::HasExtension(name, "tif"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = strcasecmp(a.c_str(), b.c_str());
        // Names differing only in case, such as "A.asc" and "a.asc", fall back to byte order,
        // which puts "A.asc" first.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

int FindEntryByPrefix(const std::vector<std::string>& entries, const std::string& name) {
    if (name.empty())
        return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size() >= name.size() &&
            strncasecmp(entries[i].c_str(), name.c_str(), name.size()) == 0)
            return static_cast<int>(i);
    return -1;
}
