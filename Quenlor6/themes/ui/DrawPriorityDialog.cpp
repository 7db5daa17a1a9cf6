/*
 * Lets the user reorder a list of names and records the result as a permutation instead of
 * changing the names. The constructor fills the list box through LineText, and each move button
 * ends in OnMove, which shifts the shown line and its entry in order together. The two must stay
 * in step, because Order() is how the caller learns what was moved.
 */
#include "Quenlor6/themes/ui/DrawPriorityDialog.h"

#include "platform/wx/DialogButtons.h"
#include "platform/wx/ReorderButtons.h"

#include <numeric>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

enum { IdList = 1095, IdHelp = 1100 };
// A list line holds at most this many characters before it is shortened to the list's width.
constexpr size_t MaxLineChars = 259;

} // namespace

CDrawPriorityDialog::CDrawPriorityDialog(wxWindow* parent, const std::vector<std::string>& themeNames)
    : wxDialog(parent, wxID_ANY, "Set Overlay Theme Draw Priority"), names(themeNames),
      order(themeNames.size()) {
    // Starts as 0, 1, 2 and so on, which means nothing has moved yet.
    std::iota(order.begin(), order.end(), 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* note = new wxStaticText(this, wxID_ANY,
                                  "Configure overlay draw order. Themes at the top of the list will be drawn "
                                  "last and on top of themes lower on the list.",
                                  wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    note->Wrap(340);
    top->Add(note, 0, wxEXPAND | wxALL, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    list = new wxListBox(this, IdList, wxDefaultPosition, wxSize(300, 220));
    row->Add(list, 1, wxEXPAND | wxALL, 4);
    auto* moves = new wxBoxSizer(wxVERTICAL);
    platform::AddReorderButtons(this, moves, [this](platform::ReorderMove move) { OnMove(move); });
    row->Add(moves, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    platform::AddOkCancelHelp(this, top, IdHelp, 6, [this] {
        if (ShowHelp)
            ShowHelp(9);
    });
    SetSizerAndFit(top);

    // Filled after the sizer has sized the list, since LineText measures its client width.
    for (size_t i = 0; i < names.size(); ++i)
        list->Append(LineText(static_cast<int>(i)));
}

wxString CDrawPriorityDialog::LineText(int entry) const {
    std::string name = names[static_cast<size_t>(entry)];
    if (name.size() > MaxLineChars)
        name.resize(MaxLineChars);
    wxClientDC dc(const_cast<CDrawPriorityDialog*>(this));
    // The 4 pixels leave a small margin; the floor of 20 keeps the width positive when the list is
    // still tiny.
    const int width = std::max(list->GetClientSize().GetWidth() - 4, 20);
    return wxControl::Ellipsize(wxString::FromUTF8(name), dc, wxELLIPSIZE_MIDDLE, width);
}

void CDrawPriorityDialog::Select(int line) {
    list->SetSelection(line);
}

void CDrawPriorityDialog::OnMove(platform::ReorderMove move) {
    const int selection = list->GetSelection();
    const auto target = platform::ReorderTarget(move, selection, static_cast<int>(list->GetCount()));
    if (!target)
        return;
    wxBusyCursor wait;
    const wxString text = list->GetString(static_cast<unsigned>(selection));
    platform::MoveItem(order, selection, *target);
    list->Delete(static_cast<unsigned>(selection));
    list->Insert(text, static_cast<unsigned>(*target));
    list->SetSelection(*target);
}
