#pragma once
// A program window test that works in the active project window: its frame, map, tree and
// document found as the user's commands reach them.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "tests/support/ProgramFixture.h"

#include <gtest/gtest.h>

namespace wxtest {

class ProjectWindowTest : public ProgramTest {
protected:
    static void TearDownTestSuite() { Stop(); }

    // Each test starts from the active project window with nothing said through the Ui yet.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FindActiveProject());
        ui.Clear();
    }

    // The active project window's parts, each one required. Wrap the call in ASSERT_NO_FATAL_FAILURE.
    void FindActiveProject() {
        child = app->GetMainFrame()->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        auto* view = dynamic_cast<CQNL4WxView*>(child->GetView());
        ASSERT_NE(view, nullptr);
        project = view->GetProjectDocument();
        map = dynamic_cast<CMapView*>(view->Map);
        tree = dynamic_cast<CQNL4View*>(view->Tree);
        ASSERT_NE(project, nullptr);
        ASSERT_NE(map, nullptr);
        ASSERT_NE(tree, nullptr);
        doc = app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
    }

    CChildFrame* child = nullptr;
    CQNL4WxDoc* project = nullptr;
    CMapView* map = nullptr;
    CQNL4View* tree = nullptr;
    CQNL4Doc* doc = nullptr;
};

} // namespace wxtest
