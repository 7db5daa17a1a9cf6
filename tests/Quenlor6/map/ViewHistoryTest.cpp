/*
 * Tests the back and forward history of map views kept in the document. New states go in after the
 * current entry and drop whatever lay ahead of it, while stepping only moves the current position
 * and copies that entry out. Deleting an analysis area also removes the entries that point to it.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/map/ViewHistory.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

namespace {

// The scale doubles as a label by which the tests recognise an entry.
ViewState At(double scale, CQuenlor2WorkArea* area = nullptr) {
    return ViewState{0, 0, scale, area, nullptr};
}

} // namespace

TEST(ViewHistory, ZoomZoomBackPanDropsTheSecondZoom) {
    CQNL4Doc doc;
    ViewState state;
    EXPECT_FALSE(CanGoBack(doc));
    EXPECT_FALSE(CanGoForward(doc));
    // With no history, stepping must report failure instead of reading an entry that isn't there.
    EXPECT_FALSE(StepBack(doc, state));
    EXPECT_FALSE(StepForward(doc, state));

    PushViewState(doc, At(1.0));  // full view
    PushViewState(doc, At(1.1));  // zoom
    PushViewState(doc, At(1.21)); // zoom
    EXPECT_TRUE(CanGoBack(doc));
    EXPECT_FALSE(CanGoForward(doc));

    ASSERT_TRUE(StepBack(doc, state));
    EXPECT_EQ(state.Scale, 1.1);
    EXPECT_TRUE(CanGoForward(doc));

    PushViewState(doc, ViewState{40, 20, 1.1, nullptr, nullptr}); // pan
    // The three entries are 1.0, 1.1 and the pan. Stepping back left 1.21 in the list, and it was
    // the push that removed it.
    ASSERT_EQ(doc.ViewHistory.size(), 3u);
    EXPECT_EQ(doc.ViewHistory.back().ScrollX, 40);
    EXPECT_FALSE(CanGoForward(doc));
    EXPECT_FALSE(StepForward(doc, state));

    // Back to the first disables Back and enables Forward.
    ASSERT_TRUE(StepBack(doc, state));
    ASSERT_TRUE(StepBack(doc, state));
    EXPECT_EQ(state.Scale, 1.0);
    EXPECT_FALSE(CanGoBack(doc));
    EXPECT_TRUE(CanGoForward(doc));
    ASSERT_TRUE(StepForward(doc, state));
    EXPECT_EQ(state.Scale, 1.1);
}

TEST(ViewHistory, DeletingAnAreaDropsItsEntries) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    const std::string path =
        WriteLcpIn(folder, {.rows = 8, .columns = 10}, [](int, int, int column) { return 101 + column % 3; });
    CQNL4Doc doc;
    ASSERT_EQ(doc.LoadLandscape(path), 0);
    CQuenlor2WorkArea* first = doc.AnalysisAreas[0];
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Inner");
    CQuenlor2WorkArea* inner = doc.ActiveArea;
    ASSERT_NE(inner, first);

    // The inner area's entries come first, so their removal has to happen ahead of the current
    // entry at the end.
    PushViewState(doc, At(2.0, inner));
    PushViewState(doc, At(3.0, inner));
    PushViewState(doc, At(1.0, first));
    PushViewState(doc, At(1.5, first));
    doc.DeleteAnalysisArea(inner);
    ASSERT_EQ(doc.ViewHistory.size(), 2u);
    EXPECT_EQ(doc.ViewHistory.front().Scale, 1.0);
    // The current position was at 1.5, the newest entry. After the deletion it moves to the oldest
    // one left, 1.0, so 1.5 can be reached with Forward and there is nothing behind.
    EXPECT_EQ(doc.ViewHistoryCurrent, doc.ViewHistory.begin());
    EXPECT_FALSE(CanGoBack(doc));
    EXPECT_TRUE(CanGoForward(doc));
}
