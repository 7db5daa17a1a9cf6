/*
 * Takes ConvertLcpRules through the steps of its dialog: choose a source, a projection if the
 * source has none, a destination, then OK. Ok names the first thing still lacking, in that same
 * order. The rules object keeps its choices between calls, so the steps of a test build on one
 * another. The conversion runs on real landscapes from WriteLcp, and the first GeoTIFF is opened
 * with GDAL to check its bands and projection.
 */
#include "DocFixtures.h"

#include "Quenlor6/landtools/ConvertLcpRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <gdal_priv.h>

TEST(ConvertLcpRules, OkChecksInOrderAndDestinationGetsTif) {
    ConvertLcpRules rules;
    // Starts as true so that the check for false proves Ok wrote to it.
    bool success = true;
    EXPECT_EQ(rules.Ok(success), "Error. No source LCP file selected. Select an LCP file.");
    EXPECT_FALSE(success);
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-landscape.lcp").string();
    EXPECT_EQ(rules.ChooseSource(missing), "Invalid LCP file\n");
    // A rejected file is not kept as the source, so Ok would still ask for one.
    EXPECT_TRUE(rules.SourceFile().empty());
    EXPECT_FALSE(rules.ProjectionButtonEnabled());
    rules.ChooseDestination("/tmp/out");
    EXPECT_EQ(rules.DestinationFile(), "/tmp/out.tif");
    // The dot in the folder name is not an extension, and a name that already ends in .tif does
    // not get a second one.
    rules.ChooseDestination("/tmp/a.b/out.tif");
    EXPECT_EQ(rules.DestinationFile(), "/tmp/a.b/out.tif");
}

TEST(ConvertLcpRules, OkChecksProjectionThenDestinationAndASourceProjectionGreysTheButton) {
    ScratchFolder folder;
    LcpSpec spec;
    spec.bands = 10;
    // Every cell gets a value that tells where it belongs: band 2, row 1, column 3 gives 213.
    const auto fill = [](int band, int row, int column) { return band * 100 + row * 10 + column; };
    WriteLcp(folder.File("bare.lcp"), spec, fill);
    // With a projection text in the spec, WriteLcp also leaves own.prj beside the landscape; it is
    // later chosen as the projection for bare.lcp.
    spec.prjWkt = Utm11Wkt();
    WriteLcp(folder.File("own.lcp"), spec, fill);
    {
        // The inner block closes the stream, so the text is on disk before ChooseProjection reads
        // it.
        std::ofstream bad(folder.File("bad.prj"));
        bad << "not a projection\n";
    }

    ConvertLcpRules rules;
    EXPECT_EQ(rules.ChooseSource(folder.File("bare.lcp")),
              "No projection information found.\nPlease select the appropriate ESRI projection file (*.prj)");
    EXPECT_TRUE(rules.ProjectionButtonEnabled());
    EXPECT_FALSE(rules.ProjectionKnown());
    bool success = true;
    EXPECT_EQ(rules.Ok(success),
              "Error. No projection information. Please select an appropriate source projection file.");
    // A failed choice leaves both the projection and its file name unset, so a bad file cannot
    // satisfy Ok.
    EXPECT_EQ(rules.ChooseProjection(folder.File("bad.prj")), "Unrecognized projection.");
    EXPECT_FALSE(rules.ProjectionKnown());
    EXPECT_TRUE(rules.ProjectionFile().empty());
    EXPECT_EQ(rules.ChooseProjection(folder.File("own.prj")), "");
    EXPECT_TRUE(rules.ProjectionKnown());
    EXPECT_EQ(rules.ProjectionFile(), folder.File("own.prj"));
    EXPECT_EQ(rules.Ok(success), "Error. No destination GeoTIFF file selected. Select a destination file.");
    EXPECT_FALSE(success);

    rules.ChooseDestination(folder.File("bare"));
    EXPECT_EQ(rules.Ok(success), "Successfully created GeoTIFF landscape:\n" + folder.File("bare.tif"));
    EXPECT_TRUE(success);
    GDALDataset* out = GDALDataset::Open(folder.File("bare.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetRasterCount(), 10);
    // The source had no projection of its own, so finding UTM here shows that the chosen file
    // reached the output.
    EXPECT_NE(std::string(out->GetProjectionRef()).find("UTM"), std::string::npos);
    GDALClose(out);

    // A source with its own projection: the button greys, OK needs no projection file.
    EXPECT_EQ(rules.ChooseSource(folder.File("own.lcp")), "");
    // The same object is used again: choosing a source with a projection must replace the state
    // left by bare.lcp.
    EXPECT_FALSE(rules.ProjectionButtonEnabled());
    EXPECT_TRUE(rules.ProjectionKnown());
    rules.ChooseDestination(folder.File("own.tif"));
    EXPECT_EQ(rules.Ok(success), "Successfully created GeoTIFF landscape:\n" + folder.File("own.tif"));
}
