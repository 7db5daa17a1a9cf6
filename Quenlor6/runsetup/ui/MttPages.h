#pragma once
// The run sheet's "Minimum Travel Time" and "Treatment Optimization Model" pages: they bind their
// controls to TrevassePageRules and TreatPageRules and are built the first time they are shown.

#include "Quenlor6/runsetup/MttPageRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <memory>

class CNumSpinCtrl;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;

class CTrevassePage : public RunSheetPageWindow {
public:
    CTrevassePage(wxWindow* parent, RunSheetFrame* frame, TrevassePageRules& rules);
    ~CTrevassePage() override;

    // Leaving the page writes it into the run.
    bool OnKillActive() override;
    bool ExchangeIn() override;
    void ExchangeOut() override;

    TrevassePageRules& rules;
    wxRadioButton* fromFileRadio = nullptr; // 1029
    wxRadioButton* randomRadio = nullptr;   // 1238
    wxRadioButton* fireListRadio = nullptr; // 1030
    MenuButton* ignitionButton = nullptr;   // 1480
    MenuButton* barrierButton = nullptr;    // 1486
    MenuButton* fireListButton = nullptr;   // 1485
    wxTextCtrl* ignitionPath = nullptr;     // 1243
    wxTextCtrl* barrierPath = nullptr;      // 1246
    wxTextCtrl* fireListPath = nullptr;     // 1248
    wxStaticText* randomLabel = nullptr;    // 1489
    std::unique_ptr<SpinEdit> randomCount, resolution, simulationTime, travelInterval, spotDelay, numLat,
        numVert;
    wxTextCtrl* spotProbability = nullptr;     // 1241
    std::unique_ptr<CNumSpinCtrl> spotSpinner; // 1245
    wxCheckBox* fillBarriers = nullptr;        // 1337
    wxCheckBox* boxes[MttOutputBoxCount] = {};

protected:
    void Build() override;
};

class CTreatPage : public RunSheetPageWindow {
public:
    CTreatPage(wxWindow* parent, RunSheetFrame* frame, TreatPageRules& rules);
    ~CTreatPage() override;

    // Leaving the page writes it into the run.
    bool OnKillActive() override;
    bool ExchangeIn() override;
    void ExchangeOut() override;

    TreatPageRules& rules;
    MenuButton* ignitionButton = nullptr; // 1480
    MenuButton* idealButton = nullptr;    // 1488
    wxTextCtrl* ignitionPath = nullptr;   // 1243
    wxTextCtrl* idealPath = nullptr;      // 1245
    std::unique_ptr<SpinEdit> resolution, dimension, iterations;
    wxTextCtrl* fraction = nullptr;                // 1253
    std::unique_ptr<CNumSpinCtrl> fractionSpinner; // 1252
    wxCheckBox* boxes[TreatOutputBoxCount] = {};

protected:
    void Build() override;
};
