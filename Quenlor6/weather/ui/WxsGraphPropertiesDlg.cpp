/*
 * Builds a modal form for the weather graph's colours, widths and styles and writes the choices
 * back into the caller's settings. LoadGraphProperties turns the settings into a
 * GraphPropertiesState, the constructor puts that state into the controls, and OnApply gathers the
 * controls into a new state for ApplyGraphProperties. Between those two moments the controls alone
 * hold the edits. Apply and OK both go through OnApply, which also repaints the parent window.
 */
#include "Quenlor6/weather/ui/WxsGraphPropertiesDlg.h"

#include "platform/wx/ColourButton.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// The style leaves the field editable, so a user can type text that is not in items. The parent
// window owns the box and deletes it.
wxComboBox* ListBox(wxWindow* parent, int id, const std::vector<std::string>& items, int width) {
    auto* box =
        new wxComboBox(parent, id, "", wxDefaultPosition, wxSize(width, -1), 0, nullptr, wxCB_DROPDOWN);
    for (const std::string& item : items)
        box->Append(wxString::FromUTF8(item));
    return box;
}

// Selects the item equal to text, letter case included. Empty or unlisted text leaves the field
// blank, and ChangeValue does so without sending a text event.
void ShowText(wxComboBox* box, const std::string& text) {
    const int index = box->FindString(wxString::FromUTF8(text), true);
    if (!text.empty() && index != wxNOT_FOUND)
        box->SetSelection(index);
    else
        box->ChangeValue("");
}

// Reads the field rather than the selection, so typed text reaches ApplyGraphProperties even when
// it matches no item.
std::string Text(const wxComboBox* box) {
    return box->GetValue().utf8_string();
}

} // namespace

// Keeps a reference to graphSettings, which must outlive the dialog, and takes the parent as the
// window to repaint.
CWxsGraphPropertiesDlg::CWxsGraphPropertiesDlg(wxWindow* parent, CWxGraphSettings& graphSettings)
    : wxDialog(parent, IDD_WXS_GRAPH_PROPERTIES, "WXS Graph Properties"), settings(graphSettings),
      graphWindow(parent) {
    const char* rows[5] = {"Temperature:", "Relative Humidity:", "Winds:", "Cloud Cover:", "Precipitation:"};
    const char* names[5] = {"Temperature", "RH", "Wind", "Cloud Cover", "Precipitation"};
    const int colourIds[5] = {1440, 1441, 1442, 1443, 1444};
    const int lineIds[5] = {1445, 1446, 1447, 1448, 1449};
    // Four ids only: the precipitation row has a hatch list (1465) where the other rows have a
    // width list.
    const int widthIds[4] = {1452, 1455, 1458, 1461};
    const int styleIds[5] = {1454, 1457, 1460, 1463, 1464};
    const GraphPropertiesState state = LoadGraphProperties(settings);

    // The sizer fills five columns from left to right, so a cell's place follows from the order of
    // the Add calls. The headings take the first row, and each pass of the loop below must add
    // exactly five cells or the later rows shift.
    auto* table = new wxFlexGridSizer(5, 6, 8);
    for (const char* heading : {"Variable", "Color", "Width", "Horizontal Line Color", "Style"})
        table->Add(new wxStaticText(this, wxID_ANY, heading));
    for (int i = 0; i < 5; ++i) {
        table->Add(new wxStaticText(this, wxID_ANY, rows[i]), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        varColour[i] = new ColourButton(this, colourIds[i], settings.VarColor[i]);
        varColour[i]->EnableAutomatic(std::string("Default ") + names[i] + " Color",
                                      settings.DefaultVarColor[i]);
        varColour[i]->SetColour(state.varColor[i]);
        table->Add(varColour[i]);
        if (i < 4) {
            widthBox[i] = ListBox(this, widthIds[i], GraphWidthItems(), 60);
            ShowText(widthBox[i], state.widthText[i]);
            table->Add(widthBox[i]);
        } else {
            // The precipitation row's hatch list has its own heading in the width column.
            auto* hatchColumn = new wxBoxSizer(wxVERTICAL);
            hatchColumn->Add(new wxStaticText(this, wxID_ANY, "Style"));
            hatchBox = ListBox(this, 1465, GraphHatchItems(), 170);
            ShowText(hatchBox, state.hatchText);
            hatchColumn->Add(hatchBox);
            table->Add(hatchColumn);
        }
        hLineColour[i] = new ColourButton(this, lineIds[i], settings.HLineColor[i]);
        hLineColour[i]->EnableAutomatic(std::string("Default ") + names[i] + " Horizontal Line Color",
                                        settings.DefaultHLineColor[i]);
        hLineColour[i]->SetColour(state.hLineColor[i]);
        table->Add(hLineColour[i]);
        styleBox[i] = ListBox(this, styleIds[i], GraphLineStyleItems(), 110);
        ShowText(styleBox[i], state.styleText[i]);
        table->Add(styleBox[i]);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(table, 0, wxALL, 10);
    auto* vertical = new wxBoxSizer(wxHORIZONTAL);
    vertical->Add(new wxStaticText(this, wxID_ANY, "Vertical Lines:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                  4);
    vLineOptionBox = ListBox(this, 1468, GraphVerticalLineItems(), 130);
    ShowText(vLineOptionBox, state.vLineOptionText);
    vertical->Add(vLineOptionBox);
    vertical->Add(new wxStaticText(this, wxID_ANY, "Color:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT,
                  6);
    vLineColour = new ColourButton(this, 1450, settings.VLineColor);
    vLineColour->EnableAutomatic("Default Vertical Line Color", settings.DefaultVLineColor);
    vLineColour->SetColour(state.vLineColor);
    vertical->Add(vLineColour);
    vertical->Add(new wxStaticText(this, wxID_ANY, "Width:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT,
                  6);
    vLineWidthBox = ListBox(this, 1467, GraphWidthItems(), 60);
    ShowText(vLineWidthBox, state.vLineWidthText);
    vertical->Add(vLineWidthBox);
    column->Add(vertical, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, 1023, "Apply"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    column->Add(buttons, 0, wxALIGN_CENTER | wxALL, 4);
    SetSizerAndFit(column);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); }, 1023);
    // The handler does not skip the event, so the dialog's own OK handling does not run as well;
    // the settings are stored before the modal loop ends. Cancel has no handler here and leaves
    // the results of an earlier Apply in place.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            OnApply();
            EndModal(wxID_OK);
        },
        wxID_OK);
}

void CWxsGraphPropertiesDlg::OnApply() {
    GraphPropertiesState state;
    for (int i = 0; i < 5; ++i) {
        state.varColor[i] = varColour[i]->GetColour();
        state.hLineColor[i] = hLineColour[i]->GetColour();
        state.styleText[i] = Text(styleBox[i]);
    }
    for (int i = 0; i < 4; ++i)
        state.widthText[i] = Text(widthBox[i]);
    state.hatchText = Text(hatchBox);
    state.vLineOptionText = Text(vLineOptionBox);
    state.vLineWidthText = Text(vLineWidthBox);
    state.vLineColor = vLineColour->GetColour();
    ApplyGraphProperties(state, settings);
    // Refresh only marks the window for painting; Update paints it at once, so the new look shows
    // while the dialog is still open.
    if (graphWindow) {
        graphWindow->Refresh();
        graphWindow->Update();
    }
}
