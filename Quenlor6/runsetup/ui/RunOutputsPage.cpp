/*
 * Shows a page of output check boxes, a spread direction choice and two spin edits, and keeps them
 * in step with the shared `rules` object. Clicks and typing go straight to `rules`, which decides
 * what they mean. ExchangeIn copies the controls into `rules` and ExchangeOut copies them back;
 * both do nothing until the controls exist. Build expects MakeControls to have run, since it binds
 * and fills what that method creates.
 */
#include "Quenlor6/runsetup/ui/RunOutputsPage.h"

#include "platform/core/CFormat.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

// Leaving is never refused here: the page always returns true after the rules have taken its data.
bool CRunOutputsPage::OnKillActive() {
    rules.TakeData();
    return true;
}

void CRunOutputsPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* usage = new wxStaticBoxSizer(wxHORIZONTAL, this, "Processor Usage");
    wxWindow* usageBox = usage->GetStaticBox();
    processors = std::make_unique<SpinEdit>(usageBox, 1214, 1213, 50);
    usage->Add(new wxStaticText(usageBox, wxID_ANY, "Number of Processors:"), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 4);
    usage->Add(processors->sizer, 0, wxALL, 4);
    top->Add(usage, 0, wxALL, 6);

    auto* outputs = new wxStaticBoxSizer(wxVERTICAL, this, "Outputs");
    wxWindow* outputsBox = outputs->GetStaticBox();
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    // Files each check box under its own output number. BindEvents and both exchange methods walk
    // the whole array, so the three loops below must together create every box from 0 to
    // RunOutputBoxCount - 1.
    auto makeBox = [&](wxWindow* parent, int box) {
        const RunOutputBoxInfo& info = GetRunOutputBoxInfo(box);
        boxes[box] = new wxCheckBox(parent, info.controlId, info.text);
        return boxes[box];
    };
    for (int box = OutIntensity; box <= OutCrownFractionBurned; ++box)
        left->Add(makeBox(outputsBox, box), 0, wxALL, 2);
    for (int box = OutSpreadVectors; box <= OutHorizRate; ++box)
        right->Add(makeBox(outputsBox, box), 0, wxALL, 2);
    outputs->Add(SideBySide(left, right, 24), 0, wxALL, 4);
    auto* moisture = new wxStaticBoxSizer(wxVERTICAL, outputsBox, "Non-Fixed Fuel Moisture Outputs");
    for (int box = OutSolarRadiation; box <= OutFuelMoisture1000; ++box)
        moisture->Add(makeBox(moisture->GetStaticBox(), box), 0, wxALL, 2);
    moisture->SetMinSize(wxSize(260, -1));
    outputs->Add(moisture, 0, wxALL, 4);
    const SelectionButtons selection = MakeSelectionButtons(outputsBox, 1060, 1061);
    selectAllButton = selection.selectAll;
    removeAllButton = selection.removeAll;
    outputs->Add(selection.sizer, 0, wxALIGN_CENTER | wxALL, 4);
    top->Add(outputs, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, "Options");
    wxWindow* optionsBox = options->GetStaticBox();
    // GroupRadio starts the group and the next radio button joins it, so northRadio has to be
    // created straight after it.
    relativeRadio = GroupRadio(optionsBox, 1029, "Relative Spread Direction From Maximum");
    northRadio = new wxRadioButton(optionsBox, 1030, "Spread Direction From North (Azimuth)");
    AddStacked(options, {relativeRadio, northRadio});
    auto* degreesRow = new wxBoxSizer(wxHORIZONTAL);
    degrees = std::make_unique<SpinEdit>(optionsBox, 1025, 1032);
    degreesRow->Add(new wxStaticText(optionsBox, wxID_ANY, "Degrees: "), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                    4);
    degreesRow->Add(degrees->sizer);
    options->Add(degreesRow, 0, wxLEFT | wxALL, 4);
    top->Add(options, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

void CRunOutputsPage::Build() {

    // While this is set, CheckLeftEdit ignores focus changes, so half-filled edits are not
    // checked.
    filling = true;
    BindEvents();
    rules.AttachWindow(this);
    rules.InitPage();
    // Ranges come before positions, because SetPosition ignores a value outside the current range:
    // 359 is taken here, 360 would not be.
    degrees->SetRange(0, 359);
    degrees->SetPosition(rules.degrees);
    processors->SetRange(1, rules.machineProcessors);
    processors->SetPosition(rules.processors);
    // With one processor the range is 1 to 1, which leaves nothing to choose.
    if (rules.machineProcessors == 1)
        processors->Enable(false);
    filling = false;
}

void CRunOutputsPage::BindEvents() {
    // `box` is captured by value, so each handler keeps its own output number after the loop moves
    // on.
    for (int box = 0; box < RunOutputBoxCount; ++box)
        OnTick(boxes[box], [this, box](bool checked) { rules.OnBoxClicked(box, checked); });
    OnClick(relativeRadio, [this] { rules.OnDirectionClicked(false); });
    OnClick(northRadio, [this] { rules.OnDirectionClicked(true); });
    OnClick(selectAllButton, [this] { rules.SelectAll(); });
    OnClick(removeAllButton, [this] { rules.RemoveAll(); });
    OnTyped({degrees->edit}, [this] { rules.OnDegreesChanged(); });
    OnTyped({processors->edit}, [this] { rules.OnProcessorsChanged(); });
    // Leaving an edit checks it; a refused value is replaced by the one shown and the edit keeps
    // the focus.
    degrees->edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // Skipping lets the native control finish its own handling of the lost focus.
        event.Skip();
        CheckLeftEdit(true);
    });
    processors->edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        CheckLeftEdit(false);
    });
}

void CRunOutputsPage::CheckLeftEdit(bool isDegrees) {
    if (filling || IsBeingDeleted())
        return;
    // Closing the sheet also moves the focus; checking an edit then would work on controls that
    // are going away.
    const wxWindow* sheet = wxGetTopLevelParent(this);
    if (sheet == nullptr || sheet->IsBeingDeleted())
        return;
    SpinEdit& spin = isDegrees ? *degrees : *processors;
    std::string shown;
    const bool kept = isDegrees ? rules.OnDegreesKillFocus(spin.GetText(), shown)
                                : rules.OnProcessorsKillFocus(spin.GetText(), shown);
    if (!kept) {
        spin.SetText(shown);
        // The focus is still moving while this handler runs, so it is set back only once the
        // current event is done.
        CallAfter([edit = spin.edit] { edit->SetFocus(); });
    }
    // Runs for kept and refused values alike, as the edit's text may have changed in both cases.
    PageEdited();
}

bool CRunOutputsPage::ExchangeIn() {
    // A page that was never shown has nothing to read and must not block the exchange.
    if (!IsCreated())
        return true;
    for (int box = 0; box < RunOutputBoxCount; ++box)
        rules.boxes[box] = boxes[box]->GetValue() ? 1 : 0;
    // The boxes are already stored at this point, even when a typed number makes the result false.
    return rules.TakeTyped(degrees->GetText(), processors->GetText());
}

void CRunOutputsPage::ExchangeOut() {
    if (!IsCreated())
        return;
    // Lives until the method returns, so it covers every control set below.
    const Filling fill(*this);
    for (int box = 0; box < RunOutputBoxCount; ++box) {
        boxes[box]->SetValue(rules.boxes[box] != 0);
        if (IsMoistureOutputBox(box))
            boxes[box]->Enable(rules.moistureOutputsEnabled);
    }
    // The text is written first, so a value outside the range is still shown although SetPosition
    // then ignores it.
    degrees->SetText(platform::Format("%d", rules.degrees));
    degrees->SetPosition(rules.degrees);
    processors->SetText(platform::Format("%d", rules.processors));
    processors->SetPosition(rules.processors);
    // Setting one radio button clears the other in its group, so only the chosen one is touched.
    if (rules.directionFromNorth != 0)
        northRadio->SetValue(true);
    else
        relativeRadio->SetValue(true);
}

CRunOutputsPage::~CRunOutputsPage() {
    // The controls' handlers use members that go before the base class destroys the controls.
    DestroyChildren();
}
