#pragma once
// A window test's user: the pointer moved and clicked, keys pressed and text typed through the
// display (wxUIActionSimulator), never into the controls' values.

#include "tests/support/WxPump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/uiaction.h>
#include <wx/window.h>

namespace wxtest {

// The pointer moved onto a point of the window (its middle when none is given) and clicked.
inline void ClickOn(wxWindow* window, std::optional<wxPoint> at = std::nullopt) {
    const wxRect rect = window->GetScreenRect();
    const wxPoint point =
        at ? window->ClientToScreen(*at) : rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
    wxUIActionSimulator user;
    user.MouseMove(point);
    Pump(3);
    user.MouseClick();
    Pump(5);
}

// The "+" arrow of a spin button clicked with the pointer (GTK 3 puts "+" on the right half).
inline void ClickUpArrow(wxWindow* button) {
    const wxRect arrows = button->GetScreenRect();
    wxUIActionSimulator user;
    user.MouseMove(arrows.GetRight() - arrows.GetWidth() / 4, arrows.GetTop() + arrows.GetHeight() / 2);
    Pump(3);
    user.MouseClick();
    Pump(10);
}

// The window's child with this id clicked. Wrap in ASSERT_NO_FATAL_FAILURE where it matters.
inline void ClickButton(wxWindow* parent, int id) {
    wxWindow* button = parent->FindWindow(id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    ClickOn(button);
}

// A text box clicked, its text selected with Ctrl+A and typed over.
inline void TypeOver(wxWindow* box, const std::string& text) {
    ClickOn(box);
    wxUIActionSimulator user;
    user.Char('a', wxMOD_CONTROL);
    Pump(2);
    user.Text(text.c_str());
    Pump(5);
}

// A choice opened with a click, stepped to the item with the arrow keys and taken with Enter.
inline void ChooseItem(wxChoice* choice, const wxString& item) {
    const int wanted = choice->FindString(item);
    ASSERT_NE(wanted, wxNOT_FOUND) << item;
    const int current = std::max(choice->GetSelection(), 0);
    ClickOn(choice);
    Pump(10);
    wxUIActionSimulator user;
    for (int i = current; i < wanted; ++i)
        user.Char(WXK_DOWN);
    for (int i = wanted; i < current; ++i)
        user.Char(WXK_UP);
    user.Char(WXK_RETURN);
    Pump(10);
    EXPECT_EQ(choice->GetStringSelection(), item);
}

// The middle of a grid cell clicked.
inline void ClickCell(wxGrid* grid, int row, int col) {
    grid->MakeCellVisible(row, col);
    Pump(2);
    const wxRect cell = grid->CellToRect(row, col);
    ClickOn(grid->GetGridWindow(), grid->CalcScrolledPosition(cell.GetPosition()) +
                                       wxPoint(cell.GetWidth() / 2, cell.GetHeight() / 2));
}

// A grid cell clicked and typed into, the edit ended with Enter.
inline void TypeIntoCell(wxGrid* grid, int row, int col, const std::string& text) {
    ClickCell(grid, row, col);
    wxUIActionSimulator user;
    user.Text(text.c_str());
    user.Char(WXK_RETURN);
    Pump(5);
}

} // namespace wxtest
