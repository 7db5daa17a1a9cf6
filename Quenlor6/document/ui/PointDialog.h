#pragma once
// "Point Attributes" (dialog 146): the value of every grid theme at one map point, a tab for the
// landscape and one per run of the analysis area, each a table "Theme | Value | Units". The rows
// come from PointAttributeRows; the document owns the window and rebuilds it when themes or runs
// change.

#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/PointAttributeRows.h"

#include <vector>

#include <wx/dialog.h>
#include <wx/weakref.h>

class CQNL4Doc;
class CQuenlor2WorkArea;
class wxGrid;
class wxNotebook;
class wxStaticText;

class CPointDialog : public wxDialog {
public:
    explicit CPointDialog(wxWindow* parent);

    CQNL4Doc* Document = nullptr;
    CQuenlor2WorkArea* Area = nullptr;
    double X = 0;
    double Y = 0;

    // Makes the window (after the members are set) and builds its tabs.
    bool CreateModeless(wxWindow* parent);
    // New tabs and tables from the area; the current tab stays when it still exists.
    void Rebuild();
    // The values at the current point into the existing tables.
    void FillValues();
    // The X and Y labels and a redraw of the current table.
    void UpdateLocation();

    int GetCurrentTab() const { return currentTab; }
    void SelectTab(int tab);
    wxNotebook* Tabs() const { return tabs; }
    wxGrid* Table(int tab) const;

private:
    void FillTable(wxGrid* table, const std::vector<PointAttributeRow>& rows, bool landscape);

    wxNotebook* tabs = nullptr; // 1077
    std::vector<wxGrid*> tables;
    int currentTab = 0;
    wxStaticText* xLabel = nullptr; // 1079
    wxStaticText* yLabel = nullptr; // 1080
};

// What the document keeps: the window lives as long as the document or the main window.
class PointWindow : public ModelessWindow {
public:
    explicit PointWindow(CPointDialog* dialog) : window(dialog) {}
    ~PointWindow() override;
    void Rebuild() override;
    void DestroyWindow() override;
    CPointDialog* Dialog() const { return window.get(); }

private:
    wxWeakRef<CPointDialog> window;
};

// The document's point command: shows the window for a point of the active area, made on first use.
void ShowPointWindow(CQNL4Doc& document, double x, double y);
// Installs ShowPointWindow as the document's point-attributes opener.
void InstallPointWindow();
