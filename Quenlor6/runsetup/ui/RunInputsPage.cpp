/*
 * Lets the user set a run's name, fuel files, winds, canopy and fuel moisture conditioning, and
 * leaves it to the rules which controls are enabled. MakeControls creates the controls; Build
 * binds the handlers, installs the date callbacks, attaches the rules and then has InitPage fill
 * the page. Events go to the rules, and SyncStates copies the flags in rules.controls onto the
 * controls. ExchangeIn and ExchangeOut carry the typed and chosen values, while wind mode,
 * moisture source and dates reach the rules through handlers and callbacks.
 */
#include "Quenlor6/runsetup/ui/RunInputsPage.h"

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunRecords.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/ui/FuelMoisturesDialog.h"
#include "Quenlor6/runsetup/ui/ZephyrionDialog.h"
#include "engines/inputs/Inputs.h"
#include "platform/core/CFormat.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>

namespace {

// Wind radios by wind mode, with their ids and texts.
struct WindRadio {
    int id;
    const char* text;
};
// The index is the wind mode that rules.windMode holds and OnWindModeClicked receives, so the
// entries cannot be reordered to change the display; MakeControls sets the order on screen.
const WindRadio windRadioInfo[5] = {
    {1058, "Wind Direction"},        {1057, "Wind Blowing Uphill"},   {1029, "Gridded Wind Files"},
    {1333, "Wind Blowing Downhill"}, {1334, "Generate Gridded Wind"},
};

wxStaticText* Label(wxWindow* parent, const char* text, int id = wxID_ANY) {
    return new wxStaticText(parent, id, wxString::FromUTF8(text));
}

} // namespace

bool CRunInputsPage::OnKillActive() {
    return rules.OnKillActive();
}

void CRunInputsPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    top->Add(RunNameRow(this, nameEdit), 0, wxEXPAND | wxALL, 6);

    top->Add(MakeFuelFileRows(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    auto* winds = new wxStaticBoxSizer(wxVERTICAL, this, "Winds");
    wxWindow* windBox = winds->GetStaticBox();
    auto* windRow = new wxBoxSizer(wxHORIZONTAL);
    auto* radios = new wxBoxSizer(wxVERTICAL);
    // Screen order, not mode order: mode 3, blowing downhill, comes third and mode 2, the gridded
    // files, last. Mode 0 must stay first because it alone has wxRB_GROUP, which opens the group
    // the later radios join; created further on, it would split them in two.
    for (int mode : {0, 1, 3, 4, 2}) {
        windRadios[mode] = new wxRadioButton(windBox, windRadioInfo[mode].id, windRadioInfo[mode].text,
                                             wxDefaultPosition, wxDefaultSize, mode == 0 ? wxRB_GROUP : 0);
        radios->Add(windRadios[mode], 0, wxBOTTOM, 2);
    }
    windRow->Add(radios, 0, wxRIGHT, 12);
    auto* windGrid = new wxFlexGridSizer(2, 4, 6);
    windSpeed = std::make_unique<SpinEdit>(windBox, 1031, 1059);
    windGrid->Add(Label(windBox, "Wind Speed:"), 0, wxALIGN_CENTER_VERTICAL);
    windGrid->Add(windSpeed->sizer);
    azimuthLabel = Label(windBox, "Azimuth (Degrees):", 1358);
    azimuth = std::make_unique<SpinEdit>(windBox, 1033, 1034);
    windGrid->Add(azimuthLabel, 0, wxALIGN_CENTER_VERTICAL);
    windGrid->Add(azimuth->sizer);
    // Filled in code order from 0 to 3, so the selection index is the unit code and can be kept in
    // windSpeedUnitsSelection unchanged.
    speedUnits = new wxChoice(windBox, 1505);
    // All four units of a run can be chosen, so none is lost when the page is applied.
    for (int code = 0; code < 4; ++code)
        speedUnits->Append(GetWindSpeedUnitsText(code));
    windGrid->Add(Label(windBox, "Wind Speed Units:"), 0, wxALIGN_CENTER_VERTICAL);
    windGrid->Add(speedUnits);
    zephyrionButton = new wxButton(windBox, 1341, "Zephyrion Options");
    windGrid->AddSpacer(0);
    windGrid->Add(zephyrionButton);
    windRow->Add(windGrid);
    winds->Add(windRow, 0, wxALL, 4);
    auto* gridFiles = new wxFlexGridSizer(2, 4, 6);
    gridFiles->AddGrowableCol(1);
    directionButton = new MenuButton(windBox, 1483, "Direction File",
                                     {{ID_OPEN_WIND_DIRECTION, "&Open Wind Direction File..."}});
    directionPath = PathEdit(windBox, 1060);
    speedButton =
        new MenuButton(windBox, 1484, "Speed File", {{ID_OPEN_WIND_SPEED, "&Open Wind Speed File..."}});
    speedPath = PathEdit(windBox, 1047);
    gridFiles->Add(directionButton, 0, wxEXPAND);
    gridFiles->Add(directionPath, 1, wxEXPAND);
    gridFiles->Add(speedButton, 0, wxEXPAND);
    gridFiles->Add(speedPath, 1, wxEXPAND);
    winds->Add(gridFiles, 0, wxEXPAND | wxALL, 4);
    // Kept for its id; it has no action.
    auto* createDisplay = new wxButton(windBox, 1219, "Create\n+\nDisplay");
    createDisplay->Hide();
    createDisplay->Disable();
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(winds, 1, wxEXPAND | wxALL, 6);
    // Canopy and fuel moisture beside the winds, so the page fits a small screen.
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* canopy = new wxStaticBoxSizer(wxVERTICAL, this, "Canopy Characteristics");
    wxWindow* canopyBox = canopy->GetStaticBox();
    auto* canopyGrid = new wxFlexGridSizer(2, 4, 8);
    foliarMoisture = std::make_unique<SpinEdit>(canopyBox, 1071, 1074);
    canopyGrid->Add(Label(canopyBox, "Foliar Moisture Content (%):"), 0, wxALIGN_CENTER_VERTICAL);
    canopyGrid->Add(foliarMoisture->sizer);
    // The selection is kept by position, 0 for Finney and 1 for Scott/Reinhardt, so swapping the
    // two lines would make a stored selection mean the other method.
    crownFireMethod = new wxChoice(canopyBox, 1380);
    crownFireMethod->Append("Finney(2004)");
    crownFireMethod->Append("Scott/Reinhardt(2001)");
    canopyGrid->Add(Label(canopyBox, "Crown Fire Calculation Method:"), 0, wxALIGN_CENTER_VERTICAL);
    canopyGrid->Add(crownFireMethod);
    canopy->Add(canopyGrid, 0, wxALL, 4);
    right->Add(canopy, 0, wxEXPAND | wxBOTTOM, 6);

    auto* moisture = new wxStaticBoxSizer(wxVERTICAL, this, "Fuel Moisture Settings");
    wxWindow* moistureBox = moisture->GetStaticBox();
    fixedRadio = GroupRadio(moistureBox, 1035, "Use Fixed Fuel Moistures from Fuel Moisture File");
    streamRadio = new wxRadioButton(moistureBox, 1048, "Use Weather Stream");
    AddStacked(moisture, {fixedRadio, streamRadio});
    wxsButton = new MenuButton(moistureBox, 1476, "WXS File",
                               {{ID_OPEN_WXS, "&Open WXS File..."},
                                {ID_CREATE_WXS, "&Create WXS File..."},
                                {ID_EDIT_WXS, "&Edit WXS File"}});
    wxsPath = PathEdit(moistureBox, 1049);
    moisture->Add(FileRow(wxsButton, wxsPath), 0, wxEXPAND | wxALL, 2);

    auto* period = new wxStaticBoxSizer(wxVERTICAL, moistureBox, "Fuel Moisture Conditioning Period");
    wxWindow* periodBox = period->GetStaticBox();
    auto* periodGrid = new wxFlexGridSizer(3, 4, 8);
    // The empty corner of a three-column grid: the headings Day and Time follow it, then the Start
    // and End rows with their label first.
    periodGrid->AddSpacer(0);
    periodGrid->Add(Label(periodBox, "Day"));
    periodGrid->Add(Label(periodBox, "Time"));
    startDate = new wxDatePickerCtrl(periodBox, 1038, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                     wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    startTime = new wxTimePickerCtrl(periodBox, 1039);
    CarryTimeFields(startTime);
    endDate = new wxDatePickerCtrl(periodBox, 1040, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                   wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    endTime = new wxTimePickerCtrl(periodBox, 1041);
    CarryTimeFields(endTime);
    periodGrid->Add(Label(periodBox, "Start"), 0, wxALIGN_CENTER_VERTICAL);
    periodGrid->Add(startDate);
    periodGrid->Add(startTime);
    periodGrid->Add(Label(periodBox, "End"), 0, wxALIGN_CENTER_VERTICAL);
    periodGrid->Add(endDate);
    periodGrid->Add(endTime);
    period->Add(periodGrid, 0, wxALL, 4);
    moisture->Add(period, 0, wxEXPAND | wxALL, 2);
    right->Add(moisture, 0, wxEXPAND);
    columns->Add(right, 0, wxEXPAND | wxALL, 6);
    top->Add(columns, 1, wxEXPAND);

    for (MenuButton* button : {fmsButton, fmdButton, directionButton, speedButton, wxsButton})
        button->isEnabled = [this](int id) { return IsMenuItemEnabled(id); };
    SetSizer(top);
}

void CRunInputsPage::Build() {

    filling = true;
    BindEvents();
    // The rules reach the pickers through these two functions; ExchangeIn and ExchangeOut leave
    // the dates alone. Each moment is put together from a date control and a time control. They
    // are installed before InitPage so that the rules can use them while the page is being filled.
    rules.readPickers = [this](platform::OleDateTime& start, platform::OleDateTime& end) {
        start = ReadDateAndTime(startDate, startTime);
        end = ReadDateAndTime(endDate, endTime);
    };
    rules.writePickers = [this] {
        WriteDateAndTime(rules.start, startDate, startTime);
        WriteDateAndTime(rules.end, endDate, endTime);
    };
    rules.AttachWindow(this, this);
    // Spin ranges before the values are shown.
    azimuth->SetRange(0, quenlor::MaxAzimuth);
    windSpeed->SetRange(quenlor::MinWindSpeed, quenlor::MaxWindSpeed);
    foliarMoisture->SetRange(quenlor::MinFoliarMoisture, quenlor::MaxFoliarMoisture);
    rules.InitPage();
    SyncStates();
    filling = false;
}

// Only the edit and create items depend on flags. The open items fall to the default and stay
// enabled, so a new menu item is enabled unless it gets a case here.
bool CRunInputsPage::IsMenuItemEnabled(int id) const {
    const InputsPageControls& c = rules.controls;
    switch (id) {
    case ID_EDIT_FMS:
        return c.editFmsEnabled;
    case ID_EDIT_FMD:
        return c.editFmdEnabled;
    case ID_EDIT_WXS:
        return c.editWxsEnabled;
    case ID_CREATE_FMS:
        return c.createFmsEnabled;
    case ID_CREATE_WXS:
        return c.createWxsEnabled;
    default:
        return true;
    }
}

void CRunInputsPage::BindEvents() {
    OnTyped({nameEdit, windSpeed->edit, foliarMoisture->edit}, [this] { rules.MarkChanged(); });
    OnTyped({azimuth->edit}, [this] {
        // The arrows hold no value of their own: the azimuth is what the edit shows.
        int position = rules.azimuth;
        platform::ToInt(azimuth->GetText(), position);
        rules.OnAzimuthChanged(position);
    });
    BindChoice(speedUnits, rules.windSpeedUnitsSelection, [this] {
        rules.MarkChanged();
        PageEdited();
    });
    BindChoice(crownFireMethod, rules.crownFireMethodSelection, [this] {
        rules.MarkChanged();
        PageEdited();
    });
    for (int mode = 0; mode < 5; ++mode)
        OnClick(windRadios[mode], [this, mode] { rules.OnWindModeClicked(mode); });
    OnClick(fixedRadio, [this] { rules.OnFixedMoisturesClicked(); });
    // ExchangeOut after the click shows the whole page from the rules again, so the radios and
    // files agree with the rules whatever the handler decided.
    OnClick(streamRadio, [this] {
        rules.OnWeatherStreamClicked();
        ExchangeOut();
    });
    OnTick(customFuelsCheck, [this](bool) { rules.OnCustomFuelsClicked(); });
    OnClick(zephyrionButton, [this] { rules.ZephyrionOptions(); });
    // Shared by the date and time pickers, which send different event types with the same
    // wxDateEvent class. Changes made while filling is set are ignored, so dates the page writes
    // itself do not count as edits.
    auto pickerChanged = [this](wxDateEvent&) {
        if (filling)
            return;
        rules.MarkChanged();
        PageEdited();
    };
    for (wxDatePickerCtrl* picker : {startDate, endDate})
        picker->Bind(wxEVT_DATE_CHANGED, pickerChanged);
    for (wxTimePickerCtrl* picker : {startTime, endTime})
        picker->Bind(wxEVT_TIME_CHANGED, pickerChanged);
    OnMenu([this](int id) { rules.OnCommand(id); });
}

// The states are brought up to date before the base class hears of the edit. The qualified call is
// needed: a plain PageEdited would call this override again without end.
void CRunInputsPage::PageEdited() {
    SyncStates();
    RunSheetPageWindow::PageEdited();
}

// The name, the check box and the two choices are stored first, so they stay stored when a number
// is refused. The && chain stops at the first refused number: a bad azimuth means the foliar
// moisture is not read. A page not yet created returns true, since the rules hold the only values.
// The wind and moisture radios are not read, as their clicks have already told the rules.
bool CRunInputsPage::ExchangeIn() {
    if (!IsCreated())
        return true;
    rules.name = nameEdit->GetValue().ToStdString();
    rules.useCustomFuels = customFuelsCheck->GetValue() ? 1 : 0;
    rules.windSpeedUnitsSelection = speedUnits->GetSelection();
    rules.crownFireMethodSelection = crownFireMethod->GetSelection();
    return ExchangeInt(windSpeed->edit, rules.windSpeed, quenlor::MinWindSpeed, quenlor::MaxWindSpeed) &&
           ExchangeInt(azimuth->edit, rules.azimuth, 0, quenlor::MaxAzimuth) &&
           ExchangeDouble(foliarMoisture->edit, rules.foliarMoisture, quenlor::MinFoliarMoisture,
                          quenlor::MaxFoliarMoisture);
}

void CRunInputsPage::ExchangeOut() {
    if (!IsCreated())
        return;
    {
        // Ends with the inner block, before SyncStates makes a Filling of its own.
        const Filling fill(*this);
        nameEdit->ChangeValue(wxString::FromUTF8(rules.name));
        ShowFuelFiles(rules.fuelMoistureFile, rules.customFuelsFile, rules.useCustomFuels != 0);
        ShowPathEnd(directionPath, rules.windDirectionGridFile);
        ShowPathEnd(speedPath, rules.windSpeedGridFile);
        ShowPathEnd(wxsPath, rules.weatherStreamFile);
        PutInt(*windSpeed, rules.windSpeed);
        PutInt(*azimuth, rules.azimuth);
        // Every digit the run holds: "%g" would cut an imported value to six.
        foliarMoisture->SetText(platform::ExactDecimal(rules.foliarMoisture));
        speedUnits->SetSelection(rules.windSpeedUnitsSelection);
        crownFireMethod->SetSelection(rules.crownFireMethodSelection);
    }
    SyncStates();
}

void CRunInputsPage::SyncStates() {
    if (!IsCreated())
        return;
    const Filling fill(*this);
    const InputsPageControls& c = rules.controls;
    for (int mode = 0; mode < 5; ++mode)
        windRadios[mode]->SetValue(mode == rules.windMode);
    azimuth->Enable(c.azimuthEnabled);
    windSpeed->Enable(c.windSpeedEnabled);
    directionButton->Enable(c.directionFileEnabled);
    speedButton->Enable(c.speedFileEnabled);
    zephyrionButton->Enable(c.zephyrionEnabled);
    azimuthLabel->SetLabel(wxString::FromUTF8(c.azimuthLabel));
    fmdButton->Enable(c.fuelModelFileEnabled);
    // When neither flag is set, both radios keep their state. Setting one to true is enough, since
    // the group clears the other.
    if (c.fixedChecked)
        fixedRadio->SetValue(true);
    else if (c.streamChecked)
        streamRadio->SetValue(true);
    streamRadio->Enable(c.streamRadioEnabled);
    wxsButton->Enable(c.wxsButtonEnabled);
    for (wxWindow* picker : std::initializer_list<wxWindow*>{startDate, startTime, endDate, endTime})
        picker->Enable(c.pickersEnabled);
    if (c.pickerRangeSet) {
        const wxDateTime first = ToWxDateTime(c.rangeFirst).GetDateOnly();
        const wxDateTime last = ToWxDateTime(c.rangeLast).GetDateOnly();
        // Each picker takes the range only when the date it shows lies inside, because
        // wxDatePickerCtrl leaves the behaviour undefined when the shown date falls outside a new
        // range; otherwise it keeps its earlier range. Both ends count as inside: with a range of
        // 1 to 10 June, a picker showing 10 June at 14:00 passes, since only its date is compared
        // with the last day.
        for (wxDatePickerCtrl* picker : {startDate, endDate}) {
            const wxDateTime shown = picker->GetValue();
            if (first.IsValid() && last.IsValid() && shown.IsValid() && !shown.IsEarlierThan(first) &&
                !shown.GetDateOnly().IsLaterThan(last))
                picker->SetRange(first, last);
        }
    }
    // A single request to move the end date. It is cleared once done, or the next SyncStates would
    // put the same date back over one the user has picked since.
    if (c.endPickerDate) {
        SetPickerDate(endDate, ToWxDateTime(*c.endPickerDate));
        rules.controls.endPickerDate.reset();
    }
}

std::optional<FuelMoistureColumns> CRunInputsPage::AskDefaultMoistures() {
    return AskFuelMoistures(this);
}

// The dialog gets the run by address, so the run must stay alive until ShowModal returns. Closing
// it in any way other than OK gives false.
bool CRunInputsPage::ShowZephyrionOptions(CRun& run) {
    CZephyrionDialog dialog(wxGetTopLevelParent(this), &run);
    return dialog.ShowModal() == wxID_OK;
}

CRunInputsPage::~CRunInputsPage() {
    // The controls' handlers use members that go before the base class destroys the controls.
    DestroyChildren();
}
