#pragma once
// The pages of the "Preferences" sheet, in order: the application page, "Generic Grid", the
// vector themes, the three wind-vector kinds and one page per grid layer type (0 to 50 but 10,
// 29 and 30). 54 pages.

#include <string>
#include <vector>

enum class PreferencesPageKind { Application, Theme, Vector, WindVector };

struct PreferencesPageInfo {
    PreferencesPageKind Kind;
    int Record; // layer type of a theme page, vector kind of a wind-vector page, else 0
    std::string Title;
};

const std::vector<PreferencesPageInfo>& PreferencesSheetPages();
