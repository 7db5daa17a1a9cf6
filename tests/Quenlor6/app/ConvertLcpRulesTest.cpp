#include "Quenlor6/app/ConvertLcpRules.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ConvertLcpRules, OkChecksInOrderAndDestinationGetsTif) {
    ConvertLcpRules rules;
    bool success = true;
    EXPECT_EQ(rules.Ok(success), "Error. No source LCP file selected. Select an LCP file.");
    EXPECT_FALSE(success);
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-landscape.lcp").string();
    EXPECT_EQ(rules.ChooseSource(missing), "Invalid LCP file\n");
    EXPECT_TRUE(rules.SourceFile().empty());
    EXPECT_FALSE(rules.ProjectionButtonEnabled());
    rules.ChooseDestination("/tmp/out");
    EXPECT_EQ(rules.DestinationFile(), "/tmp/out.tif");
    rules.ChooseDestination("/tmp/a.b/out.tif");
    EXPECT_EQ(rules.DestinationFile(), "/tmp/a.b/out.tif");
}
