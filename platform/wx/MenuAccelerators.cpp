#include "platform/wx/MenuAccelerators.h"

#include <memory>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/mdi.h>
#include <wx/menu.h>

namespace {

int KeyFlags(const wxKeyEvent& event) {
    int flags = 0;
    if (event.ControlDown())
        flags |= wxACCEL_CTRL;
    if (event.AltDown())
        flags |= wxACCEL_ALT;
    if (event.ShiftDown())
        flags |= wxACCEL_SHIFT;
    return flags;
}

// The item of the menu (its submenus included) whose shortcut is the key; 0 when none is.
int FindAccelerated(const wxMenu& menu, int flags, int key) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (const wxMenu* sub = item->GetSubMenu()) {
            if (const int id = FindAccelerated(*sub, flags, key))
                return id;
            continue;
        }
        const std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (accel && accel->GetFlags() == flags && accel->GetKeyCode() == key)
            return item->GetId();
    }
    return 0;
}

// The frame whose menu bar the user sees: an MDI parent shows its active child's bar (the project's
// menus, with Save) in place of its own.
wxFrame* ShownMenuFrame(wxFrame* frame) {
    if (auto* parent = wxDynamicCast(frame, wxMDIParentFrame))
        if (wxMDIChildFrame* child = parent->GetActiveChild(); child && child->GetMenuBar())
            return child;
    return frame;
}

} // namespace

void ForwardMenuAccelerators(wxWindow& window) {
    window.Bind(wxEVT_CHAR_HOOK, [&window](wxKeyEvent& event) {
        event.Skip();
        const int flags = KeyFlags(event);
        // Plain keys and Shift+key belong to the window's own controls.
        if (!(flags & (wxACCEL_CTRL | wxACCEL_ALT)))
            return;
        auto* top = wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame) : nullptr;
        if (!top || top == &window)
            return;
        wxFrame* frame = ShownMenuFrame(top);
        if (!frame->GetMenuBar())
            return;
        int key = event.GetKeyCode();
        if (key >= 'a' && key <= 'z')
            key += 'A' - 'a';
        wxMenuBar* bar = frame->GetMenuBar();
        int id = 0;
        for (size_t i = 0; i < bar->GetMenuCount() && !id; ++i)
            id = FindAccelerated(*bar->GetMenu(i), flags, key);
        if (!id)
            return;
        // The items' states as the menus would show them now.
        bar->UpdateMenus();
        if (!bar->IsEnabled(id))
            return;
        event.Skip(false);
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(command);
    });
}
