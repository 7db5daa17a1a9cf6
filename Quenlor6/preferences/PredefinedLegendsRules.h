#pragma once
// The rules of "Predefined Legends" (dialog 190) apart from its controls: the theme types offered,
// the legends listed for a type, and Add New, Edit and Delete over the application's two lists.
// Every change goes into the lists at once, so Cancel keeps it. The editors and the name prompt
// are passed in (the windows on the wx side, scripts in tests).

#include "Quenlor6/document/LegendCreatorRules.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CTheme;
class CThemeLegendData;
class CWindVectorTheme;
class CWVLegendData;
struct DocumentSettings;

inline constexpr const char* SelectThemeTypeError = "Select a theme type.";
inline constexpr const char* SelectLegendError = "Select a legend.";

struct PredefinedLegendItem {
    int Kind = 0; // 0 grid legend, 1 wind-vector legend
    CPredefinedThemeLegend* Grid = nullptr;
    CPredefinedWVThemeLegend* Wind = nullptr;
    std::string Name;
};

class PredefinedLegendsRules {
public:
    // The editors answer true on OK; the prompt gives the name, nothing on Cancel.
    struct Editors {
        std::function<bool(CTheme& theme, CThemeLegendData& legend)> EditGrid;
        std::function<bool(CWindVectorTheme& theme, CWVLegendData& legend)> EditWind;
        std::function<std::optional<std::string>()> AskName;
    };

    explicit PredefinedLegendsRules(DocumentSettings& settings);

    // List 1125: text and type, sorted by text; 29 and 30 left out, 51 to 53 the vector kinds.
    static std::vector<std::pair<std::string, int>> ThemeTypes();

    int Type = -1; // selected theme type
    std::vector<PredefinedLegendItem> Items;
    int Selection = -1;

    void SelectType(int type);
    bool AddNewEnabled() const { return Type >= 0; }
    bool EditEnabled() const {
        return Type >= 0 && Selection >= 0 && Selection < static_cast<int>(Items.size());
    }

    bool AddNew(const Editors& editors);
    bool Edit(const Editors& editors);
    // Asks first; true when the legend went.
    bool Delete();

private:
    DocumentSettings& settings;
};
