#pragma once
// The statistics sheet of a grid theme: "General Statistics" (the report, read-only, monospace)
// and "Classes" (cells and area per legend class), with "Save As..." for the page in front.
// The texts come from ThemeStatsReport.

#include "Quenlor6/themes/CellRect.h"
#include "Quenlor6/themes/ThemeStats.h"
#include "Quenlor6/themes/ThemeStatsReport.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/propdlg.h>

class CTheme;
class CThemeLegendData;
class wxChoice;
class wxGrid;
class wxTextCtrl;

class CPropPageThemeGeneral : public wxPanel {
public:
    CPropPageThemeGeneral(wxWindow* parent, const std::string& report);
    wxTextCtrl* Text() const { return text; }

private:
    wxTextCtrl* text = nullptr; // 1328
};

class CPropPageThemeClasses : public wxPanel {
public:
    CPropPageThemeClasses(wxWindow* parent, const CTheme& theme, const CThemeLegendData& legend,
                          const CellRect& rect, int linearUnit);

    // The area column in hectares (0) or acres (1).
    void SetAreaUnits(int areaUnits);
    std::string CsvText() const;
    wxGrid* Grid() const { return grid; }
    wxChoice* AreaUnits() const { return areaUnits; }

private:
    const CTheme& theme;
    const CThemeLegendData& legend;
    int linearUnit;
    std::vector<ThemeClassRow> rows;
    wxGrid* grid = nullptr;        // ThemeClassesCUG
    wxChoice* areaUnits = nullptr; // 1329
};

class CpropSheetThemeStats : public wxPropertySheetDialog {
public:
    CpropSheetThemeStats(const CTheme& theme, const CThemeLegendData& legend, const CellRect& rect,
                         int linearUnit, const std::string& caption, wxWindow* parent, int firstPage = 0);

    std::function<void(int topic)> ShowHelp;

    // "Save As..." (command 1066) for the page in front: asks for a path, then WriteTo.
    void OnSaveAs();
    // The report (.txt) or the classes (.csv) by the page in front; reports a file that cannot
    // be created with "Error opening %s as output".
    bool WriteTo(const std::string& path) const;

    const std::string& Report() const { return report; }
    const CThemeStats& Stats() const { return stats; }
    CPropPageThemeGeneral* GeneralPage() const { return generalPage; }
    CPropPageThemeClasses* ClassesPage() const { return classesPage; }
    bool ClassesInFront() const;

private:
    const CTheme& theme;
    CThemeStats stats;
    std::string report;
    CPropPageThemeGeneral* generalPage = nullptr;
    CPropPageThemeClasses* classesPage = nullptr;
};
