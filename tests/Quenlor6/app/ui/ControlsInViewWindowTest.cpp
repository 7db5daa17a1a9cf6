// Every dialog, sheet and page the program's commands open, as they open, on the screen the test
// runs on (registered at the program's default screen and on 1280 x 800): each control lies inside
// its window and its parent, every label and grid heading has the room its text needs, and the
// window fits on the screen. The windows that open from other windows, the tree or the map are
// reached as the user reaches them.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ui/LegendDialog.h"
#include "Quenlor6/document/ui/LegendEditors.h"
#include "Quenlor6/document/ui/PointDialog.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/runsetup/ui/FuelMoisturesDialog.h"
#include "Quenlor6/runsetup/ui/MttPages.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/runsetup/ui/VantrelFbInputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelRunSheet.h"
#include "Quenlor6/runsetup/ui/ZelomPages.h"
#include "Quenlor6/runsetup/ui/ZelomRunSheet.h"
#include "Quenlor6/themes/ui/ColorControls.h"
#include "Quenlor6/themes/ui/ColorRampDialogs.h"
#include "Quenlor6/themes/ui/DrawPriorityDialog.h"
#include "Quenlor6/themes/ui/VectorStyleDialogs.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "Quenlor6/weather/ui/AtmDialog.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/RecordDateDlg.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "Quenlor6/weather/ui/WxsBulkEditDlg.h"
#include "Quenlor6/weather/ui/WxsGraphDlg.h"
#include "Quenlor6/weather/ui/WxsGraphPropertiesDlg.h"
#include "platform/core/Ui.h"
#include "platform/wx/MenuButton.h"
#include "tests/Quenlor6/runsetup/PointShapefile.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ScreenFrame.h"
#include "tests/support/TreePopup.h"
#include "tests/support/UserInput.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/glcanvas.h>
#include <wx/grid.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;
using wxtest::Send;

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

// The room a parent gives its children: its client area, or all of its scrolled area.
wxRect ChildRoom(wxWindow* parent) {
    if (auto* scrolled = dynamic_cast<wxScrollHelper*>(parent))
        return wxRect(parent->ClientToScreen(scrolled->CalcScrolledPosition(wxPoint(0, 0))),
                      parent->GetVirtualSize());
    return ClientOnScreen(parent);
}

void CheckChildren(wxWindow* parent, const std::string& where, std::vector<std::string>& faults) {
    const wxRect room = ChildRoom(parent);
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
            // Headings are drawn in the label font, with a margin on each side.
            wxClientDC dc(grid->GetGridColLabelWindow());
            dc.SetFont(grid->GetLabelFont());
            for (int c = 0; c < grid->GetNumberCols(); ++c) {
                const wxString heading = grid->GetColLabelValue(c);
                if (grid->GetColSize(c) > 0 && dc.GetMultiLineTextExtent(heading).x + 6 > grid->GetColSize(c))
                    faults.push_back(where + ": heading \"" + heading.utf8_string() + "\" of " +
                                     Describe(grid) + " is cut");
            }
        }
        if (!ScrollsItsOwn(child))
            CheckChildren(child, where, faults);
    }
}

// The shown control lowest on the page (then rightmost), inner controls included.
wxWindow* LastControl(wxWindow* page) {
    wxWindow* last = nullptr;
    std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            if (child->IsTopLevel() || !child->IsShownOnScreen() || dynamic_cast<wxStaticBox*>(child))
                continue;
            const wxRect rect = ScreenRect(child);
            if (rect.width <= 0 || rect.height <= 0)
                continue;
            if (!last || rect.GetBottom() > ScreenRect(last).GetBottom() ||
                (rect.GetBottom() == ScreenRect(last).GetBottom() &&
                 rect.GetRight() > ScreenRect(last).GetRight()))
                last = child;
            if (!ScrollsItsOwn(child))
                walk(child);
        }
    };
    walk(page);
    return last;
}

// The page's last control in view as the user gets it there: the page scrolled to its end when it
// scrolls, the control then inside the page's visible part, the window and the screen.
void CheckLastControl(wxTopLevelWindow* window, wxWindow* page, const wxRect& screen,
                      const std::string& where, std::vector<std::string>& faults) {
    auto* scrolled = dynamic_cast<wxScrollHelper*>(page);
    if (scrolled) {
        scrolled->Scroll(0, page->GetVirtualSize().y);
        Pump(5);
    }
    wxWindow* last = LastControl(page);
    if (last) {
        const wxRect rect = ScreenRect(last);
        const wxRect seen = ClientOnScreen(page).Intersect(window->GetScreenRect()).Intersect(screen);
        if (!Inside(seen, rect))
            faults.push_back(where + ": the last control " + Describe(last) + " " + Text(rect) +
                             " is not in view (visible part " + Text(seen) + ")");
    }
    if (scrolled) {
        scrolled->Scroll(0, 0);
        Pump(2);
    }
}

// Every tab of the book in view: each answers a hit on the tab strip inside the book.
void CheckTabs(wxBookCtrlBase* book, const wxRect& screen, const std::string& where,
               std::vector<std::string>& faults) {
    if (book->GetPageCount() < 2)
        return;
    // A book with more tabs than a screen's width holds (the preferences' 54) scrolls them.
    int texts = 0;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        texts += book->GetTextExtent(book->GetPageText(i)).x;
    if (texts > screen.width)
        return;
    std::vector<bool> seen(book->GetPageCount(), false);
    const wxSize size = book->GetSize();
    const wxRect page = book->GetPage(0)->GetRect();
    // The strip lies above the pages (tabs at the top, the toolkit's default).
    for (int y = 2; y < std::max(page.y, 8); y += 3)
        for (int x = 1; x < size.x - 1; x += 3) {
            long flags = 0;
            const int hit = book->HitTest(wxPoint(x, y), &flags);
            if (hit >= 0 && hit < static_cast<int>(seen.size()) &&
                (flags & (wxBK_HITTEST_ONLABEL | wxBK_HITTEST_ONICON | wxBK_HITTEST_ONITEM)))
                seen[static_cast<size_t>(hit)] = true;
        }
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            faults.push_back(where + ": tab \"" + book->GetPageText(i).utf8_string() + "\" is not in view");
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
        CheckTabs(book, screen, title, faults);
        const int first = book->GetSelection();
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            book->SetSelection(i);
            // As the user sees it: once the toolkit has placed the page.
            Pump(10);
            ++pages;
            const std::string where = title + " / " + book->GetPageText(i).utf8_string();
            CheckChildren(window, where, faults);
            CheckLastControl(window, book->GetPage(i), screen, where, faults);
        }
        if (first >= 0)
            book->SetSelection(static_cast<size_t>(first));
    }
    return pages;
}

// The middle of the tab's label, found where a hit on the strip lands on it.
std::optional<wxPoint> TabLabelPoint(wxBookCtrlBase* book, size_t index) {
    wxRect label;
    const int top = book->GetPage(0)->GetRect().y;
    for (int y = 1; y < std::max(top, 8); ++y)
        for (int x = 1; x < book->GetSize().x - 1; ++x) {
            long flags = 0;
            if (book->HitTest(wxPoint(x, y), &flags) == static_cast<int>(index) &&
                (flags & (wxBK_HITTEST_ONLABEL | wxBK_HITTEST_ONITEM)))
                label = label.IsEmpty() ? wxRect(x, y, 1, 1) : label.Union(wxRect(x, y, 1, 1));
        }
    if (label.IsEmpty())
        return std::nullopt;
    return label.GetPosition() + wxPoint(label.width / 2, label.height / 2);
}

// A click on the tab's label, as the user changes pages. Wrap in ASSERT_NO_FATAL_FAILURE.
void ClickTab(wxBookCtrlBase* book, size_t index) {
    const std::optional<wxPoint> at = TabLabelPoint(book, index);
    ASSERT_TRUE(at) << "tab \"" << book->GetPageText(index) << "\" is not in view";
    wxtest::ClickOn(book, *at);
    Pump(10);
    ASSERT_EQ(book->GetSelection(), static_cast<int>(index)) << "a click on tab " << index;
}

// Every shown control of the page, inner ones included; static boxes are frames, not controls.
std::vector<wxWindow*> PageControls(wxWindow* page) {
    std::vector<wxWindow*> controls;
    std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            if (child->IsTopLevel() || !child->IsShownOnScreen())
                continue;
            if (!dynamic_cast<wxStaticBox*>(child) && child->GetSize().x > 0 && child->GetSize().y > 0)
                controls.push_back(child);
            if (!ScrollsItsOwn(child))
                walk(child);
        }
    };
    walk(page);
    return controls;
}

// Each control of the page brought into view as far as the page scrolls (its top to the top of
// the view, as the scroll bar allows): it then lies whole inside the page's visible part, the
// window and the screen.
void CheckEveryControlReached(wxTopLevelWindow* window, wxWindow* page, const wxRect& screen,
                              const std::string& where, std::vector<std::string>& faults) {
    auto* scrolled = dynamic_cast<wxScrollHelper*>(page);
    const auto seen = [&] {
        return ClientOnScreen(page).Intersect(window->GetScreenRect()).Intersect(screen);
    };
    for (wxWindow* control : PageControls(page)) {
        if (!Inside(seen(), ScreenRect(control)) && scrolled) {
            int unitX = 0, unitY = 0;
            scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
            const wxPoint at =
                scrolled->CalcUnscrolledPosition(page->ScreenToClient(ScreenRect(control).GetPosition()));
            scrolled->Scroll(unitX > 0 ? at.x / unitX : -1, unitY > 0 ? at.y / unitY : -1);
            Pump(3);
        }
        if (!Inside(seen(), ScreenRect(control)))
            faults.push_back(where + ": " + Describe(control) + " " + Text(ScreenRect(control)) +
                             " cannot be brought into view (visible part " + Text(seen()) + ", page " +
                             std::to_string(page->GetVirtualSize().y) + " px high)");
    }
    if (scrolled) {
        scrolled->Scroll(0, 0);
        Pump(3);
    }
}

class ControlsInViewTest : public wxtest::ProgramTest {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-in-view")); }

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

    // Checks the window of type T that `open` shows, runs `inside` in it (the windows opened from
    // it), then closes it: Cancel for a modal one, Close for the others.
    template <typename T>
    void Check(const std::function<void()>& open, const std::function<void(T*)>& inside = nullptr) {
        const bool seen = wxtest::InShownWindow<T>(
            open,
            [&](T* window) {
                ++windows;
                pages += CheckWindow(window, faults);
                if (inside)
                    inside(window);
            },
            20);
        EXPECT_TRUE(seen) << typeid(T).name() << " did not open";
    }

    // Presses the button of that label in `window`.
    static void Press(wxWindow* window, const std::string& label) {
        std::function<wxButton*(wxWindow*)> find = [&](wxWindow* w) -> wxButton* {
            for (wxWindow* child : w->GetChildren()) {
                if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == label)
                    return button;
                if (wxButton* inner = child->IsTopLevel() ? nullptr : find(child))
                    return inner;
            }
            return nullptr;
        };
        wxButton* button = find(window);
        ASSERT_NE(button, nullptr) << "no button " << label;
        Send(button, wxEVT_BUTTON, button->GetId());
    }

    // Define Ramp from the pop-up of the first two cells of the grid's column.
    static void DefineRamp(wxGrid* grid, int column) {
        ASSERT_GE(grid->GetNumberRows(), 2);
        grid->SelectBlock(0, column, 1, column);
        PopupMenuChooser = [](wxWindow&, wxMenu& menu) { return menu.FindItem("Define Ramp"); };
        wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, grid, 0, column);
        grid->GetEventHandler()->ProcessEvent(click);
        PopupMenuChooser = nullptr;
    }

    // The first tree item of the kind, its pop-up entry of that label chosen.
    void FromTree(int kind, const std::string& label) {
        auto* view = dynamic_cast<CQNL4WxView*>(app->GetMainFrame()->GetActiveChildFrame()->GetView());
        ASSERT_NE(view, nullptr);
        auto* tree = dynamic_cast<CQNL4View*>(view->Tree);
        ASSERT_NE(tree, nullptr);
        void* item = tree->Tree().FindItem([&](const CTreeItem& d) { return d.Kind == kind; });
        ASSERT_NE(item, nullptr) << "no tree item of kind " << kind;
        EXPECT_TRUE(wxtest::ChoosePopupEntry(*tree, wxtest::TreePopupOf(*tree, item), label))
            << label << " missing or greyed";
    }

    std::vector<std::string> faults;
    int windows = 0;
    int pages = 0;
};

} // namespace

TEST_F(ControlsInViewTest, EveryWindowOfTheCommandsShowsAllItsControls) {
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    for (int id : {cmd::EditPreferences, cmd::PredefinedLegends, cmd::ConvertWtrWnd, cmd::CreateLandscapeFile,
                   cmd::ConvertLcpToGeoTiff, cmd::AppAbout})
        Open(child, id);
    for (int id : {doccmd::LandscapeProperties, doccmd::ProjectProperties, doccmd::EditLandscape,
                   doccmd::Contour, doccmd::ThemeStatistics})
        Open(child, id);

    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    auto command = [child](int id) { return [child, id] { Send(child, wxEVT_MENU, WxId(id)); }; };
    const std::string samples = root + "/samples";
    // The windows that open from other windows, the tree and the map, as the user opens them.
    const std::vector<std::pair<const char*, std::function<void()>>> openers = {
        {"color ramps, the colours of a ramp",
         [&] {
             Check<CColorRampsDialog>(command(cmd::ColorRamps), [&](CColorRampsDialog* ramps) {
                 Press(ramps, "Add New");
                 CColorRampListBox* list = nullptr;
                 for (wxWindow* w : ramps->GetChildren())
                     if (auto* found = dynamic_cast<CColorRampListBox*>(w))
                         list = found;
                 ASSERT_NE(list, nullptr);
                 // The first ramp clicked, as the user picks the one to edit.
                 const wxRect first = list->GetItemRect(0);
                 wxtest::ClickOn(list, first.GetPosition() + wxPoint(first.width / 2, first.height / 2));
                 Check<CRampColorsDialog>([&] { Press(ramps, "Edit"); });
             });
         }},
        {"legend window, its legend editor and colour ramp",
         [&] {
             Check<CLegendDialog>(command(doccmd::ViewLegend), [&](CLegendDialog* legend) {
                 Check<CLegendCreatorDialog>(
                     [&] { Send(legend->TitleButton(), wxEVT_BUTTON, legend->TitleButton()->GetId()); },
                     [&](CLegendCreatorDialog* creator) {
                         Check<CRampDialog>([&] { DefineRamp(creator->Grid(), 1); });
                     });
             });
         }},
        {"point attributes from a double click on the map",
         [&] {
             auto* view = dynamic_cast<CQNL4WxView*>(child->GetView());
             ASSERT_NE(view, nullptr);
             auto* map = dynamic_cast<CMapView*>(view->Map);
             ASSERT_NE(map, nullptr);
             Check<CPointDialog>([&] {
                 wxMouseEvent click(wxEVT_LEFT_DCLICK);
                 click.SetPosition(wxPoint(map->GetClientSize().x / 2, map->GetClientSize().y / 2));
                 click.SetEventObject(map);
                 map->GetEventHandler()->ProcessEvent(click);
             });
         }},
        {"vector theme properties and draw priority from the tree",
         [&] {
             const double x = (doc->Header.EastEdge + doc->Header.WestEdge) / 2;
             const double y = (doc->Header.NorthEdge + doc->Header.SouthEdge) / 2;
             for (const char* name : {"/wells.shp", "/towers.shp"}) {
                 ui.pathLists.push_back({WritePointShapefile(root + name, x, y)});
                 Send(child, wxEVT_MENU, WxId(doccmd::NewVectorTheme));
                 Pump(5);
             }
             ASSERT_EQ(doc->VectorThemes.size(), 2u);
             Check<CVectorStyleDialog>([&] { FromTree(treekind::VectorTheme, "&Properties"); });
             Check<CDrawPriorityDialog>([&] { FromTree(treekind::VectorTheme, "&Arrange Vector Themes"); });
         }},
        {"wind vectors from the tree, their properties and legend editor",
         [&] {
             const std::string wind = root + "/wind.shp";
             SHPHandle shapes = SHPCreate(wind.c_str(), SHPT_POINT);
             DBFHandle table = DBFCreate((root + "/wind.dbf").c_str());
             ASSERT_TRUE(shapes && table);
             DBFAddField(table, "Windspd", FTDouble, 8, 2);
             DBFAddField(table, "Winddir", FTInteger, 4, 0);
             const CHeaderData& land = doc->Header;
             for (int i = 0; i < 3; ++i) {
                 double x = land.WestEdge + (land.EastEdge - land.WestEdge) * (i + 1) / 4;
                 double y = land.SouthEdge + (land.NorthEdge - land.SouthEdge) * (i + 1) / 4;
                 SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
                 SHPWriteObject(shapes, -1, point);
                 SHPDestroyObject(point);
                 DBFWriteDoubleAttribute(table, i, 0, 5.0 + i);
                 DBFWriteIntegerAttribute(table, i, 1, 90 * i);
             }
             SHPClose(shapes);
             DBFClose(table);
             ui.paths.push_back(wind);
             FromTree(treekind::WindVectorsGroup, "&New Wind Vector Theme");
             Pump(5);
             ASSERT_EQ(doc->WindVectorThemes.size(), 1u);
             Check<CWVLegendCreatorDialog>([&] { FromTree(treekind::WindVectorTheme, "&Properties"); });
             Check<CLegendDialog>(command(doccmd::ViewLegend), [&](CLegendDialog* legend) {
                 ASSERT_EQ(legend->Layout().windColumns.size(), 1u);
                 Check<CWVLegendCreatorDialog>(
                     [&] {
                         const int id = legend->Layout().windColumns[0].id;
                         wxWindow* button = legend->FindWindow(id);
                         ASSERT_NE(button, nullptr);
                         Send(button, wxEVT_BUTTON, id);
                     },
                     [&](CWVLegendCreatorDialog* editor) {
                         Check<CRampDialog>([&] { DefineRamp(editor->Grid(), 1); });
                         Check<CRampRelLengthDialog>([&] { DefineRamp(editor->Grid(), 2); });
                     });
             });
         }},
        {"run sheet: moisture and text editors, stream editor, graph and its options",
         [&] {
             Check<CRunSheet>(command(doccmd::NewQuenlorRun), [&](CRunSheet* sheet) {
                 ASSERT_TRUE(sheet->SelectPage(RunSheetPage::Inputs));
                 Pump(5);
                 wxWindow* page = sheet->inputsPage;
                 Check<CFuelMoisturesDialog>(
                     [&] { wxtest::ChooseFromMenuButton(page, 1477, "Create FMS File"); });
                 ui.paths.push_back(samples + "/sample.fms");
                 Check<CEditorDialog>([&] { wxtest::ChooseFromMenuButton(page, 1477, "Open FMS File"); });
                 Check<CWXSEditDialog>([&] {
                     Check<CRecordDateDlg>(
                         [&] { wxtest::ChooseFromMenuButton(page, 1476, "Create WXS File..."); },
                         [](CRecordDateDlg* dates) { Send(dates, wxEVT_BUTTON, wxID_OK); });
                 });
                 ui.paths.push_back(samples + "/sample.wxs");
                 Check<CWXSEditDialog>(
                     [&] { wxtest::ChooseFromMenuButton(page, 1476, "Open WXS File..."); },
                     [&](CWXSEditDialog* editor) {
                         Check<CWxsBulkEditDlg>([&] { Send(editor, wxEVT_BUTTON, IDC_WXS_BULK_EDIT); });
                         Check<CWxsGraphDlg>([&] { Send(editor, wxEVT_BUTTON, IDC_WXS_GRAPH); },
                                             [&](CWxsGraphDlg* graph) {
                                                 Check<CWxsGraphPropertiesDlg>(
                                                     [&] { Send(graph, wxEVT_BUTTON, 1469); });
                                             });
                     });
             });
         }},
        {"fire-growth and other run sheets", [&] {
             Check<CVantrelRunSheet>(command(doccmd::NewVantrelRun), [&](CVantrelRunSheet* sheet) {
                 ASSERT_TRUE(sheet->SelectPage(VantrelSheetPage::WeatherInputs));
                 Pump(5);
                 wxWindow* page = sheet->inputsPage;
                 auto* atm = dynamic_cast<wxRadioButton*>(page->FindWindow(1029));
                 ASSERT_NE(atm, nullptr);
                 wxtest::ClickOn(atm);
                 ui.paths.push_back(root + "/winds.atm");
                 Check<CAtmDialog>(
                     [&] { wxtest::ChooseFromMenuButton(page, 1479, "New Atmosphere Grid File"); });
             });
             Open(child, doccmd::NewSpatialZelomRun);
         }}};
    for (const auto& [name, open] : openers) {
        SCOPED_TRACE(name);
        open();
    }
    // The count for the record.
    std::printf("%d windows with %d pages checked on a %dx%d screen\n", windows, pages,
                wxDisplay(0u).GetGeometry().width, wxDisplay(0u).GetGeometry().height);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

// The sheet keeps its size, and its Launch button its place, from its opening on, whichever tab the
// user clicks or steps to with the keys; the travel-time page is shown again and again.
TEST_F(ControlsInViewTest, TheBasicRunSheetKeepsItsSizeAndItsLaunchButtonWhenTabsChange) {
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    Check<CRunSheet>(
        [child] { Send(child, wxEVT_MENU, WxId(doccmd::NewQuenlorRun)); },
        [&](CRunSheet* sheet) {
            wxNotebook* book = sheet->notebook;
            const wxSize size = sheet->GetSize();
            // The button is hidden on the first page; its text follows the page, its place does not move.
            wxPoint launch;
            const auto unmoved = [&](const std::string& after) {
                const int page = book->GetSelection();
                EXPECT_EQ(sheet->GetSize(), size) << after << " to page " << page;
                ASSERT_EQ(sheet->launchButton->IsShown(), page != static_cast<int>(RunSheetPage::Inputs));
                if (!sheet->launchButton->IsShown())
                    return;
                if (launch == wxPoint())
                    launch = sheet->launchButton->GetScreenPosition();
                EXPECT_EQ(sheet->launchButton->GetScreenPosition(), launch) << after << " to page " << page;
            };
            const auto clickTab = [&](RunSheetPage p) {
                const std::optional<wxPoint> at = TabLabelPoint(book, static_cast<size_t>(p));
                ASSERT_TRUE(at) << "tab " << static_cast<int>(p) << " is not in view";
                wxtest::ClickOn(book, *at);
                Pump(10);
                ASSERT_EQ(book->GetSelection(), static_cast<int>(p));
                unmoved("a click");
            };
            for (RunSheetPage p :
                 {RunSheetPage::Mtt, RunSheetPage::Inputs, RunSheetPage::Mtt, RunSheetPage::Outputs,
                  RunSheetPage::Mtt, RunSheetPage::Treatment, RunSheetPage::Mtt, RunSheetPage::Inputs})
                ASSERT_NO_FATAL_FAILURE(clickTab(p));
            // From the first page, Ctrl+Page Down and Ctrl+Page Up step from tab to tab.
            wxUIActionSimulator user;
            for (int key : {WXK_PAGEDOWN, WXK_PAGEDOWN, WXK_PAGEDOWN, WXK_PAGEUP, WXK_PAGEDOWN, WXK_PAGEUP,
                            WXK_PAGEUP, WXK_PAGEUP}) {
                const int before = book->GetSelection();
                user.Char(key, wxMOD_CONTROL);
                Pump(10);
                ASSERT_EQ(book->GetSelection(), before + (key == WXK_PAGEDOWN ? 1 : -1));
                ASSERT_NO_FATAL_FAILURE(unmoved("a key"));
            }
        });
}

// Each run sheet as a user meets it with the sample ignition and barrier files loaded and a round
// trip to its first page: a click on every tab leaves the sheet its size and its place, the Launch
// button its place, and every control of every page can be brought into view. A click on the
// travel-time page's "Select All", where only the top of the button shows, selects the outputs.
TEST_F(ControlsInViewTest, EveryRunSheetKeepsItsPlaceAndReachesEveryControlWithTheSampleFiles) {
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    const std::string samples = root + "/samples";
    const auto command = [child](int id) { return [child, id] { Send(child, wxEVT_MENU, WxId(id)); }; };

    // The sheet opens; `load` runs on the page of that index; the first page and back; then every
    // tab in turn, the sheet checked after each click.
    const auto tour = [&](RunSheetFrame* sheet, const std::string& name, int loadPage,
                          const std::function<void(wxWindow * page)>& load) {
        wxNotebook* book = sheet->notebook;
        const int display = wxDisplay::GetFromWindow(sheet);
        const wxRect screen =
            wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
        const wxRect opened = sheet->GetScreenRect();
        if (!Inside(screen, opened))
            faults.push_back(name + ": the sheet " + Text(opened) + " does not fit on the screen " +
                             Text(screen));
        std::optional<wxPoint> launch;
        const auto unmoved = [&](const std::string& after) {
            if (sheet->GetScreenRect() != opened)
                faults.push_back(name + ": the sheet is " + Text(sheet->GetScreenRect()) + " after " + after +
                                 ", " + Text(opened) + " when it opened");
            if (!sheet->launchButton->IsShown())
                return;
            if (!launch)
                launch = sheet->launchButton->GetScreenPosition();
            else if (sheet->launchButton->GetScreenPosition() != *launch)
                faults.push_back(name + ": the Launch button moved after " + after);
        };
        unmoved("opening");
        if (load) {
            ASSERT_NO_FATAL_FAILURE(ClickTab(book, static_cast<size_t>(loadPage)));
            unmoved("the first click on tab " + std::to_string(loadPage));
            load(book->GetPage(static_cast<size_t>(loadPage)));
            Pump(10);
            unmoved("loading the sample files");
            ASSERT_NO_FATAL_FAILURE(ClickTab(book, 0));
            ASSERT_NO_FATAL_FAILURE(ClickTab(book, static_cast<size_t>(loadPage)));
            unmoved("a round trip to the first page");
        }
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            ASSERT_NO_FATAL_FAILURE(ClickTab(book, i));
            const std::string where = name + " / " + book->GetPageText(i).utf8_string();
            unmoved("a click on tab \"" + book->GetPageText(i).utf8_string() + "\"");
            CheckEveryControlReached(sheet, book->GetPage(i), screen, where, faults);
        }
        ++windows;
    };
    const auto loadShapes = [&](int ignitionButton, int barrierButton) {
        return [&, ignitionButton, barrierButton](wxWindow* page) {
            ui.paths.push_back(samples + "/sample-ignition.shp");
            wxtest::ChooseFromMenuButton(page, ignitionButton, "Open Ignitions File...");
            ui.paths.push_back(samples + "/sample-barrier.shp");
            wxtest::ChooseFromMenuButton(page, barrierButton, "Open Barriers File...");
            const wxString ignition = static_cast<wxTextCtrl*>(page->FindWindow(1243))->GetValue();
            const wxString barrier = static_cast<wxTextCtrl*>(page->FindWindow(1246))->GetValue();
            EXPECT_TRUE(ignition.Contains("sample-ignition")) << ignition;
            EXPECT_TRUE(barrier.Contains("sample-barrier")) << barrier;
        };
    };

    Check<CRunSheet>(command(doccmd::NewQuenlorRun), [&](CRunSheet* sheet) {
        ASSERT_NO_FATAL_FAILURE(
            tour(sheet, "basic run", static_cast<int>(RunSheetPage::Mtt), loadShapes(1480, 1486)));
        // "Select All" with only its top in view, as it shows above the page's lower edge.
        ASSERT_NO_FATAL_FAILURE(ClickTab(sheet->notebook, static_cast<size_t>(RunSheetPage::Mtt)));
        wxWindow* page = sheet->mttPage;
        wxWindow* selectAll = page->FindWindow(1262);
        ASSERT_NE(selectAll, nullptr);
        auto* scrolled = dynamic_cast<wxScrollHelper*>(page);
        ASSERT_NE(scrolled, nullptr);
        int unitX = 0, unitY = 0;
        scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
        const int top =
            scrolled->CalcUnscrolledPosition(page->ScreenToClient(selectAll->GetScreenPosition())).y;
        const int view = page->GetClientSize().y;
        int offset = 0;
        while (unitY > 0 && top - offset + 4 > view)
            offset += unitY;
        scrolled->Scroll(-1, unitY > 0 ? offset / unitY : 0);
        Pump(5);
        const int shownTop = page->ScreenToClient(selectAll->GetScreenPosition()).y;
        const int shownBottom = std::min(view, shownTop + selectAll->GetSize().y);
        ASSERT_LT(shownTop, shownBottom) << "\"Select All\" is not in view";
        wxtest::ClickOn(
            page, wxPoint(page->ScreenToClient(selectAll->GetScreenPosition()).x + selectAll->GetSize().x / 2,
                          (shownTop + shownBottom) / 2));
        for (int id : {1042, 1043, 1044, 1047, 1045, 1048, 1049, 1046, 1409, 1053}) {
            auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(id));
            ASSERT_NE(box, nullptr) << id;
            EXPECT_TRUE(box->GetValue()) << "output " << id << " after a click on \"Select All\" ("
                                         << shownBottom - shownTop << " px of it in view)";
        }
    });
    Check<CVantrelRunSheet>(command(doccmd::NewVantrelRun), [&](CVantrelRunSheet* sheet) {
        ASSERT_NO_FATAL_FAILURE(tour(sheet, "fire-growth run",
                                     static_cast<int>(VantrelSheetPage::ModelSettings),
                                     loadShapes(1480, 1481)));
    });
    Check<CZELOMRunSheet>(command(doccmd::NewSpatialZelomRun), [&](CZELOMRunSheet* sheet) {
        ASSERT_NO_FATAL_FAILURE(tour(sheet, "fire-effects run", 0, nullptr));
    });
    std::printf("%d run sheets toured on a %dx%d screen\n", windows, wxDisplay(0u).GetGeometry().width,
                wxDisplay(0u).GetGeometry().height);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

// Each run sheet as the X server shows it, its frame read once the toolkit's and the window
// manager's size requests have settled: the size and place it opens at stay while the user clicks
// from tab to tab, the travel-time page's first show and a fuelbed file loaded into the effects
// sheet included. A basic run's sheet opened again, from the run's Properties, opens the same.
TEST_F(ControlsInViewTest, EveryRunSheetKeepsTheFrameTheScreenShows) {
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    wxtest::ScreenFrames frames;
    ASSERT_TRUE(frames.Open());
    const auto command = [child](int id) { return [child, id] { Send(child, wxEVT_MENU, WxId(id)); }; };

    // The sheet's frame as it opened (kept in `openings`); then after each click on the tabs in
    // `clicks`, `load` run on the page of index loadPage once it is shown.
    std::vector<wxRect> openings;
    const auto tour = [&](RunSheetFrame* sheet, const std::string& name, const std::vector<size_t>& clicks,
                          int loadPage, std::function<void(wxWindow*)> load) {
        const std::string title = sheet->GetTitle().utf8_string();
        const std::optional<wxRect> opened = frames.Settled(sheet);
        ASSERT_TRUE(opened) << name << ": the sheet \"" << title << "\" is not shown";
        openings.push_back(*opened);
        std::printf("%s opens at %s\n", name.c_str(), wxtest::ScreenFrames::Text(opened).c_str());
        for (size_t page : clicks) {
            ASSERT_NO_FATAL_FAILURE(ClickTab(sheet->notebook, page));
            const std::string tab = sheet->notebook->GetPageText(page).utf8_string();
            if (load && static_cast<int>(page) == loadPage) {
                load(sheet->notebook->GetPage(page));
                load = nullptr;
            }
            const std::optional<wxRect> now = frames.Settled(sheet);
            if (now != opened)
                faults.push_back(name + ": the sheet shows " + wxtest::ScreenFrames::Text(now) +
                                 " after a click on \"" + tab + "\", " + wxtest::ScreenFrames::Text(opened) +
                                 " when it opened");
        }
    };
    // Opened as the user opens them, with no page shown before the first look; the new run kept
    // with OK and its sheet opened again from the tree.
    const std::vector<size_t> basicClicks = {2, 0, 2, 1, 3};
    EXPECT_TRUE(wxtest::InShownWindow<CRunSheet>(
        command(doccmd::NewQuenlorRun),
        [&](CRunSheet* sheet) {
            ASSERT_NO_FATAL_FAILURE(tour(sheet, "new basic run", basicClicks, -1, nullptr));
            Send(sheet, wxEVT_BUTTON, wxID_OK);
        },
        20));
    EXPECT_TRUE(wxtest::InShownWindow<CRunSheet>(
        [&] { FromTree(treekind::Run, "&Properties"); },
        [&](CRunSheet* sheet) {
            ASSERT_NO_FATAL_FAILURE(tour(sheet, "basic run reopened", {2}, -1, nullptr));
            ASSERT_EQ(openings.size(), 2u);
            EXPECT_EQ(openings[1].GetSize(), openings[0].GetSize()) << "the reopened sheet's size";
        },
        20));
    EXPECT_TRUE(wxtest::InShownWindow<CZELOMRunSheet>(
        command(doccmd::NewSpatialZelomRun),
        [&](CZELOMRunSheet* sheet) {
            ASSERT_NO_FATAL_FAILURE(
                tour(sheet, "new fire-effects run", {1, 0, 2, 0, 3, 0}, 0, [&](wxWindow* page) {
                    ui.paths.push_back(landscape);
                    wxtest::ChooseFromMenuButton(page, 1508, "Open Fuel Bed Identifier File");
                    Pump(10);
                    EXPECT_EQ(sheet->inputsPage->fuelbedPath->GetValue().utf8_string(), landscape);
                }));
        },
        20));
    EXPECT_TRUE(wxtest::InShownWindow<CVantrelRunSheet>(
        command(doccmd::NewVantrelRun),
        [&](CVantrelRunSheet* sheet) {
            ASSERT_NO_FATAL_FAILURE(tour(sheet, "new fire-growth run", {1, 2, 3, 0}, -1, nullptr));
        },
        20));
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}
