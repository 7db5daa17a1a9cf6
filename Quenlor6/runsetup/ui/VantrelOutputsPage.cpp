/*
 * Shows the output choices as two columns of check boxes with buttons to select or remove them
 * all. One index ties everything together: the box's id and text, its control and its value in the
 * rules share it. Clicks go to the rules, and ExchangeIn and ExchangeOut copy the whole set each
 * way.
 */
#include "Quenlor6/runsetup/ui/VantrelOutputsPage.h"

#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

void CVantrelOutputsPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* outputs = new wxStaticBoxSizer(wxVERTICAL, this, "Outputs");
    wxWindow* outputsBox = outputs->GetStaticBox();
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    // Boxes 0 to 6 go in the left column and the rest in the right, so box 7 heads the second
    // column.
    for (int box = 0; box < VantrelOutputBoxCount; ++box) {
        const VantrelOutputBoxInfo& info = GetVantrelOutputBoxInfo(box);
        boxes[box] = new wxCheckBox(outputsBox, info.controlId, info.text);
        (box < 7 ? left : right)->Add(boxes[box], 0, wxALL, 2);
    }
    outputs->Add(SideBySide(left, right, 24), 0, wxALL, 4);
    const SelectionButtons selection =
        MakeSelectionButtons(outputsBox, VantrelSelectAllId, VantrelRemoveAllId);
    selectAllButton = selection.selectAll;
    removeAllButton = selection.removeAll;
    outputs->Add(selection.sizer, 0, wxALIGN_CENTER | wxALL, 4);
    top->Add(outputs, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

void CVantrelOutputsPage::Build() {

    // The index is captured by value, since the loop variable is gone by the time a box is
    // clicked.
    for (int box = 0; box < VantrelOutputBoxCount; ++box)
        OnTick(boxes[box], [this, box](bool) { rules.OnBoxClicked(box); });
    OnClick(selectAllButton, [this] { rules.SelectAll(); });
    OnClick(removeAllButton, [this] { rules.RemoveAll(); });

    rules.AttachWindow(this);
    rules.LoadFromRun();
}

bool CVantrelOutputsPage::ExchangeIn() {
    // Before the controls exist the rules keep their values, and true lets the caller carry on.
    if (!IsCreated() || !boxes[0])
        return true;
    for (int box = 0; box < VantrelOutputBoxCount; ++box)
        rules.boxes[box] = boxes[box]->GetValue() ? 1 : 0;
    return true;
}

void CVantrelOutputsPage::ExchangeOut() {
    if (!IsCreated() || !boxes[0])
        return;
    for (int box = 0; box < VantrelOutputBoxCount; ++box)
        boxes[box]->SetValue(rules.boxes[box] != 0);
}
