// The spin control on real wx windows: buddy text, integer position and arrow clicks.

#include "Quenlor6/common/ui/NumSpinCtrl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace {

// Turns a wx assertion into a recorded test failure that names wx's own file and line. ADD_FAILURE
// does not stop the test, so later checks still run.
void FailOnAssert(const wxString& file, int line, const wxString&, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " at " << file.utf8_string() << ":" << line
                  << " " << msg.utf8_string();
}

// Starts wx once for the suite and gives each test a new frame holding a text field and a spin
// button. The frame owns both children. Each test's CNumSpinCtrl is a local variable, so it is
// gone before TearDown destroys the windows it was attached to.
class NumSpinCtrlTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, so the argument data stays valid after this function returns; wx may keep
        // pointers to it.
        static int argc = 1;
        static char name[] = "numspin";
        static char* argv[] = {name, nullptr};
        // The app object has to be in place before wxEntryStart, which would otherwise create one
        // itself.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxSetAssertHandler(FailOnAssert);
    }

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "spin");
        buddy = new wxTextCtrl(frame, wxID_ANY);
        button = new wxSpinButton(frame, 1032, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
        // Spin events travel up to the parent only if the button's own handler lets them pass,
        // which is what this counter shows. Down clicks are not counted.
        frame->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) { ++parentNotified; });
    }
    void TearDown() override { frame->Destroy(); }

    // Sends the event straight to the button without a mouse, so just the sign of delta matters
    // and any change in the text comes from the control's handler.
    void Click(int delta) {
        wxSpinEvent event(delta > 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    wxTextCtrl* buddy = nullptr;
    wxSpinButton* button = nullptr;
    int parentNotified = 0;
};

TEST_F(NumSpinCtrlTest, WritesTheBuddyAndMovesThePosition) {
    CNumSpinCtrl spin;
    ASSERT_TRUE(spin.Attach(button));
    spin.SetDecimals(2);
    spin.SetTrimTrailingZeros(false);
    spin.SetValueRange(0, 1, 0.01);
    EXPECT_DOUBLE_EQ(spin.GetValue(), 0); // no buddy yet
    spin.SetBuddy(buddy);
    spin.SetValue(0.5);
    EXPECT_EQ(buddy->GetValue(), "0.50");
    // The button does not count the hundred steps of 0.01. Its range is just 0 to 2: 0 at the
    // lowest value, 1 anywhere between and 2 at the highest, which is enough to grey the right
    // arrow.
    EXPECT_EQ(button->GetMax(), 2);
    EXPECT_EQ(button->GetValue(), 1); // both arrows live
    EXPECT_DOUBLE_EQ(spin.GetValue(), 0.5);
    spin.SetValue(1);
    EXPECT_EQ(button->GetValue(), 2); // "+" greyed at the top
}

TEST_F(NumSpinCtrlTest, ArrowClicksStepTheValueAndStillReachTheParent) {
    CNumSpinCtrl spin;
    ASSERT_TRUE(spin.Attach(button));
    spin.SetDecimals(0);
    spin.SetValueRange(0, 359, 1);
    spin.SetBuddy(buddy);
    spin.SetValue(358);
    Click(1);
    EXPECT_EQ(buddy->GetValue(), "359");
    Click(1);
    EXPECT_EQ(buddy->GetValue(), "359"); // stops at the end
    EXPECT_EQ(parentNotified, 2);
    Click(-1);
    EXPECT_EQ(buddy->GetValue(), "358");

    // ChangeValue sends no text event, so the click itself has to read the buddy. The words read
    // as 0, and one step up gives 1.
    buddy->ChangeValue("not a number");
    Click(1);
    EXPECT_EQ(buddy->GetValue(), "1");
}

TEST_F(NumSpinCtrlTest, TypedTextMovesTheArrowsInAnyRange) {
    CNumSpinCtrl spin;
    // Here the buddy is set before Attach, in the other tests after it; both orders must work.
    spin.SetBuddy(buddy);
    ASSERT_TRUE(spin.Attach(button));
    spin.SetValueRange(0, 1e7, 1);
    spin.SetValue(0);
    EXPECT_EQ(button->GetValue(), 0);
    // Unlike ChangeValue, SetValue sends a text event as typing does, so the button moves from 0
    // to 1 without a click.
    buddy->SetValue("10");
    EXPECT_EQ(button->GetValue(), 1);
    Click(1);
    EXPECT_EQ(buddy->GetValue(), "11");
    Click(-1);
    Click(-1);
    EXPECT_EQ(buddy->GetValue(), "9");
    EXPECT_EQ(CNumSpinCtrl::Of(button), &spin);
}

// Lets simulated input arrive and be handled; the default of 20 rounds waits at least 100 ms.
void Pump(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
        wxYield();
        wxMilliSleep(5);
    }
}

// Typed text moves the arrows with it: after typing 7 into a spin that stood at its lowest value,
// the down arrow steps below 7, and the up arrow climbs from there (real keys and clicks).
TEST_F(NumSpinCtrlTest, TypedValueThenTheArrowsAsTheUserGivesThem) {
    // The mouse is aimed by screen position, so the two controls need a real layout on a visible
    // frame and must not overlap.
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(buddy, 0, wxALL, 4);
    sizer->Add(button, 0, wxALL, 4);
    frame->SetSizer(sizer);
    frame->SetSize(0, 0, 300, 120);
    frame->Show();
    frame->Raise();
    CNumSpinCtrl spin;
    ASSERT_TRUE(spin.Attach(button));
    spin.SetDecimals(0);
    spin.SetValueRange(0, 10, 1);
    spin.SetBuddy(buddy);
    spin.SetValue(0);
    Pump();

    wxUIActionSimulator user;
    const wxRect text = buddy->GetScreenRect();
    user.MouseMove(text.GetLeft() + text.GetWidth() / 2, text.GetTop() + text.GetHeight() / 2);
    Pump(5);
    // The click gives the field the keyboard focus, and selecting all makes the typed 7 replace
    // the old 0 instead of joining it.
    user.MouseDblClick();
    Pump(5);
    buddy->SelectAll();
    user.Text("7");
    Pump(10);
    EXPECT_EQ(buddy->GetValue(), "7");
    EXPECT_EQ(button->GetValue(), 1);

    // GTK 3 lays the two arrows side by side: "-" on the left half, "+" on the right half.
    const wxRect arrows = button->GetScreenRect();
    // A quarter of the width in from either edge is the middle of that arrow's half.
    auto press = [&](bool up) {
        user.MouseMove(up ? arrows.GetRight() - arrows.GetWidth() / 4
                          : arrows.GetLeft() + arrows.GetWidth() / 4,
                       arrows.GetTop() + arrows.GetHeight() / 2);
        Pump(3);
        user.MouseClick();
        Pump(10);
    };
    press(false);
    EXPECT_EQ(buddy->GetValue(), "6");
    press(true);
    // Two steps up from 6 give 8; the position stays at 1 because 8 is still inside 0 to 10.
    press(true);
    EXPECT_EQ(buddy->GetValue(), "8");
    EXPECT_EQ(button->GetValue(), 1);
    user.MouseMove(text.GetLeft() + text.GetWidth() / 2, text.GetTop() + text.GetHeight() / 2);
    Pump(5);
    user.MouseClick();
    Pump(5);
    buddy->SelectAll();
    user.Text("9");
    Pump(10);
    // The first press takes the typed 9 to 10, the top of the range, and moves the position to 2.
    // The down arrow must still work from there.
    press(true);
    press(true); // greyed at the top: nothing more
    EXPECT_EQ(buddy->GetValue(), "10");
    EXPECT_EQ(button->GetValue(), 2);
    press(false);
    EXPECT_EQ(buddy->GetValue(), "9");
}

} // namespace
