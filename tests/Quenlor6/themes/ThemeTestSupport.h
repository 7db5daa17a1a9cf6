/*
 * Gives a test its own theme folder and ready-made grid themes. While a ScopedThemeFolder lives,
 * the global theme temp folder setting points at a fresh directory; its destructor puts the
 * earlier setting back and deletes the directory with the files in it.
 */
#pragma once
// A private temporary folder for the grid files of one test, and small grid builders.

#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class ScopedThemeFolder {
public:
    ScopedThemeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qthemes-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so pattern then holds the real path; on
        // failure it returns null and the folder stays empty.
        folder = mkdtemp(pattern.data()) ? pattern : std::string();
        previous = GetThemeTempFolder();
        SetThemeTempFolder(folder);
    }
    ~ScopedThemeFolder() {
        // The setting goes back before its directory disappears, and the error_code overload keeps
        // a failed removal from throwing out of the destructor.
        SetThemeTempFolder(previous);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    ScopedThemeFolder(const ScopedThemeFolder&) = delete;
    ScopedThemeFolder& operator=(const ScopedThemeFolder&) = delete;

    const std::string& Path() const { return folder; }
    std::string File(const std::string& name) const { return folder + "/" + name; }

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream out(File(name), std::ios::binary);
        out << text;
    }

private:
    std::string folder;
    std::string previous;
};

// A theme over rows x columns cells of the given size, south-west corner (west, south).
inline std::unique_ptr<CTheme> MakeGrid(int rows, int columns, const std::vector<float>& values,
                                        float noData = -9999.0f, int layerType = 10, double cell = 10.0,
                                        double west = 1000.0, double south = 2000.0, int16_t units = 0) {
    // Only the address of values is passed on, so it must hold rows x columns floats.
    auto theme = std::make_unique<CTheme>();
    theme->CreateFromFloatGrid("grid", south, west, cell, cell, rows, columns, noData, values.data(), units,
                               layerType);
    return theme;
}
