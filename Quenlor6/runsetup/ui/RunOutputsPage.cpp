#include "Quenlor6/runsetup/ui/RunOutputsPage.h"

#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "platform/core/CFormat.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

CRunOutputsPage::CRunOutputsPage(wxWindow* parent, CRunSheet* runSheet, RunOutputsPageRules& pageRules)
    : wxPanel(parent, wxID_ANY), rules(pageRules), sheet(runSheet) {}

void CRunOutputsPage::EnsureCreated() {
    if (created)
        return;
    created = true;
    filling = true;
    Build();
    BindEvents();
    rules.AttachWindow(this);
    rules.InitPage();
    degrees->SetRange(0, 359);
    degrees->SetPosition(rules.degrees);
    processors->SetRange(1, rules.machineProcessors);
    processors->SetPosition(rules.processors);
    if (rules.machineProcessors == 1)
        processors->Enable(false);
    filling = false;
    Layout();
}

void CRunOutputsPage::Build() {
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
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto makeBox = [&](wxWindow* parent, int box) {
        const RunOutputBoxInfo& info = GetRunOutputBoxInfo(box);
        boxes[box] = new wxCheckBox(parent, info.controlId, info.text);
        return boxes[box];
    };
    for (int box = OutIntensity; box <= OutCrownFractionBurned; ++box)
        left->Add(makeBox(outputsBox, box), 0, wxALL, 2);
    for (int box = OutSpreadVectors; box <= OutHorizRate; ++box)
        right->Add(makeBox(outputsBox, box), 0, wxALL, 2);
    columns->Add(left, 0, wxRIGHT, 24);
    columns->Add(right);
    outputs->Add(columns, 0, wxALL, 4);
    auto* moisture = new wxStaticBoxSizer(wxVERTICAL, outputsBox, "Non-Fixed Fuel Moisture Outputs");
    for (int box = OutSolarRadiation; box <= OutFuelMoisture1000; ++box)
        moisture->Add(makeBox(moisture->GetStaticBox(), box), 0, wxALL, 2);
    moisture->SetMinSize(wxSize(260, -1));
    outputs->Add(moisture, 0, wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    selectAllButton = new wxButton(outputsBox, 1060, "Select All");
    removeAllButton = new wxButton(outputsBox, 1061, "Remove All");
    buttons->Add(selectAllButton, 0, wxRIGHT, 12);
    buttons->Add(removeAllButton);
    outputs->Add(buttons, 0, wxALIGN_CENTER | wxALL, 4);
    top->Add(outputs, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, "Options");
    wxWindow* optionsBox = options->GetStaticBox();
    relativeRadio = new wxRadioButton(optionsBox, 1029, "Relative Spread Direction From Maximum",
                                      wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    northRadio = new wxRadioButton(optionsBox, 1030, "Spread Direction From North (Azimuth)");
    options->Add(relativeRadio, 0, wxALL, 2);
    options->Add(northRadio, 0, wxALL, 2);
    auto* degreesRow = new wxBoxSizer(wxHORIZONTAL);
    degrees = std::make_unique<SpinEdit>(optionsBox, 1025, 1032);
    degreesRow->Add(new wxStaticText(optionsBox, wxID_ANY, "Degrees: "), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                    4);
    degreesRow->Add(degrees->sizer);
    options->Add(degreesRow, 0, wxLEFT | wxALL, 4);
    top->Add(options, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

void CRunOutputsPage::BindEvents() {
    for (int box = 0; box < RunOutputBoxCount; ++box)
        boxes[box]->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent& event) {
            rules.OnBoxClicked(box, event.IsChecked());
            AfterEdit();
        });
    relativeRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        rules.OnDirectionClicked(false);
        AfterEdit();
    });
    northRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        rules.OnDirectionClicked(true);
        AfterEdit();
    });
    selectAllButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        rules.SelectAll();
        AfterEdit();
    });
    removeAllButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        rules.RemoveAll();
        AfterEdit();
    });
    degrees->edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (filling)
            return;
        rules.OnDegreesChanged();
        AfterEdit();
    });
    processors->edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (filling)
            return;
        rules.OnProcessorsChanged();
        AfterEdit();
    });
    degrees->edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if (filling || IsBeingDeleted() || wxGetTopLevelParent(this)->IsBeingDeleted())
            return;
        std::string shown;
        if (!rules.OnDegreesKillFocus(degrees->GetText(), shown)) {
            degrees->SetText(shown);
            CallAfter([this] { degrees->edit->SetFocus(); });
        }
        AfterEdit();
    });
    processors->edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if (filling || IsBeingDeleted() || wxGetTopLevelParent(this)->IsBeingDeleted())
            return;
        std::string shown;
        if (!rules.OnProcessorsKillFocus(processors->GetText(), shown)) {
            processors->SetText(shown);
            CallAfter([this] { processors->edit->SetFocus(); });
        }
        AfterEdit();
    });
}

void CRunOutputsPage::AfterEdit() {
    if (sheet)
        sheet->SyncFromRules();
}

void CRunOutputsPage::OnSetActive() {
    EnsureCreated();
    rules.OnSetActive();
    if (sheet)
        sheet->SyncFromRules();
}

bool CRunOutputsPage::ExchangeIn() {
    if (!created)
        return true;
    for (int box = 0; box < RunOutputBoxCount; ++box)
        rules.boxes[box] = boxes[box]->GetValue() ? 1 : 0;
    rules.degrees = std::atoi(degrees->GetText().c_str());
    rules.processors = std::atoi(processors->GetText().c_str());
    return true;
}

void CRunOutputsPage::ExchangeOut() {
    if (!created)
        return;
    const bool wasFilling = filling;
    filling = true;
    for (int box = 0; box < RunOutputBoxCount; ++box) {
        boxes[box]->SetValue(rules.boxes[box] != 0);
        if (IsMoistureOutputBox(box))
            boxes[box]->Enable(rules.moistureOutputsEnabled);
    }
    degrees->SetText(platform::Format("%d", rules.degrees));
    degrees->SetPosition(rules.degrees);
    processors->SetText(platform::Format("%d", rules.processors));
    processors->SetPosition(rules.processors);
    if (rules.directionFromNorth != 0)
        northRadio->SetValue(true);
    else
        relativeRadio->SetValue(true);
    filling = wasFilling;
}

CRunOutputsPage::~CRunOutputsPage() {
    // The controls' handlers use members that go before the base class destroys the controls.
    DestroyChildren();
}
