#pragma once
// A window test's user: the pointer moved and clicked, keys pressed and text typed through the
// display (wxUIActionSimulator), never into the controls' values.

#include "tests/support/WxPump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/toplevel.h>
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

// The "-" arrow of a spin button clicked with the pointer (the left half in GTK 3).
inline void ClickDownArrow(wxWindow* button) {
    const wxRect arrows = button->GetScreenRect();
    wxUIActionSimulator user;
    user.MouseMove(arrows.GetLeft() + arrows.GetWidth() / 4, arrows.GetTop() + arrows.GetHeight() / 2);
    Pump(3);
    user.MouseClick();
    Pump(10);
}

// Each shown control of the window, at any depth, that does not lie whole inside its parent's
// client area, or the window itself when it does not lie inside the work area of its screen.
inline std::vector<std::string> ControlsOutOfView(wxTopLevelWindow* window) {
    std::vector<std::string> faults;
    const int display = wxDisplay::GetFromWindow(window);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxRect frame = window->GetScreenRect();
    if (!area.Contains(frame))
        faults.push_back("the window (" + std::to_string(frame.x) + "," + std::to_string(frame.y) + " " +
                         std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                         ") lies outside the work area");
    auto name = [](wxWindow* w) {
        const std::string label = w->GetLabel().utf8_string();
        return wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " " + std::to_string(w->GetId()) +
               (label.empty() ? "" : " \"" + label + "\"");
    };
    std::function<void(wxWindow*)> check = [&](wxWindow* parent) {
        const wxRect client(parent->ClientToScreen(wxPoint(0, 0)), parent->GetClientSize());
        for (wxWindow* child : parent->GetChildren()) {
            if (child->IsTopLevel() || !child->IsShown())
                continue;
            const wxRect rect = child->GetScreenRect();
            const std::string where = " (" + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                                      std::to_string(rect.width) + "x" + std::to_string(rect.height) + ")";
            if (!client.Contains(rect))
                faults.push_back(name(child) + where + " is cut by its window");
            else if (!area.Contains(rect))
                faults.push_back(name(child) + where + " lies off the screen");
            check(child);
        }
    };
    check(window);
    return faults;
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

// Whether a pop-up menu (an open choice's list among them) holds the pointer and the keys. The toolkit's
// development headers are not part of the build: its two calls are taken from the toolkit loaded.
inline bool MenuOpen() {
    using WidgetFunction = void* (*)();
    using TypeFunction = unsigned long (*)();
    using IsAFunction = int (*)(void*, unsigned long);
    static const auto grabbing =
        reinterpret_cast<WidgetFunction>(dlsym(RTLD_DEFAULT, "gtk_grab_get_current"));
    static const auto menuType =
        reinterpret_cast<TypeFunction>(dlsym(RTLD_DEFAULT, "gtk_menu_shell_get_type"));
    static const auto isA = reinterpret_cast<IsAFunction>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    if (!grabbing || !menuType || !isA)
        return false;
    void* widget = grabbing();
    return widget && isA(widget, menuType());
}

// A choice opened with a click, stepped to the item with the arrow keys and taken with Enter; each
// key once the list shows, as a user waits for it.
inline void ChooseItem(wxChoice* choice, const wxString& item) {
    const int wanted = choice->FindString(item);
    ASSERT_NE(wanted, wxNOT_FOUND) << item;
    const int current = std::max(choice->GetSelection(), 0);
    ClickOn(choice);
    ASSERT_TRUE(PumpUntil(MenuOpen)) << "the list of the choice did not open";
    wxUIActionSimulator user;
    for (int i = current; i < wanted; ++i)
        user.Char(WXK_DOWN);
    for (int i = wanted; i < current; ++i)
        user.Char(WXK_UP);
    user.Char(WXK_RETURN);
    PumpUntil([&] { return !MenuOpen() && choice->GetStringSelection() == item; });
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
