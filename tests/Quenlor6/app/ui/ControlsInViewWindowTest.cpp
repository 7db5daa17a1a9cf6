// Every dialog, sheet and page the program's commands open, as they open, on the screen the test
// runs on (registered at the program's default screen and on 1280 x 800): each control lies inside
// its window and its parent, every label and grid heading has the room its text needs, and the
// window fits on the screen.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "platform/core/Ui.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/glcanvas.h>
#include <wx/grid.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;

std::string Describe(wxWindow* window) {
    std::string text = wxString(window->GetClassInfo()->GetClassName()).utf8_string();
    const wxString label = window->GetLabel();
    if (!label.empty())
        text += " \"" + label.utf8_string() + "\"";
    return text + " (id " + std::to_string(window->GetId()) + ")";
}

std::string Text(const wxRect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

// GTK reports a static box's screen place and client origin below its frame; it lies where its
// parent put it, and its controls belong inside its frame.
wxRect ScreenRect(wxWindow* window) {
    if (dynamic_cast<wxStaticBox*>(window) && window->GetParent())
        return wxRect(window->GetParent()->ClientToScreen(window->GetPosition()), window->GetSize());
    return window->GetScreenRect();
}

wxRect ClientOnScreen(wxWindow* window) {
    if (dynamic_cast<wxStaticBox*>(window))
        return ScreenRect(window);
    return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

bool Inside(const wxRect& outer, const wxRect& inner) {
    const int slack = 1;
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.GetRight() <= outer.GetRight() + slack && inner.GetBottom() <= outer.GetBottom() + slack;
}

// Windows whose children move inside a scrolled area of their own, or that draw their own items.
bool ScrollsItsOwn(wxWindow* window) {
    return dynamic_cast<wxGrid*>(window) || dynamic_cast<wxScrolledWindow*>(window) ||
           dynamic_cast<wxScrolledCanvas*>(window) || dynamic_cast<wxListCtrl*>(window) ||
           dynamic_cast<wxTreeCtrl*>(window) || dynamic_cast<wxGLCanvas*>(window);
}

void CheckChildren(wxWindow* parent, const std::string& where, std::vector<std::string>& faults) {
    const wxRect room = ClientOnScreen(parent);
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShownOnScreen())
            continue;
        const wxRect rect = ScreenRect(child);
        if (rect.width > 0 && rect.height > 0 && !Inside(room, rect))
            faults.push_back(where + ": " + Describe(child) + " " + Text(rect) + " lies outside " +
                             Describe(parent) + " " + Text(room));
        const bool labelled = dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxButton*>(child) ||
                              dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxRadioButton*>(child);
        if (labelled && !child->GetLabel().empty() && !child->HasFlag(wxST_ELLIPSIZE_END) &&
            !child->HasFlag(wxST_ELLIPSIZE_MIDDLE) && !child->HasFlag(wxST_ELLIPSIZE_START)) {
            const wxSize best = child->GetBestSize();
            if (child->GetSize().x < best.x - 1 || child->GetSize().y < best.y - 2)
                faults.push_back(where + ": " + Describe(child) + " is cut (" +
                                 std::to_string(child->GetSize().x) + "x" +
                                 std::to_string(child->GetSize().y) + " of " + std::to_string(best.x) + "x" +
                                 std::to_string(best.y) + ")");
        }
        if (auto* grid = dynamic_cast<wxGrid*>(child)) {
            for (int c = 0; c < grid->GetNumberCols(); ++c) {
                const wxString heading = grid->GetColLabelValue(c);
                if (grid->GetColSize(c) > 0 && grid->GetTextExtent(heading).x + 4 > grid->GetColSize(c))
                    faults.push_back(where + ": heading \"" + heading.utf8_string() + "\" of " +
                                     Describe(grid) + " is cut");
            }
        }
        if (!ScrollsItsOwn(child))
            CheckChildren(child, where, faults);
    }
}

// The window as shown, then each page of each of its notebooks.
int CheckWindow(wxTopLevelWindow* window, std::vector<std::string>& faults) {
    const std::string title = window->GetTitle().utf8_string();
    const int display = wxDisplay::GetFromWindow(window);
    const wxRect screen =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    if (!Inside(screen, window->GetScreenRect()))
        faults.push_back(title + ": the window does not fit on the screen");
    int pages = 0;
    std::vector<wxBookCtrlBase*> books;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
        for (wxWindow* child : w->GetChildren())
            if (!child->IsTopLevel()) {
                if (auto* book = dynamic_cast<wxBookCtrlBase*>(child))
                    books.push_back(book);
                find(child);
            }
    };
    find(window);
    CheckChildren(window, title, faults);
    for (wxBookCtrlBase* book : books) {
        const int first = book->GetSelection();
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            book->SetSelection(i);
            // As the user sees it: once the toolkit has placed the page.
            Pump(10);
            ++pages;
            CheckChildren(window, title + " / " + book->GetPageText(i).utf8_string(), faults);
        }
        if (first >= 0)
            book->SetSelection(static_cast<size_t>(first));
    }
    return pages;
}

class ControlsInViewTest : public wxtest::ProgramTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-in-view"));
        Pump();
    }

    static void TearDownTestSuite() { Stop(); }

    // Sends the command as its menu would and checks the modal window it opens, then cancels it.
    void Open(wxWindow* target, int id) {
        bool seen = false;
        wxTheApp->CallAfter([this, &seen] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxDialog*>(window);
                if (!dialog || !dialog->IsModal() || !dialog->IsShown())
                    continue;
                seen = true;
                ++windows;
                Pump(10);
                pages += CheckWindow(dialog, faults);
                wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                cancel.SetEventObject(dialog);
                if (!dialog->FindWindow(wxID_CANCEL) || !dialog->GetEventHandler()->ProcessEvent(cancel) ||
                    dialog->IsModal())
                    if (dialog->IsModal())
                        dialog->EndModal(wxID_CANCEL);
                return;
            }
        });
        wxCommandEvent event(wxEVT_MENU, WxId(id));
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
        Pump();
        EXPECT_TRUE(seen) << "command " << id << " opened no window";
    }

    std::vector<std::string> faults;
    int windows = 0;
    int pages = 0;
};

} // namespace

TEST_F(ControlsInViewTest, EveryWindowOfTheCommandsShowsAllItsControls) {
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    for (int id : {cmd::EditPreferences, cmd::ColorRamps, cmd::PredefinedLegends, cmd::ConvertWtrWnd,
                   cmd::CreateLandscapeFile, cmd::ConvertLcpToGeoTiff, cmd::AppAbout})
        Open(child, id);
    for (int id :
         {doccmd::LandscapeProperties, doccmd::ProjectProperties, doccmd::EditLandscape, doccmd::Contour,
          doccmd::ThemeStatistics, doccmd::NewQuenlorRun, doccmd::NewVantrelRun, doccmd::NewSpatialZelomRun})
        Open(child, id);
    // The count for the record.
    std::printf("%d windows with %d pages checked on a %dx%d screen\n", windows, pages,
                wxDisplay(0u).GetGeometry().width, wxDisplay(0u).GetGeometry().height);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}
