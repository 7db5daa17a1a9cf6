/*
 * Checks how a filter string becomes a wildcard and when a UI-thread job runs.
 */
#include "platform/wx/WxUi.h"

#include <gtest/gtest.h>

TEST(WxUi, FilterBecomesWxWildcard) {
    EXPECT_EQ(platform::ToWxWildcard("Landscape Files (*.lcp)|*.lcp|All Files (*.*)|*.*||"),
              "Landscape Files (*.lcp)|*.lcp|All Files (*.*)|*.*");
    EXPECT_EQ(platform::ToWxWildcard(""), "");
}

TEST(WxUi, RunOnUiThreadRunsAtOnceWithoutApp) {
    int calls = 0;
    platform::RunOnUiThread([&] { ++calls; });
    // A job that was only queued would leave the count at 0 here.
    EXPECT_EQ(calls, 1);
}
