/*
 * Asks for a weather file, a wind file and a destination stream, and converts them when OK is
 * pressed. The three paths live in the rules object; the read-only text fields only show them and
 * are rewritten by Refresh_ after each pick. OnOk hands the converter to the rules, which decide
 * whether the dialog may close.
 */
#include "Quenlor6/weather/ui/DialogWtrWndToWxs.h"

#include "platform/core/Ui.h"
#include "platform/wx/DialogButtons.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Shows the save or the open dialog for one file type; the result is empty when the user cancels.
std::optional<std::string> Pick(bool save, const char* title, const char* ext, const char* filter) {
    platform::FileRequest request;
    request.title = title;
    request.defaultExt = ext;
    request.filter = filter;
    request.overwritePrompt = true;
    return save ? platform::GetUi().SaveFile(request) : platform::GetUi().OpenFile(request);
}

} // namespace

CDialogWtrWndToWxs::CDialogWtrWndToWxs(wxWindow* parent, WtrWndDialogRules::Converter converter,
                                       std::function<void(int)> help)
    : wxDialog(parent, IDD_WTR_WND_TO_WXS, "Convert Wtr and Wnd files to Wxs File"),
      convert(std::move(converter)), showHelp(std::move(help)) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Builds one line of caption, path field and browse button and returns the field. The button
    // ids given here must match those bound below.
    auto row = [&](const char* label, int edit, int button) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        // Sized by their texts, never below the widths that keep the three rows aligned.
        auto* caption = new wxStaticText(this, wxID_ANY, label);
        // A caption 55 pixels wide is given 70, one of 90 keeps its 90.
        caption->SetMinSize(wxSize(std::max(70, caption->GetBestSize().x), -1));
        line->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        auto* text =
            new wxTextCtrl(this, edit, wxEmptyString, wxDefaultPosition, wxSize(420, -1), wxTE_READONLY);
        line->Add(text, 1, wxEXPAND);
        line->Add(new wxButton(this, button, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                  wxLEFT, 4);
        column->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        return text;
    };
    weatherEdit = row("WTR File:", 1432, 1042);
    windEdit = row("WND File:", 1433, 1044);
    destinationEdit = row("WXS File:", 1434, 1050);
    platform::AddOkCancelHelp(this, column, 1405, 4, nullptr, true);
    SetSizerAndFit(column);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PickWeather(); }, 1042);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PickWind(); }, 1044);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PickDestination(); }, 1050);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (showHelp)
                showHelp(56);
        },
        1405);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
}

// Uses ChangeValue, which unlike SetValue raises no text event.
void CDialogWtrWndToWxs::Refresh_() {
    weatherEdit->ChangeValue(wxString::FromUTF8(rules.weatherFile));
    windEdit->ChangeValue(wxString::FromUTF8(rules.windFile));
    destinationEdit->ChangeValue(wxString::FromUTF8(rules.destinationFile));
}

void CDialogWtrWndToWxs::PickWeather() {
    // Cancelling leaves the earlier path in place; the same holds for the other two picks.
    if (auto path = Pick(false, "Select WTR File", "wtr", "Weather Files (*.wtr)|*.wtr||"))
        rules.weatherFile = *path;
    Refresh_();
}

void CDialogWtrWndToWxs::PickWind() {
    if (auto path = Pick(false, "Select WND File", "wnd", "Wind Files (*.wnd)|*.wnd||"))
        rules.windFile = *path;
    Refresh_();
}

void CDialogWtrWndToWxs::PickDestination() {
    if (auto path = Pick(true, "Select WXS File", "wxs", "Weather Stream Files (*.wxs)|*.wxs||"))
        rules.destinationFile = *path;
    Refresh_();
}

void CDialogWtrWndToWxs::OnOk() {
    // The rules set this flag through the reference. Their messages are shown first, and while it
    // stays false the dialog remains open with its paths, so the user can correct them and press
    // OK again.
    bool closes = false;
    for (const std::string& message : rules.Ok(convert, closes))
        platform::GetUi().Message(message);
    if (closes)
        EndModal(wxID_OK);
}
