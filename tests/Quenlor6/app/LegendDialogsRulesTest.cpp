// The rules of "Predefined Legends" and of the wind-vector preferences pages.

#include "Quenlor6/preferences/PredefinedLegendsRules.h"
#include "Quenlor6/preferences/PreferencesPageRules.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

// Builds a legend that has only its name and kind set. The unique_ptr result can be moved straight
// into the settings list, which then owns it.
std::unique_ptr<CPredefinedWVThemeLegend> WindLegend(const std::string& name, int kind) {
    auto legend = std::make_unique<CPredefinedWVThemeLegend>();
    legend->Name = name;
    legend->Kind = kind;
    return legend;
}

std::vector<std::string> Names(const PredefinedLegendsRules& rules) {
    std::vector<std::string> names;
    for (const PredefinedLegendItem& item : rules.Items)
        names.push_back(item.Name);
    return names;
}

} // namespace

// The expected size is 52: the 51 grid layer types plus three wind-vector types, less types 29 and
// 30.
TEST(PredefinedLegends, ThemeTypesAreSortedWithoutTheTorchingAndCrowningIndices) {
    const auto types = PredefinedLegendsRules::ThemeTypes();
    EXPECT_EQ(types.size(), 51u + 3u - 2u);
    // The comparison looks at the text alone, so the numbers beside the texts may be in any order.
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    for (const auto& [text, type] : types)
        EXPECT_TRUE(type != 29 && type != 30) << text;
    EXPECT_NE(std::find(types.begin(), types.end(), std::make_pair(std::string("Spot Vectors"), 53)),
              types.end());
}

TEST(PredefinedLegends, AddNewEditAndDeleteGoIntoTheListsAtOnce) {
    platform::ScopedRecordingUi ui;
    AppSettings settings;
    // Both lists are emptied first so that the sizes checked later count only what this test adds.
    settings.PredefinedLegends.clear();
    settings.PredefinedWVLegends.clear();
    settings.PredefinedWVLegends.push_back(WindLegend("Gusts", 0));
    settings.PredefinedWVLegends.push_back(WindLegend("Far", 2));
    PredefinedLegendsRules rules(settings);
    EXPECT_FALSE(rules.AddNewEnabled());
    // With no type and no selection both calls report a message and return false, so the empty
    // editor callbacks are never needed.
    EXPECT_FALSE(rules.AddNew({}));
    EXPECT_FALSE(rules.Edit({}));
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"Select a theme type.", "Select a legend."}));

    // Type 53 shows wind legends of kind 2, so "Far" is listed and "Gusts", of kind 0, is not.
    rules.SelectType(53);
    EXPECT_EQ(Names(rules), std::vector<std::string>{"Far"});
    EXPECT_TRUE(rules.AddNewEnabled());
    EXPECT_FALSE(rules.EditEnabled());

    // The editor is reopened with its edits after a cancelled prompt; cancelling it then
    // discards the new legend.
    int edits = 0;
    // A queued nullopt stands for a cancelled name prompt. Once the queue is empty, the prompt
    // answers "Ridges".
    std::deque<std::optional<std::string>> names{std::nullopt};
    PredefinedLegendsRules::Editors editors;
    editors.EditGrid = [&](CTheme& theme, CThemeLegendData& legend) {
        EXPECT_EQ(theme.LayerType, 0);
        if (++edits == 1) {
            // A new legend comes with two classes, so this insertion makes the three expected when
            // the editor opens again.
            legend.InsertClass(CLegendEntry(50, 0x00FF00));
            return true;
        }
        EXPECT_EQ(legend.GetClassCount(), 3); // the edit made before is still there
        return edits == 2 ? false : true;
    };
    // The callback holds the queue by reference, so assigning to it later sets up the next run
    // without a new callback.
    editors.AskName = [&]() {
        std::optional<std::string> name =
            names.empty() ? std::optional<std::string>("Ridges") : names.front();
        if (!names.empty())
            names.pop_front();
        return name;
    };
    rules.SelectType(0);
    EXPECT_FALSE(rules.AddNew(editors));
    EXPECT_EQ(edits, 2);
    EXPECT_TRUE(settings.PredefinedLegends.empty());

    // This run is edit, cancelled prompt, edit again, then "Ridges". Both edits return true, so
    // the legend is added after exactly two.
    edits = 0;
    names = {std::nullopt};
    editors.EditGrid = [&](CTheme&, CThemeLegendData& legend) {
        ++edits;
        if (edits == 1)
            legend.InsertClass(CLegendEntry(50, 0x00FF00));
        return true;
    };
    EXPECT_TRUE(rules.AddNew(editors));
    EXPECT_EQ(edits, 2);
    ASSERT_EQ(settings.PredefinedLegends.size(), 1u);
    EXPECT_EQ(settings.PredefinedLegends[0]->Name, "Ridges");
    EXPECT_EQ(settings.PredefinedLegends[0]->LayerType, 0);
    EXPECT_EQ(settings.PredefinedLegends[0]->GetClassCount(), 3);
    EXPECT_EQ(Names(rules), std::vector<std::string>{"Ridges"});
    EXPECT_EQ(rules.Selection, -1);

    // AddNew leaves nothing selected, so a legend must be selected again before Edit or Delete.
    rules.Selection = 0;
    editors.EditGrid = [](CTheme& theme, CThemeLegendData& legend) {
        EXPECT_EQ(theme.LayerType, 0);
        legend.SetDecimals(3);
        return true;
    };
    EXPECT_TRUE(rules.Edit(editors));
    EXPECT_EQ(settings.PredefinedLegends[0]->GetDecimals(), 3);

    rules.Selection = 0;
    ui->Clear();
    // The answer has to be queued before Delete asks its question.
    ui->messageAnswers.push_back(platform::MsgResult::Yes);
    EXPECT_TRUE(rules.Delete());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete legend \"Ridges\"?"});
    EXPECT_TRUE(settings.PredefinedLegends.empty());
    EXPECT_TRUE(rules.Items.empty());

    // A wind-vector type edits a wind-vector legend of its kind.
    rules.SelectType(52);
    // Type 52 corresponds to kind 1, as 53 does to kind 2. The theme handed to the editor already
    // carries that kind.
    editors.EditWind = [](CWindVectorTheme& theme, CWVLegendData&) {
        EXPECT_EQ(theme.Kind, 1);
        return true;
    };
    EXPECT_TRUE(rules.AddNew(editors));
    // Two legends were there from the start, so the new one is third, at index 2.
    ASSERT_EQ(settings.PredefinedWVLegends.size(), 3u);
    EXPECT_EQ(settings.PredefinedWVLegends[2]->Kind, 1);
}

// An empty result means the name was refused. The comparison is case-sensitive, so "fuels" passes
// beside "Fuels".
TEST(PredefinedLegends, TheNamePromptRefusesBlankAndDuplicateGridNames) {
    platform::ScopedRecordingUi ui;
    PredefinedLegendList legends;
    legends.push_back(std::make_unique<CPredefinedThemeLegend>());
    legends[0]->Name = "Fuels";
    EXPECT_EQ(CheckLegendName("Fuels", legends), "");
    EXPECT_EQ(CheckLegendName(" ", legends), "");
    EXPECT_EQ(CheckLegendName("fuels", legends), "fuels");
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{"Error: A predefined legend with the name 'Fuels' already exists.",
                                        "Error: Legend name must not be blank!"}));
}

TEST(WindVectorPage, AutoMeansTheStoredOneAndTheSpotPageStoresNoSkip) {
    AppSettings settings;
    // This is a copy of the record. The rules keep working on the copy itself, which is why the
    // results of Apply are read from it.
    CWindVectorPreferences wind = settings.WindVectorPrefs[0];
    wind.AutoDensity = 1;
    wind.SkipCells = 3;
    CWindVectorPreferencesRules windRules(settings, wind);
    WindVectorPageState state = windRules.Open();
    EXPECT_EQ(state.autoDensity, 1);
    EXPECT_TRUE(state.densityEnabled);
    EXPECT_EQ(state.unitNames, (std::vector<std::string>{"mph", "km/h", "m/sec", "ft/min"}));
    state.autoDensity = 0;
    // List positions are not the stored values: index 2 gives line width 3, and font index 6 gives
    // size 10.
    state.lineWidthIndex = 2;
    state.fontIndex = 6;
    windRules.Apply(state);
    EXPECT_EQ(wind.AutoDensity, 0);
    EXPECT_EQ(wind.SkipCells, 3);
    EXPECT_EQ(wind.LineWidth, 3);
    EXPECT_EQ(wind.LabelFontSize, 10);

    CWindVectorPreferences spot = settings.WindVectorPrefs[2];
    spot.Kind = 2;
    // The spot page opens with a skip of 0, so applying it unchanged replaces this 5 with 0.
    spot.SkipCells = 5;
    CWindVectorPreferencesRules spotRules(settings, spot);
    state = spotRules.Open();
    EXPECT_FALSE(state.densityEnabled);
    EXPECT_EQ(state.skip, 0);
    spotRules.Apply(state);
    EXPECT_EQ(spot.SkipCells, 0);
}
