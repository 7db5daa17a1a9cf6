#pragma once
// The run sheet's "Minimum Travel Time" and "Treatment Optimization Model" pages: they bind their
// controls to TrevassePageRules and TreatPageRules and are built the first time they are shown.

#include "Quenlor6/runsetup/MttPageRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <memory>
#include <vector>

class CNumSpinCtrl;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;

// A page of the travel-time analyses: leaving it after an edit writes it into the run.
template <class Rules> class MttPageWindow : public RulesPage<Rules> {
public:
    using RulesPage<Rules>::RulesPage;
    bool OnKillActive() override {
        if (this->rules.IsModified() && this->rules.TakeData())
            this->rules.SaveToRun();
        return true;
    }
};

class CTrevassePage : public MttPageWindow<TrevassePageRules>, public OverlayFileRows {
public:
    using MttPageWindow::MttPageWindow;
    ~CTrevassePage() override;

    bool ExchangeIn() override;
    void ExchangeOut() override;

    wxRadioButton* fromFileRadio = nullptr; // 1029
    wxRadioButton* randomRadio = nullptr;   // 1238
    wxRadioButton* fireListRadio = nullptr; // 1030
    MenuButton* fireListButton = nullptr;   // 1485
    wxTextCtrl* fireListPath = nullptr;     // 1248
    wxStaticText* randomLabel = nullptr;    // 1489
    std::unique_ptr<SpinEdit> randomCount, resolution, simulationTime, travelInterval, spotDelay, numLat,
        numVert;
    wxTextCtrl* spotProbability = nullptr;     // 1241
    std::unique_ptr<CNumSpinCtrl> spotSpinner; // 1245
    wxCheckBox* boxes[MttOutputBoxCount] = {};
    SelectionButtons selection; // 1262, 1061

protected:
    void MakeControls() override;
    void Build() override;

private:
    // The page's spin edits with their values and ranges.
    std::vector<SpinField> SpinFields();
};

class CTreatPage : public MttPageWindow<TreatPageRules>, public IgnitionFileRow {
public:
    using MttPageWindow::MttPageWindow;
    ~CTreatPage() override;

    bool ExchangeIn() override;
    void ExchangeOut() override;

    MenuButton* idealButton = nullptr; // 1488
    wxTextCtrl* idealPath = nullptr;   // 1245
    std::unique_ptr<SpinEdit> resolution, dimension, iterations;
    wxTextCtrl* fraction = nullptr;                // 1253
    std::unique_ptr<CNumSpinCtrl> fractionSpinner; // 1252
    wxCheckBox* boxes[TreatOutputBoxCount] = {};
    SelectionButtons selection; // 1262, 1061

protected:
    void MakeControls() override;
    void Build() override;

private:
    // The page's spin edits with their values and ranges.
    std::vector<SpinField> SpinFields();
};
