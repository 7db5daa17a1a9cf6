#pragma once
// Two pages of the fire-growth run sheet: "Weather Stream and Burn Periods" with its burn-period
// grid BpCUG, and "Model Settings". They bind their controls to VantrelWxBpPageRules and
// VantrelPageRules and are built the first time they are shown.

#include "Quenlor6/runsetup/VantrelPageRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <functional>
#include <memory>
#include <vector>

#include <wx/grid.h>

class CNumSpinCtrl;
class wxCheckBox;
class wxChoice;
class wxDatePickerCtrl;
class wxStaticText;
class wxTimePickerCtrl;

// The burn-period grid: month, day, start hour and end hour per row, the hours picked from lists.
class BpCUG : public wxGrid {
public:
    BpCUG(wxWindow* parent, int id);

    // The rows as the rules hold them; headings renumbered.
    void ShowRows(const std::vector<BpRow>& rows, int currentRow);
    // The font and default row height for a text height (rows are that height + 4).
    void SetFontHeight(int height);
    int GetFontHeight() const { return fontHeight; }
    // Side heading and columns each a fifth of the client width, less 5.
    void SetInitialWidths();
    void ApplyLayout(const BpGridLayout& layout);
    void ReadLayout(BpGridLayout& layout) const;

    // A cell finished editing (fromList: an hour cell).
    std::function<void(int row, int col, const std::string& text, bool fromList)> onCellEdited;
    std::function<void(int row)> onCurrentRow;

private:
    void OnTabbing(wxGridEvent& event);
    int fontHeight = 14;
    bool showing = false;
};

class CVantrelWxBpPage : public RulesPage<VantrelWxBpPageRules>, public BpPageWindow {
public:
    CVantrelWxBpPage(wxWindow* parent, RunSheetFrame* frame, VantrelWxBpPageRules& rules);
    ~CVantrelWxBpPage() override;

    // An edit still open in the grid is finished first.
    bool ExchangeIn() override;
    void ExchangeOut() override;
    platform::OleDateTime ReadPickers() override;
    void ReadGridLayout(BpGridLayout& layout) override;

    BpCUG* grid = nullptr;                  // in place of 1378
    wxDatePickerCtrl* datePicker = nullptr; // 1038
    wxTimePickerCtrl* timePicker = nullptr; // 1425
    wxTextCtrl* streamPath = nullptr;       // 1049
    wxButton* addButton = nullptr;          // 1373
    wxButton* deleteButton = nullptr;       // 1374
    MenuButton* wxsButton = nullptr;        // 1476
    wxStaticText* rangeText = nullptr;      // 1495

protected:
    void MakeControls() override;
    void Build() override;
};

class CVantrelPage : public RulesPage<VantrelPageRules>, public OverlayFileRows {
public:
    CVantrelPage(wxWindow* parent, RunSheetFrame* frame, VantrelPageRules& rules);
    ~CVantrelPage() override;

    bool ExchangeIn() override;
    void ExchangeOut() override;

    MenuButton* rosButton = nullptr;    // 1482
    wxTextCtrl* rosPath = nullptr;      // 1252
    wxCheckBox* acceleration = nullptr; // 1364
    std::unique_ptr<SpinEdit> perimeterResolution, distanceResolution, timeStep, spotDelay, spotDistance,
        spotGrid, foliarMoisture;
    wxTextCtrl* spotProbability = nullptr;     // 1238
    std::unique_ptr<CNumSpinCtrl> spotSpinner; // 1239
    wxChoice* crownMethod = nullptr;           // 1380

protected:
    void MakeControls() override;
    void Build() override;

private:
    // The page's whole-number edits with their values and the run's ranges.
    std::vector<SpinField> SpinFields();
};
