// The test support's looks at the screen beside windows that come and go, as a loaded machine's
// other programs (and the program's own pop-ups) make them: a window shown all along is found at
// every look, an X error of a window that went is taken as no answer (never as none, never as the
// end of the test), and a focus refused while the window is not yet mapped is asked again.

#include "tests/support/ScreenFrame.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using XDisplay = std::unique_ptr<Display, int (*)(Display*)>;

XDisplay OpenDisplay() {
    return XDisplay(XOpenDisplay(nullptr), XCloseDisplay);
}

// A top-level window of its own connection titled so, mapped when asked.
Window MakeWindow(Display* display, const std::string& title, bool mapped) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0);
    XStoreName(display, window, title.c_str());
    if (mapped)
        XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// Windows created, shown and destroyed without a pause on a connection of their own until stopped.
class Churn {
public:
    Churn()
        : worker([this] {
              XDisplay display = OpenDisplay();
              if (!display)
                  return;
              while (!stop) {
                  Window windows[20];
                  for (Window& window : windows)
                      window = MakeWindow(display.get(), "churn", true);
                  for (Window window : windows)
                      XDestroyWindow(display.get(), window);
                  XSync(display.get(), False);
              }
          }) {}
    ~Churn() {
        stop = true;
        worker.join();
    }

private:
    std::atomic<bool> stop{false};
    std::thread worker;
};

TEST(WindowLookup, AWindowShownAllAlongIsFoundAtEveryLookWhileOthersComeAndGo) {
    XDisplay display = OpenDisplay();
    ASSERT_TRUE(display);
    const Window steady = MakeWindow(display.get(), "steady", true);
    Churn churn;
    int missed = 0, wrong = 0;
    for (int look = 0; look < 40; ++look) {
        const std::vector<std::string> ids = toolprocess::ShownWindowsTitled("steady");
        missed += ids.empty();
        wrong += !ids.empty() && ids != std::vector<std::string>{std::to_string(steady)};
    }
    EXPECT_EQ(missed, 0) << "looks that found no window";
    EXPECT_EQ(wrong, 0) << "looks that found another window";
    EXPECT_TRUE(toolprocess::ShownWindowsTitled("absent").empty());
}

TEST(WindowLookup, AFrameLookBesideWindowsThatGoAnswersOrSaysNothingAndTheTestGoesOn) {
    XDisplay display = OpenDisplay();
    ASSERT_TRUE(display);
    MakeWindow(display.get(), "steady", true);
    wxtest::ScreenFrames frames;
    ASSERT_TRUE(frames.Open());
    Churn churn;
    int found = 0;
    for (int look = 0; look < 200; ++look) {
        const std::optional<wxRect> frame = frames.Frame("steady");
        if (frame) {
            EXPECT_EQ(*frame, wxRect(10, 10, 200, 100));
            ++found;
        }
    }
    EXPECT_GT(found, 0);
}

TEST(WindowLookup, AFocusRefusedBeforeTheWindowIsMappedIsAskedAgainAndAGoneWindowEndsIt) {
    XDisplay display = OpenDisplay();
    ASSERT_TRUE(display);
    const Window late = MakeWindow(display.get(), "late", false);
    // Mapped once the first focus was refused (BadMatch: not viewable).
    const std::string id = std::to_string(late);
    ASSERT_NE(std::system(("xdotool windowfocus " + id + " >/dev/null 2>&1").c_str()), 0);
    std::thread map([&] {
        XDisplay other = OpenDisplay();
        XMapWindow(other.get(), late);
        XSync(other.get(), False);
    });
    EXPECT_TRUE(toolprocess::Focus(id));
    map.join();

    const Window gone = MakeWindow(display.get(), "gone", false);
    XDestroyWindow(display.get(), gone);
    XSync(display.get(), False);
    EXPECT_FALSE(toolprocess::Focus(std::to_string(gone)));
    EXPECT_FALSE(toolprocess::TypeInto(std::to_string(gone), "Return"));
}

} // namespace
