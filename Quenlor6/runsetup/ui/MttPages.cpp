/*
 * Shows and edits the minimum travel time and treatment settings of a run by moving values between
 * controls and rules objects. MakeControls creates and lays out the controls; Build then connects
 * their handlers, attaches the page to its rules and has InitPage fill it, so Build relies on the
 * pointers MakeControls sets. Clicks and typing go to the rules at once, ExchangeIn reads numbers
 * and check boxes back, and ExchangeOut shows the rules' state. Both exchanges do nothing on a
 * page not yet created. The filling flag spans Build so that values set by the code are not taken
 * for the user's edits.
 */
#include "Quenlor6/runsetup/ui/MttPages.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

// ---- minimum travel time

CTrevassePage::~CTrevassePage() {
    // The spinner goes first, while the edit it steps still exists. DestroyChildren then removes
    // the controls here, because their handlers use members of the page that are gone by the time
    // the base class would destroy them.
    spotSpinner.reset();
    DestroyChildren();
}

void CTrevassePage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* ignitions = new wxStaticBoxSizer(wxVERTICAL, this, "Ignitions");
    wxWindow* ib = ignitions->GetStaticBox();
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fromFileRadio = GroupRadio(ib, 1029, "From File");
    MakeIgnitionRow(ib, "Ignition File");
    fileRow->Add(fromFileRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    fileRow->Add(ignitionButton, 0, wxRIGHT, 6);
    fileRow->Add(ignitionPath, 1);
    ignitions->Add(fileRow, 0, wxEXPAND | wxALL, 3);
    auto* randomRow = new wxBoxSizer(wxHORIZONTAL);
    // Has the same parent as the radio before it and no wxRB_GROUP, so both belong to one group
    // and choosing one clears the other; the fire list radio joins in the same way.
    randomRadio = new wxRadioButton(ib, 1238, "Random");
    randomLabel = new wxStaticText(ib, 1489, "Number of Random Ignitions:");
    randomCount = std::make_unique<SpinEdit>(ib, 1239, 1240, 80);
    randomRow->Add(randomRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    randomRow->Add(randomLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    randomRow->Add(randomCount->sizer);
    ignitions->Add(randomRow, 0, wxALL, 3);
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    fireListRadio = new wxRadioButton(ib, 1030, "From Fire List File");
    fireListButton = new MenuButton(ib, 1485, "Fire List File",
                                    {{CmdOpenFireListFile, "&Open Fire List File..."},
                                     {CmdClearFireListFile, "&Clear Fire List File..."}});
    fireListPath = PathEdit(ib, 1248, 300);
    listRow->Add(fireListRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    listRow->Add(fireListButton, 0, wxRIGHT, 6);
    listRow->Add(fireListPath, 1);
    ignitions->Add(listRow, 0, wxEXPAND | wxALL, 3);
    top->Add(ignitions, 0, wxEXPAND | wxALL, 4);

    auto* inputs = new wxStaticBoxSizer(wxVERTICAL, this, "Inputs");
    wxWindow* nb = inputs->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 3, 8);
    resolution = std::make_unique<SpinEdit>(nb, 1232, 1233);
    simulationTime = std::make_unique<SpinEdit>(nb, 1234, 1235);
    travelInterval = std::make_unique<SpinEdit>(nb, 1236, 1237);
    wxBoxSizer* spotSizer = NumSpinRow(nb, 1241, 1245, spotProbability, spotSpinner);
    spotDelay = std::make_unique<SpinEdit>(nb, 1254, 1255);
    numLat = std::make_unique<SpinEdit>(nb, 1250, 1251);
    numVert = std::make_unique<SpinEdit>(nb, 1252, 1253);
    LabelledRow(nb, grid, "Resolution of calculations(distance):", resolution->sizer);
    LabelledRow(nb, grid,
                "Maximum Simulation Time (minutes, 0 = Unlimited, per Ignition):", simulationTime->sizer);
    LabelledRow(nb, grid, "Interval for Minimum Travel Paths (distance):", travelInterval->sizer);
    LabelledRow(nb, grid, "Spot Probability:", spotSizer);
    LabelledRow(nb, grid, "Spotting Delay (mins):", spotDelay->sizer);
    LabelledRow(nb, grid, "Lateral Search Depth:", numLat->sizer);
    LabelledRow(nb, grid, "Vertical Search Depth:", numVert->sizer);
    inputs->Add(grid, 0, wxALL, 3);
    top->Add(inputs, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    auto* barriers = new wxStaticBoxSizer(wxHORIZONTAL, this, "Barriers");
    wxWindow* bb = barriers->GetStaticBox();
    MakeBarrierRow(bb, 1486);
    barriers->Add(barrierButton, 0, wxALL, 3);
    barriers->Add(barrierPath, 1, wxALL, 3);
    barriers->Add(fillBarriers, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    top->Add(barriers, 0, wxEXPAND | wxALL, 4);

    // The buttons beside the boxes, so the page fits a small screen.
    auto* outputs = new wxStaticBoxSizer(wxHORIZONTAL, this, "Outputs");
    wxWindow* ob = outputs->GetStaticBox();
    auto* columns = new wxFlexGridSizer(3, 2, 16);
    // The box index is shared by the info table, boxes and rules.boxes, so one number names an
    // output in all three. The grid has three columns and fills by row: boxes 0 to 2 make the
    // first row, and box 3 starts the second.
    for (int box = 0; box < MttOutputBoxCount; ++box) {
        const PageBoxInfo& info = GetMttOutputBoxInfo(box);
        boxes[box] = new wxCheckBox(ob, info.controlId, info.text);
        columns->Add(boxes[box]);
    }
    outputs->Add(columns, 1, wxALL, 3);
    selection = MakeSelectionButtons(ob, 1262, 1061, true);
    outputs->Add(selection.sizer, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    top->Add(outputs, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    SetSizer(top);
}

void CTrevassePage::Build() {
    filling = true;

    SetUpSpotProbability(*spotSpinner, spotProbability, 0.01);

    EnableOverlayMenus(rules.enabling);
    // Opening is allowed at any time; the other item, clearing, only while the rules say a list
    // can be cleared. The flag is read at each call, so the menu needs no update when it changes.
    fireListButton->isEnabled = [this](int id) {
        return id == CmdOpenFireListFile || rules.enabling.clearFireList;
    };
    OnMenu([this](int id) { rules.OnCommand(id); });
    // The numbers are the values of rules.ignitionSource: 0 for a file, 2 for random, 3 for a fire
    // list. ExchangeOut tests for 0 and 2 and shows any other value as the fire list.
    OnClick(fromFileRadio, [this] { rules.OnSourceClicked(0); });
    OnClick(randomRadio, [this] { rules.OnSourceClicked(2); });
    OnClick(fireListRadio, [this] { rules.OnSourceClicked(3); });
    for (int box = 0; box < MttOutputBoxCount; ++box)
        OnTick(boxes[box], [this, box](bool checked) { rules.OnBoxClicked(box, checked); });
    OnTick(fillBarriers, [this](bool checked) { rules.OnFillBarriersClicked(checked); });
    OnClick(selection.selectAll, [this] { rules.SelectAll(); });
    OnClick(selection.removeAll, [this] { rules.RemoveAll(); });
    OnTyped({randomCount->edit, resolution->edit, simulationTime->edit, travelInterval->edit, spotProbability,
             spotDelay->edit, numLat->edit, numVert->edit},
            [this] { rules.OnValueChanged(); });

    // The rules get the page only now that its controls and handlers exist. The ranges go on
    // before InitPage, so that the values it shows meet ranges already set.
    rules.AttachWindow(this);
    SetRanges(SpinFields());
    rules.InitPage();
    // The least resolution follows the landscape, known once the page has its run.
    resolution->SetRange(rules.ranges.resolutionMin, rules.ranges.resolutionMax);
    filling = false;
}

// One table drives SetRanges, ReadInts and PutInts, so a spin edit added here takes part in all
// three. It is rebuilt on each call because the ranges are copied into it and the simulation
// time's text function depends on the source: with source 2 it is WholeMinutesText, with source 0
// it is nullptr. A row holds either the address of an integer, or nullptr there and the address of
// a decimal further on.
std::vector<SpinField> CTrevassePage::SpinFields() {
    // The resolution, simulation time and path interval are decimals to the engine; random ignitions
    // and a fire list take the simulation time whole.
    const TrevasseSpinRanges& r = rules.ranges;
    return {{randomCount.get(), &rules.randomIgnitions, r.randomMin, r.randomMax},
            {resolution.get(), nullptr, r.resolutionMin, r.resolutionMax, &rules.resolution},
            {simulationTime.get(), nullptr, r.simTimeMin, r.simTimeMax, &rules.simulationTime,
             rules.ignitionSource != 0 ? trevasse::WholeMinutesText : nullptr},
            {travelInterval.get(), nullptr, r.intervalMin, r.intervalMax, &rules.travelPathInterval},
            {spotDelay.get(), &rules.spotDelay, r.spotDelayMin, r.spotDelayMax},
            {numLat.get(), &rules.numLat, r.depthMin, r.depthMax},
            {numVert.get(), &rules.numVert, r.depthMin, r.depthMax}};
}

// Returns true for a page not yet created, since the rules then hold the only values. A number
// that is refused ends the read before the barrier and output boxes are copied. The ignition
// source is not read from the radios; it reaches the rules through OnSourceClicked.
bool CTrevassePage::ExchangeIn() {
    if (!IsCreated())
        return true;
    if (!ReadInts(SpinFields()) || !ExchangeDouble(spotProbability, rules.spotProbability))
        return false;
    rules.fillBarriers = fillBarriers->GetValue() ? 1 : 0;
    for (int box = 0; box < MttOutputBoxCount; ++box)
        rules.boxes[box] = boxes[box]->GetValue() ? 1 : 0;
    return true;
}

void CTrevassePage::ExchangeOut() {
    if (!IsCreated())
        return;
    const Filling fill(*this);
    (rules.ignitionSource == 0   ? fromFileRadio
     : rules.ignitionSource == 2 ? randomRadio
                                 : fireListRadio)
        ->SetValue(true);
    ShowShortenedPath(ignitionPath, rules.ignitionFile);
    ShowShortenedPath(barrierPath, rules.barrierFile);
    ShowShortenedPath(fireListPath, rules.fireListFile);
    PutInts(SpinFields());
    PutSpotProbability(*spotSpinner, rules.spotProbability);
    fillBarriers->SetValue(rules.fillBarriers != 0);
    const auto& e = rules.enabling;
    ignitionButton->Enable(e.ignitionMenu);
    ignitionPath->Enable(e.ignitionPath);
    randomLabel->Enable(e.randomControls);
    randomCount->Enable(e.randomControls);
    fireListButton->Enable(e.fireListControls);
    fireListPath->Enable(e.fireListControls);
    // The outputs fall in two groups: indexes below MttSingleFireBoxes follow one flag, the rest
    // the other. Disabling a box does not clear its tick, so ExchangeIn still reads it as set.
    for (int box = 0; box < MttOutputBoxCount; ++box) {
        boxes[box]->SetValue(rules.boxes[box] != 0);
        boxes[box]->Enable(box < MttSingleFireBoxes ? e.singleFireOutputs : e.multiFireOutputs);
    }
}

// ---- treatment

CTreatPage::~CTreatPage() {
    fractionSpinner.reset();
    DestroyChildren();
}

void CTreatPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* inputs = new wxStaticBoxSizer(wxVERTICAL, this, "Inputs");
    wxWindow* nb = inputs->GetStaticBox();
    auto* files = new wxFlexGridSizer(2, 4, 6);
    files->AddGrowableCol(1);
    MakeIgnitionRow(nb, "Ignition File");
    idealButton = new MenuButton(nb, 1488, "Ideal Landscape",
                                 {{CmdOpenIdealLandscape, "&Open Ideal Landscape..."},
                                  {CmdClearIdealLandscape, "&Clear Ideal Landscape"}});
    // Ids are unique only within a page: 1245 is the ideal landscape path here and the spot
    // spinner on the other page, so a lookup by id must start from the right page.
    idealPath = PathEdit(nb, 1245, 300);
    files->Add(ignitionButton, 0, wxEXPAND);
    files->Add(ignitionPath, 1, wxEXPAND);
    files->Add(idealButton, 0, wxEXPAND);
    files->Add(idealPath, 1, wxEXPAND);
    inputs->Add(files, 0, wxEXPAND | wxALL, 3);
    auto* grid = new wxFlexGridSizer(2, 3, 8);
    resolution = std::make_unique<SpinEdit>(nb, 1232, 1233);
    dimension = std::make_unique<SpinEdit>(nb, 1249, 1250);
    iterations = std::make_unique<SpinEdit>(nb, 1247, 1248);
    wxBoxSizer* fractionSizer = NumSpinRow(nb, 1253, 1252, fraction, fractionSpinner);
    LabelledRow(nb, grid, "Resolution of calculations(distance):", resolution->sizer);
    LabelledRow(nb, grid, "Maximum Treatment Dimension (m):", dimension->sizer);
    LabelledRow(nb, grid, "Iterations / Treatment Level (1 - 5):", iterations->sizer);
    LabelledRow(nb, grid, "Treatment Fraction (portion of landscape that can be treated):", fractionSizer);
    inputs->Add(grid, 0, wxALL, 3);
    top->Add(inputs, 0, wxEXPAND | wxALL, 4);

    auto* outputs = new wxStaticBoxSizer(wxVERTICAL, this, "Outputs");
    wxWindow* ob = outputs->GetStaticBox();
    // This loop and the one for the optional box must together create every index from 0 to
    // TreatOutputBoxCount - 1. Build and both exchanges run over the whole array and dereference
    // each pointer, so a gap would leave a null one in their way.
    for (int box = TreatOpportunities; box <= TreatTreatment; ++box) {
        const PageBoxInfo& info = GetTreatOutputBoxInfo(box);
        boxes[box] = new wxCheckBox(ob, info.controlId, info.text);
        outputs->Add(boxes[box], 0, wxALL, 2);
    }
    auto* optional = new wxStaticBoxSizer(wxVERTICAL, ob, "Optional Treatment Outputs");
    for (int box = TreatRos; box < TreatOutputBoxCount; ++box) {
        const PageBoxInfo& info = GetTreatOutputBoxInfo(box);
        boxes[box] = new wxCheckBox(optional->GetStaticBox(), info.controlId, info.text);
        optional->Add(boxes[box], 0, wxALL, 2);
    }
    outputs->Add(optional, 0, wxEXPAND | wxALL, 3);
    selection = MakeSelectionButtons(ob, 1262, 1061);
    outputs->Add(selection.sizer, 0, wxALIGN_CENTER | wxALL, 3);
    top->Add(outputs, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    SetSizer(top);
}

void CTreatPage::Build() {
    filling = true;

    // Two decimals with trailing zeros kept, so the starting 0.5 reads 0.50. The buddy edit is
    // attached before the value is set, so that it receives the value.
    fractionSpinner->SetDecimals(2);
    fractionSpinner->SetTrimTrailingZeros(false);
    fractionSpinner->SetValueRange(0.01, 1, 0.01);
    fractionSpinner->SetBuddy(fraction);
    fractionSpinner->SetValue(0.5);

    EnableIgnitionMenu(rules.enabling);
    idealButton->isEnabled = [this](int id) {
        return id == CmdOpenIdealLandscape || rules.enabling.clearIdealLandscape;
    };
    OnMenu([this](int id) { rules.OnCommand(id); });
    for (int box = 0; box < TreatOutputBoxCount; ++box)
        OnTick(boxes[box], [this, box](bool checked) { rules.OnBoxClicked(box, checked); });
    OnClick(selection.selectAll, [this] { rules.SelectAll(); });
    OnClick(selection.removeAll, [this] { rules.RemoveAll(); });
    OnTyped({resolution->edit, dimension->edit, iterations->edit, fraction},
            [this] { rules.OnValueChanged(); });

    rules.AttachWindow(this);
    SetRanges(SpinFields());
    rules.InitPage();
    filling = false;
}

// Resolution and dimension are decimals, iterations an integer. The treatment fraction has no row
// because it has its own spinner, so ExchangeIn and ExchangeOut handle it separately and SetRanges
// does not touch it.
std::vector<SpinField> CTreatPage::SpinFields() {
    const TreatSpinRanges& r = rules.ranges;
    return {{resolution.get(), nullptr, r.resolutionMin, r.resolutionMax, &rules.resolution},
            {dimension.get(), nullptr, r.dimensionMin, r.dimensionMax, &rules.treatmentDimension},
            {iterations.get(), &rules.iterations, r.iterationsMin, r.iterationsMax}};
}

bool CTreatPage::ExchangeIn() {
    if (!IsCreated())
        return true;
    // Read into a local so that a fraction outside 0 to 1 does not reach the rules: typing 1.2
    // gives the message, puts the focus back on the edit and leaves treatmentFraction as it was.
    // The spin fields have been read by then, the check boxes have not.
    double typedFraction = rules.treatmentFraction;
    if (!ReadInts(SpinFields()) || !ExchangeDouble(fraction, typedFraction))
        return false;
    if (typedFraction < 0 || typedFraction > 1) {
        platform::GetUi().Message("Please enter a number between 0 and 1.");
        fraction->SetFocus();
        return false;
    }
    rules.treatmentFraction = typedFraction;
    for (int box = 0; box < TreatOutputBoxCount; ++box)
        rules.boxes[box] = boxes[box]->GetValue() ? 1 : 0;
    return true;
}

void CTreatPage::ExchangeOut() {
    if (!IsCreated())
        return;
    const Filling fill(*this);
    ShowShortenedPath(ignitionPath, rules.ignitionFile);
    ShowShortenedPath(idealPath, rules.idealLandscape);
    PutInts(SpinFields());
    PutExactDecimals(*fractionSpinner, rules.treatmentFraction, "%.2f");
    for (int box = 0; box < TreatOutputBoxCount; ++box)
        boxes[box]->SetValue(rules.boxes[box] != 0);
}
