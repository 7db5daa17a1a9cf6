/*
 * Holds the two process-wide settings of grid themes, the folder text behind a mutex and the flag
 * as an atomic.
 */
#include "Quenlor6/themes/ThemeSettings.h"

#include "platform/core/Paths.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex settingsMutex;
std::string tempFolder;
std::atomic<bool> keepInMemory{true};
} // namespace

void SetThemeTempFolder(const std::string& folder) {
    std::lock_guard lock(settingsMutex);
    tempFolder = folder;
}

std::string GetThemeTempFolder() {
    {
        std::lock_guard lock(settingsMutex);
        // The copy is made under the lock, which is released before the platform is asked for its
        // folder.
        if (!tempFolder.empty())
            return tempFolder;
    }
    return platform::TemporaryFolder();
}

void SetKeepLandscapeInMemory(bool keep) {
    keepInMemory.store(keep);
}

bool GetKeepLandscapeInMemory() {
    return keepInMemory.load();
}
