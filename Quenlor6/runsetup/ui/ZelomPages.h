#pragma once
// The four pages of the fire-effects sheet and its three output grids; each binds its controls to
// the page's rules in ZelomSheetRules.

#include "Quenlor6/runsetup/ZelomSheetRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <memory>

#include <wx/grid.h>

class MenuButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// A wxGrid over the ticks of one output grid: row titles in column 0, check boxes in the others,
// "^" as every row's side heading. A click on a check box toggles it.
class ZelomOutputGridCtrl : public wxGrid {
public:
    ZelomOutputGridCtrl(wxWindow* parent, int id, ZelomOutputGrid& grid, std::function<void()> onTick);

    ZelomOutputGrid& model;
    // Widths and font height from the remembered layout, when one was saved.
    void RestoreLayout();
    void SaveLayout();
    // Redraws after the model changed.
    void RefreshTicks();
    // As a click on the cell would.
    void ToggleCell(int row, int column);

private:
    void SetGridFont(int height);
    std::function<void()> onTick;
};

class CZELOMInputsPage : public RulesPage<ZelomInputsPageRules> {
public:
    using RulesPage::RulesPage;
    ~CZELOMInputsPage() override;
    bool ExchangeIn() override;
    void ExchangeOut() override;
    // The foliage percent typed, or the one kept while the text is no whole number from 0 to 100.
    int FoliageTyped() const;

    wxTextCtrl* nameEdit = nullptr;                 // 1055
    MenuButton* fuelbedButton = nullptr;            // 1508
    wxTextCtrl* fuelbedPath = nullptr;              // 1509
    wxChoice* bandList = nullptr;                   // 1510
    wxChoice* regionList = nullptr;                 // 1511
    wxChoice* seasonList = nullptr;                 // 1512
    std::unique_ptr<SpinEdit> foliageSpin;          // 1513 + 1514
    wxTextCtrl* moistures[3] = {};                  // 1516, 1518, 1520
    std::unique_ptr<CNumSpinCtrl> moistureSpins[3]; // 1517, 1519, 1521
    wxCheckBox* equationsCheck = nullptr;           // 1043
    MenuButton* definitionButton = nullptr;         // 1530
    wxTextCtrl* definitionPath = nullptr;           // 1531
    wxCheckBox* legacyCheck = nullptr;              // 1042
    MenuButton* shapeButton = nullptr;              // 1543
    wxTextCtrl* shapePath = nullptr;                // 1544

protected:
    void MakeControls() override;
    void Build() override;
};

class CZELOMMoisturePage : public RulesPage<ZelomMoisturePageRules> {
public:
    using RulesPage::RulesPage;
    bool ExchangeIn() override;
    void ExchangeOut() override;

    wxChoice* precisionList = nullptr;     // 1532
    MenuButton* tenHourButton = nullptr;   // 1515
    wxTextCtrl* tenHourPath = nullptr;     // 1522
    wxChoice* tenHourList = nullptr;       // 1523
    MenuButton* thousandButton = nullptr;  // 1524
    wxTextCtrl* thousandPath = nullptr;    // 1525
    wxChoice* thousandList = nullptr;      // 1526
    wxCheckBox* tenPercentCheck = nullptr; // 1041
    wxCheckBox* timesThreeCheck = nullptr; // 1533
    MenuButton* duffButton = nullptr;      // 1527
    wxTextCtrl* duffPath = nullptr;        // 1528
    wxStaticText* duffLabel = nullptr;     // 1543
    wxChoice* duffList = nullptr;          // 1529

protected:
    void MakeControls() override;
    void Build() override;
};

class CZELOMEmissionsPage : public RulesPage<ZelomEmissionsPageRules> {
public:
    using RulesPage::RulesPage;
    bool ExchangeIn() override;
    void ExchangeOut() override;
    void SaveGridLayouts();

    ZelomOutputGridCtrl* emissionsGrid = nullptr; // 1015
    ZelomOutputGridCtrl* carbonGrid = nullptr;    // 1016
    MenuButton* emissionsButton = nullptr;        // 1540
    MenuButton* carbonButton = nullptr;           // 1541
    wxCheckBox* statisticsCheck = nullptr;        // 1542
    wxCheckBox* warningsCheck = nullptr;          // 1041

protected:
    void MakeControls() override;
    void Build() override;
};

class CZELOMConsumptionPage : public RulesPage<ZelomConsumptionPageRules> {
public:
    using RulesPage::RulesPage;
    bool ExchangeIn() override;
    void ExchangeOut() override;
    void SaveGridLayout();

    ZelomOutputGridCtrl* consumptionGrid = nullptr; // 1534
    MenuButton* selectButton = nullptr;             // 1541
    wxCheckBox* mineralSoilCheck = nullptr;         // 1536

protected:
    void MakeControls() override;
    void Build() override;
};
