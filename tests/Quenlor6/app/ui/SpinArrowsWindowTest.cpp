// Every number edit with spin arrows in the main program's windows, as the user meets them: a value
// typed into the edit, then the real arrows clicked; each arrow steps from the typed value, whatever
// the range. The windows are opened through the program's commands and the pages they hold.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/app/ui/ShaderBar.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/common/NumSpinRules.h"
#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ui/LegendDialog.h"
#include "Quenlor6/document/ui/LegendEditors.h"
#include "Quenlor6/landtools/ui/GenerateLcpDialog.h"
#include "Quenlor6/preferences/ui/PreferencesSheet.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/runsetup/ui/FuelMoisturesDialog.h"
#include "Quenlor6/runsetup/ui/RunInputsPage.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/runsetup/ui/VantrelRunSheet.h"
#include "Quenlor6/runsetup/ui/ZelomRunSheet.h"
#include "Quenlor6/runsetup/ui/ZephyrionDialog.h"
#include "Quenlor6/themes/ui/ContourDialogs.h"
#include "Quenlor6/weather/ui/RecordDateDlg.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "Quenlor6/weather/ui/WxsGraphDlg.h"
#include "platform/wx/MenuButton.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/UserInput.h"
#include "tests/support/WxTestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using wxtest::Pump;
using wxtest::Send;

template <class Visit> void ForShownDescendants(wxWindow* parent, const Visit& visit) {
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShownOnScreen())
            continue;
        visit(child);
        ForShownDescendants(child, visit);
    }
}

// Pumps until the window stops moving and growing (a page shown for the first time may grow it).
void Settle(wxWindow* window) {
    wxRect before;
    for (int round = 0; round < 40; ++round) {
        Pump(5);
        const wxRect now = wxGetTopLevelParent(window)->GetScreenRect();
        if (round > 1 && now == before)
            return;
        before = now;
    }
}

// A click on a point of the screen, as the user's pointer gives it.
void ClickAt(wxPoint point) {
    wxUIActionSimulator user;
    user.MouseMove(point);
    Pump(3);
    user.MouseClick();
    Pump(10);
}

double Number(const wxString& text) {
    return ParseNumSpinText(text.utf8_string());
}

class SpinArrowsTest : public wxtest::ProgramTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-spin-arrows"));
        SizeMainWindow();
    }
    static void TearDownTestSuite() {
        std::printf("%d number-and-spin pairs stepped from a typed value in %zu windows\n", total,
                    perWindow.size());
        for (const auto& [window, count] : perWindow)
            std::printf("  %s: %d\n", window.c_str(), count);
        Stop();
    }

    // Each shown pair of the window (and of each page of its notebooks): a value typed after the
    // highest one, "+" clicked once and "-" twice; the value steps from the typed one.
    void StepEveryPair(wxWindow* window, const std::string& name) {
        std::vector<wxBookCtrlBase*> books;
        ForShownDescendants(window, [&](wxWindow* w) {
            if (auto* book = dynamic_cast<wxBookCtrlBase*>(w))
                books.push_back(book);
        });
        std::vector<wxWindow*> done;
        StepShownPairs(window, name, done);
        for (wxBookCtrlBase* book : books)
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                book->SetSelection(i);
                Settle(window);
                StepShownPairs(window, name + " / " + book->GetPageText(i).utf8_string(), done);
            }
    }

    void StepShownPairs(wxWindow* window, const std::string& name, std::vector<wxWindow*>& done) {
        std::vector<wxWindow*> pairs;
        ForShownDescendants(window, [&](wxWindow* w) {
            if ((dynamic_cast<wxSpinButton*>(w) || dynamic_cast<wxSpinCtrlDouble*>(w) ||
                 dynamic_cast<wxSpinCtrl*>(w)) &&
                std::find(done.begin(), done.end(), w) == done.end())
                pairs.push_back(w);
        });
        for (wxWindow* pair : pairs) {
            // The toolkit's own date and time pickers step their fields with arrows of their own.
            if (pair->GetParent() &&
                wxString(pair->GetParent()->GetClassInfo()->GetClassName()).Contains("Picker"))
                continue;
            done.push_back(pair);
            SCOPED_TRACE(name + ", arrows " + std::to_string(pair->GetId()));
            if (auto* spin = dynamic_cast<wxSpinButton*>(pair))
                StepPair(spin, name);
            else if (auto* decimal = dynamic_cast<wxSpinCtrlDouble*>(pair))
                StepToolkitPair(decimal, name);
        }
    }

    void StepPair(wxSpinButton* spin, const std::string& name) {
        CNumSpinCtrl* arrows = CNumSpinCtrl::Of(spin);
        ASSERT_NE(arrows, nullptr) << "arrows that do not follow the typed value";
        wxTextCtrl* edit = arrows->GetBuddy();
        ASSERT_NE(edit, nullptr);
        if (!spin->IsEnabled() || !edit->IsEnabled() || !edit->IsEditable()) {
            skipped.push_back(name + " " + std::to_string(spin->GetId()));
            return;
        }
        const NumSpinSettings& range = arrows->Settings();
        const double low = std::min(range.MinValue, range.MaxValue);
        const double high = std::max(range.MinValue, range.MaxValue);
        const double step = range.Step;
        ASSERT_GT(step, 0);
        const double positions = std::floor((high - low) / step + 1e-9);
        ASSERT_GE(positions, 2) << "a range too small to step inside";
        // A value well inside the range, away from the one the edit held.
        const double k = std::clamp(std::round(positions * 0.37), 1.0, positions - 1);
        const double typed = low + k * step;
        const wxString before = edit->GetValue();
        const std::string text = BuddyTextOfValue(range, typed);
        // GTK lays the two arrows side by side: "-" on the left half, "+" on the right half.
        const auto arrow = [spin](bool upper) {
            const wxRect rect = spin->GetScreenRect();
            ClickAt(wxPoint(upper ? rect.GetRight() - rect.width / 4 : rect.x + rect.width / 4,
                            rect.y + rect.height / 2));
        };
        const double tolerance = step * 1e-6 + std::fabs(typed) * 1e-12;
        // The value typed over the highest one first: arrows that kept the greyed "+" of the highest
        // value would not step.
        Settle(spin);
        wxtest::TypeOver(edit, BuddyTextOfValue(range, high));
        wxtest::TypeOver(edit, text);
        Pump(5);
        ASSERT_EQ(edit->GetValue().utf8_string(), text);
        arrow(true);
        EXPECT_NEAR(Number(edit->GetValue()), typed + step, tolerance)
            << "typed " << text << " after " << high << ", shows " << edit->GetValue() << " after +";
        arrow(false);
        arrow(false);
        EXPECT_NEAR(Number(edit->GetValue()), typed - step, tolerance)
            << "typed " << text << ", shows " << edit->GetValue() << " after + - -";
        // The value the window held, back as the user types it.
        wxtest::TypeOver(edit, before.utf8_string());
        ++total;
        ++stepped;
        ++perWindow[name.substr(0, name.find(" / "))];
    }

    // The toolkit's own number box with arrows: "-" and "+" at its right end, square buttons.
    void StepToolkitPair(wxSpinCtrlDouble* box, const std::string& name) {
        if (!box->IsEnabled()) {
            skipped.push_back(name + " " + std::to_string(box->GetId()));
            return;
        }
        const double step = box->GetIncrement();
        const double positions = std::floor((box->GetMax() - box->GetMin()) / step + 1e-9);
        ASSERT_GE(positions, 2);
        const double typed =
            box->GetMin() + std::clamp(std::round(positions * 0.37), 1.0, positions - 1) * step;
        const wxString text = wxString::Format("%.*f", static_cast<int>(box->GetDigits()), typed);
        const wxString before = box->GetTextValue();
        wxtest::ClickOn(box, wxPoint(12, box->GetClientSize().y / 2));
        wxUIActionSimulator user;
        user.Char('a', wxMOD_CONTROL);
        Pump(2);
        user.Text(text.utf8_str());
        Pump(5);
        const wxRect rect = box->GetScreenRect();
        const int button = rect.height;
        const wxPoint up(rect.GetRight() - button / 2, rect.y + rect.height / 2);
        const wxPoint down(rect.GetRight() - button - button / 2, rect.y + rect.height / 2);
        const double tolerance = step * 1e-6;
        ClickAt(up);
        EXPECT_NEAR(box->GetValue(), typed + step, tolerance) << "typed " << text;
        ClickAt(down);
        ClickAt(down);
        EXPECT_NEAR(box->GetValue(), typed - step, tolerance) << "typed " << text;
        box->SetValue(before);
        ++total;
        ++stepped;
        ++perWindow[name.substr(0, name.find(" / "))];
    }

    // The window of type T that `open` shows, its pairs stepped (after `prepare`), then closed.
    template <typename T>
    void InWindow(const std::string& name, const std::function<void()>& open,
                  const std::function<void(T*)>& prepare = nullptr) {
        const bool seen = wxtest::InShownWindow<T>(
            open,
            [&](T* window) {
                if (prepare)
                    prepare(window);
                StepEveryPair(window, name);
            },
            40);
        EXPECT_TRUE(seen) << name << " did not open";
    }

    static std::function<void()> Command(wxWindow* target, int id) {
        return [target, id] { Send(target, wxEVT_MENU, WxId(id)); };
    }

    // Every shown check box of that label ticked by a click.
    static void TickAll(wxWindow* window, const wxString& label) {
        std::vector<wxCheckBox*> boxes;
        ForShownDescendants(window, [&](wxWindow* w) {
            if (auto* box = dynamic_cast<wxCheckBox*>(w); box && box->GetLabel() == label && box->IsEnabled())
                boxes.push_back(box);
        });
        for (wxCheckBox* box : boxes)
            if (!box->GetValue())
                wxtest::ClickOn(box);
    }

    void TearDown() override {
        for (const std::string& pair : skipped)
            std::printf("greyed, not stepped: %s\n", pair.c_str());
    }

    inline static int total = 0;
    inline static std::map<std::string, int> perWindow;
    int stepped = 0;
    std::vector<std::string> skipped;
};

} // namespace

// The parts run as tests of their own (side by side under ctest); together they step at least 40 pairs.
TEST_F(SpinArrowsTest, ShaderBarAndRunSheetStepFromTheTypedValue) {
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    const std::string samples = root + "/samples";

    // The relief shader bar of the main window.
    StepEveryPair(app->GetMainFrame()->GetShaderBar(), "shader bar");

    InWindow<CRunSheet>("run sheet", Command(child, doccmd::NewQuenlorRun), [&](CRunSheet* sheet) {
        ASSERT_TRUE(sheet->SelectPage(RunSheetPage::Inputs));
        Pump(5);
        wxWindow* page = sheet->inputsPage;
        InWindow<CFuelMoisturesDialog>("fuel moistures",
                                       [&] { wxtest::ChooseFromMenuButton(page, 1477, "Create FMS File"); });
        InWindow<CWXSEditDialog>("weather stream editor", [&] {
            InWindow<CRecordDateDlg>(
                "records to create", [&] { wxtest::ChooseFromMenuButton(page, 1476, "Create WXS File..."); },
                [&](CRecordDateDlg* dates) {
                    StepEveryPair(dates, "records to create");
                    Send(dates, wxEVT_BUTTON, wxID_OK);
                });
        });
        ui.paths.push_back(samples + "/sample.wxs");
        InWindow<CWXSEditDialog>(
            "weather stream editor", [&] { wxtest::ChooseFromMenuButton(page, 1476, "Open WXS File..."); },
            [&](CWXSEditDialog* editor) {
                InWindow<CWxsGraphDlg>("weather graph", [&] { Send(editor, wxEVT_BUTTON, IDC_WXS_GRAPH); });
            });
        // Zephyrion winds: the mode chosen, then its options.
        if (auto* zephyrion = dynamic_cast<wxRadioButton*>(page->FindWindow(1334))) {
            wxtest::ClickOn(zephyrion);
            InWindow<CZephyrionDialog>("Zephyrion options", [&] { wxtest::ClickButton(page, 1341); });
        }
    });
    EXPECT_GE(stepped, 10);
}

TEST_F(SpinArrowsTest, SheetsLandscapeLegendAndContoursStepFromTheTypedValue) {
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    InWindow<CVantrelRunSheet>("fire-growth sheet", Command(child, doccmd::NewVantrelRun));
    InWindow<CZELOMRunSheet>("fire-effects sheet", Command(child, doccmd::NewSpatialZelomRun));
    InWindow<CGenerateLCPDialog>("Create Landscape File", Command(child, cmd::CreateLandscapeFile),
                                 [](CGenerateLCPDialog* dialog) {
                                     // Constants for every theme make the grid's own fields editable.
                                     TickAll(dialog, "Constant:");
                                     Pump(5);
                                 });
    InWindow<CLegendDialog>("legend window", Command(child, doccmd::ViewLegend), [&](CLegendDialog* legend) {
        InWindow<CLegendCreatorDialog>("legend creator", [&] {
            Send(legend->TitleButton(), wxEVT_BUTTON, legend->TitleButton()->GetId());
        });
    });
    InWindow<CContourDialog>("contours", Command(child, doccmd::Contour));
    EXPECT_GE(stepped, 10);
}

TEST_F(SpinArrowsTest, PreferencesStepFromTheTypedValue) {
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    InWindow<CPreferencesSheet>("Preferences", Command(child, cmd::EditPreferences));
    EXPECT_GE(stepped, 20);
}
