// The landscape critique in the program's own windows on a (virtual) display: the chart picture
// drawn by wx, and the two commands writing their reports for the sample landscape.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landtools/ui/CritiqueChartImage.h"
#include "platform/core/Ui.h"
#include "tests/support/ProjectWindow.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/webview.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;

// Checks the critique from its parts to its finished form: a bar chart is written as a JPEG and
// sampled at computed pixels, the HTML and PDF commands are run with queued file names, and an
// HTML report is loaded into a web view and questioned by script. The tests share one started
// landscape and the recording ui. Whatever they alter there, such as the shell result or the
// landscape's file name, has to be put back before the next test.
class CritiqueWindowTest : public wxtest::ProjectWindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnLandscape("quenlor6-critique")); }
};

// JPEG is lossy, so a flat colour does not come back exactly. Each channel may differ by up to 12
// either way: for an expected 125, values from 113 to 137 pass.
bool Near(const wxImage& image, int x, int y, int r, int g, int b) {
    const int tolerance = 12; // JPEG
    return std::abs(image.GetRed(x, y) - r) <= tolerance && std::abs(image.GetGreen(x, y) - g) <= tolerance &&
           std::abs(image.GetBlue(x, y) - b) <= tolerance;
}

} // namespace

TEST_F(CritiqueWindowTest, AChartOfThreeBarsIsAJpegOfItsSize) {
    HistogramChart chart;
    chart.title = "Elevation";
    chart.verticalLabel = "Percent";
    chart.horizontalLabel = "Meters";
    chart.values = {40, 25, 10};
    chart.labels = {"ND", "100", "200"};
    const std::string path = root + "/chart.jpg";
    ASSERT_TRUE(MakeHistogramChartImage(path, chart, 300, 350));
    wxImage image;
    ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(image.GetWidth(), 300);
    EXPECT_EQ(image.GetHeight(), 350);
    // Two places outside the bars, one at the right edge and one at the top, must have stayed
    // white.
    EXPECT_TRUE(Near(image, 295, 45, 255, 255, 255));
    EXPECT_TRUE(Near(image, 150, 5, 255, 255, 255));
    // Bar interiors: L = 37, bars 84 wide, axis at B = 280; the first bar reaches 280 - 40 K.
    const int left = 300 / 8, right = 300 - 10, bottom = 350 - 350 / 5, top = 350 / 10;
    const int width = (right - left) / 3;
    // The plot is 245 pixels high and stands for 46 units, which gives about 5.33 pixels per unit.
    const double scale = static_cast<double>(bottom - top) / 46;
    for (int i = 0; i < 3; ++i) {
        // Samples the middle of each bar at half its height, away from edges and labels. For the
        // second bar, x is 37 + 84 + 42 = 163 and y is 280 - 66 = 214.
        const int x = left + i * width + width / 2;
        const int y = bottom - static_cast<int>(scale * chart.values[static_cast<size_t>(i)] / 2);
        EXPECT_TRUE(Near(image, x, y, 125, 125, 125)) << i;
    }
}

TEST_F(CritiqueWindowTest, TheCommandsWriteAndOpenTheirReports) {
    ASSERT_NE(doc->ActiveArea, nullptr);
    const std::string html = root + "/critique.html";
    ui.paths.push_back(html);
    Command(doccmd::CritiqueHtml);
    ASSERT_TRUE(fs::exists(html));
    std::ifstream in(html, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<title>Quenlor Landscape File Critique: "), std::string::npos);
    const std::string pdf = root + "/critique.pdf";
    ui.paths.push_back(pdf);
    Command(doccmd::CritiquePdf);
    ASSERT_TRUE(fs::exists(pdf));
    // Other kinds of calls are recorded too, so the openings are picked out. The comparison then
    // demands one for each report, in the order of the commands.
    std::vector<std::string> opened;
    for (const platform::RecordingUi::Call& call : ui.Calls())
        if (call.kind == "ShellOpen")
            opened.push_back(call.text);
    EXPECT_EQ(opened, (std::vector<std::string>{html, pdf}));
    EXPECT_TRUE(ui.Messages().empty());
    // No temporary chart pictures are left.
    for (const auto& entry : fs::recursive_directory_iterator(root + "/temp"))
        EXPECT_NE(entry.path().extension(), ".jpg") << entry.path();

    // Where the desktop opens nothing, each report says where it was written.
    ui.shellResult = false;
    for (const auto& [command, path] :
         {std::pair{doccmd::CritiqueHtml, html}, std::pair{doccmd::CritiquePdf, pdf}}) {
        ui.Clear();
        ui.paths.push_back(path);
        ui.messageAnswers.push_back(platform::MsgResult::Yes); // it replaces the report made above
        Command(command);
        // The first message is the question about replacing the existing file, the second the
        // notice checked below. The size check is fatal because that one is read by index.
        ASSERT_EQ(ui.Messages().size(), 2u) << path;
        EXPECT_EQ(ui.Messages()[1], "The critique was written to\n" + path +
                                        "\nThe system could not open it: no application is set up to "
                                        "open it, or it could not be started.");
    }
    // The recorder is shared with later tests, so opening has to succeed again.
    ui.shellResult = true;

    // A folder that cannot be written keeps its file and reports.
    ui.Clear();
    ui.paths.push_back(root + "/no-such-folder/critique.pdf");
    Command(doccmd::CritiquePdf);
    EXPECT_EQ(ui.Messages().size(), 1u);
}

namespace {

// A generous bound: the web view's process starts slowly on a loaded machine.
bool PumpUntil(const std::function<bool()>& done, int rounds = 6000) {
    // The condition is tried before each wait, so a page that is ready costs no delay. With 6000
    // rounds of 10 milliseconds the limit is at least a minute.
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        Pump(1);
        wxMilliSleep(10);
    }
    // One last try, for a condition that came true during the final wait.
    return done();
}

std::string Script(wxWebView* view, const std::string& script) {
    wxString result;
    // A script that fails yields a marker text, which shows up in the failed comparison. Results
    // arrive as text, so numbers are compared as strings.
    if (!view->RunScript(wxString::FromUTF8(script), &result))
        return "<failed>";
    return std::string(result.utf8_str());
}

} // namespace

TEST_F(CritiqueWindowTest, TheHtmlReportShowsInAWebView) {
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        GTEST_SKIP() << "no web view";
    // The sample landscape under a name holding markup characters.
    const std::string odd = root + "/land<b>&.lcp";
    fs::copy_file(landscape, odd, fs::copy_options::overwrite_existing);
    const std::string kept = doc->LandscapeFile;
    doc->LandscapeFile = odd;
    const std::string html = root + "/view.html";
    const int written = doc->WriteCritiqueHtml(html);
    // The real name returns before the result is checked; a fatal failure on the next line would
    // otherwise leave the shared document with the odd one.
    doc->LandscapeFile = kept;
    ASSERT_EQ(written, 1);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Critique", wxDefaultPosition, wxSize(900, 700));
    wxWebView* view =
        wxWebView::New(frame, wxID_ANY, wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(html))));
    ASSERT_NE(view, nullptr);
    frame->Show();
    // The blank page is complete before the report is; wait for the report's heading.
    ASSERT_TRUE(PumpUntil([&] {
        return Script(view, "document.readyState") == "complete" &&
               Script(view, "document.querySelectorAll('h1').length") != "0";
    }));
    EXPECT_EQ(Script(view, "document.title"), "Quenlor Landscape File Critique: " + odd);
    EXPECT_EQ(Script(view, "document.querySelector('h1').textContent"), "Landscape File: " + odd);
    // The file name contains "<b>". It must appear as plain text, so the heading may not have
    // gained a bold element.
    EXPECT_EQ(Script(view, "document.querySelectorAll('h1 b').length"), "0");
    // Five rows are expected in any case, plus one for each of the three theme types the document
    // has: with two of them, seven. The heading row is subtracted in the script.
    int layers = 5;
    for (int type : {5, 6, 7})
        layers += doc->GetThemeByType(type) ? 1 : 0;
    EXPECT_EQ(Script(view, "document.querySelectorAll('table')[1].rows.length - 1"), std::to_string(layers));
    EXPECT_NE(Script(view, "document.body.textContent.indexOf('Convergence Angle:')"), "-1");
    frame->Destroy();
    // wxWidgets deletes a top-level window later, from the event loop, so pumping lets the frame
    // and its web view go before the test ends.
    Pump(5);
}
