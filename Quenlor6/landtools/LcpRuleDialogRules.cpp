/*
 * Keeps the state of the rule dialog's controls and carries it into the rule being edited. The
 * constructor loads the lists and selections from the document and the rule; after that, each call
 * that affects the rule stores its control's value and ends in UpdateRule, which copies the
 * controls over and rebuilds the description. Clauses live in the rule alone, while the fuel
 * filter is held as a pair of lists and copied to the rule after each move. The rule belongs to
 * the caller and changes at once, so a caller that wants Cancel to work must pass a copy.
 */
#include "Quenlor6/landtools/LcpRuleDialogRules.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "engines/firescience/FuelModel.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Text of blanks alone gives an empty string. Otherwise the second search cannot fail, since a
// non-blank character was found: for "  5 " both positions are 2 and the length is 1.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

// A position in this list is the operator's selection number, so reordering it changes what a
// stored selection means.
const std::vector<std::string>& LcpRuleDialogRules::Operators() {
    static const std::vector<std::string> operators = {"+", "-", "*", "/"};
    return operators;
}

// A unit code has meaning only together with its layer type: code 1 is Feet for type 0 but Meters
// for types 5 and 6. Types without a case, such as 3, are shown as Class.
std::string LcpRuleDialogRules::UnitsLabel(int32_t layerType, int16_t unitCode) {
    switch (layerType) {
    case 0:
        return unitCode == 1 ? "Feet" : "Meters";
    case 1:
        return unitCode == 1 ? "Percent" : "Degrees";
    case 2:
        return "Degrees";
    case 4:
        return "Percent";
    case 5:
    case 6:
        return unitCode == 1 || unitCode == 3 ? "Meters" : "Feet";
    case 7:
        return unitCode == 1 || unitCode == 3 ? "kg/m^3" : "lb/ft^3";
    default:
        return "Class";
    }
}

std::string LcpRuleDialogRules::GetUnitsLabel(int32_t layerType) const {
    return UnitsLabel(layerType, doc.LookupLandscapeUnitCode(layerType));
}

// A number without a standard model and a model with a blank name both end up as custom, for
// example "300 - Custom Fuel" when no standard model 300 is found.
std::string LcpRuleDialogRules::FuelModelText(int32_t number) {
    std::string name;
    if (const firescience::FuelModel* model = firescience::StandardFuelModel(number))
        name = Trimmed(model->name);
    return std::to_string(number) + " - " + (name.empty() ? "Custom Fuel" : name);
}

// The selections and texts must be loaded before the closing UpdateRule, which writes them back
// into the rule. Only the text of the active mode is loaded, so for a constant rule the expression
// value becomes empty, and the other way round.
LcpRuleDialogRules::LcpRuleDialogRules(CQNL4Doc& document, LcpRule& edited) : doc(document), rule(edited) {
    // Fuel model and canopy cover always; the crown layers when the landscape has them.
    for (int32_t layer : {3, 4, 5, 6, 7}) {
        CTheme* theme = doc.GetThemeByType(layer);
        // Layers 3 and 4 are offered even when the landscape lacks them, so an item's Theme can be
        // null.
        if (layer >= 5 && !theme)
            continue;
        LayerItems.push_back({LandscapeLayerNames[layer], theme, layer});
    }
    for (CTheme* theme : doc.GridThemes)
        if (theme)
            GridItems.push_back({theme->Name, theme, theme->LayerType});
    for (CVectorTheme* theme : doc.VectorThemes)
        if (theme)
            VectorItems.push_back({theme->Name, theme});
    if (const CTheme* fuel = doc.GetThemeByType(3))
        for (float value : fuel->GetUniqueValues()) {
            // Cell values are floats while models are whole numbers: 101.0 gives model 101, and
            // values below 1 or from 257 up are left out.
            const double number = std::trunc(value);
            if (number >= 1 && number <= 256)
                AvailableFuels.push_back(
                    {FuelModelText(static_cast<int32_t>(number)), static_cast<int32_t>(number)});
        }

    Constant = rule.Constant;
    // A target that is not among the offered layers, such as 0, matches nothing; the selection
    // stays -1 and UpdateRule then leaves the rule's layer alone.
    for (size_t i = 0; i < LayerItems.size(); ++i)
        if (LayerItems[i].LayerType == rule.TargetLayer)
            TargetSelection = static_cast<int>(i);
    TargetUnits = GetUnitsLabel(rule.TargetLayer);
    if (Constant) {
        ConstantText = rule.ConstantValue;
    } else {
        for (size_t i = 0; i < LayerItems.size(); ++i)
            if (LayerItems[i].LayerType == rule.ExpressionLayer)
                ExpressionSelection = static_cast<int>(i);
        if (rule.ExpressionLayer >= 0)
            ExpressionUnits = GetUnitsLabel(rule.ExpressionLayer);
        const auto& ops = Operators();
        // Only the first characters are compared. An operator outside the four, such as "<",
        // selects nothing and stays in the rule as it was.
        for (size_t i = 0; i < ops.size(); ++i)
            if (!rule.ExpressionOperator.empty() && ops[i][0] == rule.ExpressionOperator[0])
                OperatorSelection = static_cast<int>(i);
        ExpressionText = rule.ExpressionValue;
    }
    // Each filtered model moves out of the available list, so it is not offered twice. A model the
    // landscape does not hold is still listed in the filter, which keeps it from being lost at the
    // next rewrite.
    for (int32_t model : rule.FuelFilter) {
        auto found = std::find_if(AvailableFuels.begin(), AvailableFuels.end(),
                                  [model](const LcpRuleFuelItem& item) { return item.Number == model; });
        if (found != AvailableFuels.end()) {
            // The item is copied before the erase, which invalidates the iterator.
            FilterFuels.push_back(*found);
            AvailableFuels.erase(found);
        } else {
            FilterFuels.push_back({FuelModelText(model), model});
        }
    }
    UpdateRule();
}

// An index outside the list becomes -1, which keeps both the last units text and the rule's
// present layer.
void LcpRuleDialogRules::SelectTarget(int index) {
    TargetSelection = index >= 0 && index < static_cast<int>(LayerItems.size()) ? index : -1;
    if (TargetSelection >= 0)
        TargetUnits = GetUnitsLabel(LayerItems[TargetSelection].LayerType);
    UpdateRule();
}

void LcpRuleDialogRules::SelectExpression(int index) {
    ExpressionSelection = index >= 0 && index < static_cast<int>(LayerItems.size()) ? index : -1;
    if (ExpressionSelection >= 0)
        ExpressionUnits = GetUnitsLabel(LayerItems[ExpressionSelection].LayerType);
    UpdateRule();
}

void LcpRuleDialogRules::SelectOperator(int index) {
    OperatorSelection = index >= 0 && index < static_cast<int>(Operators().size()) ? index : -1;
    UpdateRule();
}

void LcpRuleDialogRules::SelectRasterTheme(int index) {
    if (index >= 0 && index < static_cast<int>(GridItems.size()))
        RasterUnits = GetUnitsLabel(GridItems[index].LayerType);
}

void LcpRuleDialogRules::SetConstant(bool constant) {
    Constant = constant;
    UpdateRule();
}

void LcpRuleDialogRules::SetConstantText(const std::string& text) {
    ConstantText = text;
    UpdateRule();
}

void LcpRuleDialogRules::SetExpressionText(const std::string& text) {
    ExpressionText = text;
    UpdateRule();
}

// Moves the item to the end of the filter and then rewrites the rule's filter from the whole list,
// so both keep one order. With available models 1, 2, 3, index 1 moves model 2 and leaves 1, 3;
// later indexes shift down by one.
void LcpRuleDialogRules::AddFuel(int index) {
    if (index >= 0 && index < static_cast<int>(AvailableFuels.size())) {
        FilterFuels.push_back(AvailableFuels[index]);
        AvailableFuels.erase(AvailableFuels.begin() + index);
        rule.FuelFilter.clear();
        for (const LcpRuleFuelItem& item : FilterFuels)
            rule.FuelFilter.push_back(item.Number);
    }
    UpdateRule();
}

// The model returns to the end of the available list, not to its earlier place.
void LcpRuleDialogRules::RemoveFuel(int index) {
    if (index >= 0 && index < static_cast<int>(FilterFuels.size())) {
        AvailableFuels.push_back(FilterFuels[index]);
        FilterFuels.erase(FilterFuels.begin() + index);
        rule.FuelFilter.clear();
        for (const LcpRuleFuelItem& item : FilterFuels)
            rule.FuelFilter.push_back(item.Number);
    }
    UpdateRule();
}

std::string LcpRuleDialogRules::AddRasterClause(int gridIndex, const std::string& minimumText,
                                                const std::string& maximumText) {
    const std::string minimum = Trimmed(minimumText), maximum = Trimmed(maximumText);
    const bool chosen = gridIndex >= 0 && gridIndex < static_cast<int>(GridItems.size());
    if (!chosen || Trimmed(GridItems[gridIndex].Text).empty())
        return "Error. An existing raster theme must be selected.";
    if (minimum.empty() && maximum.empty())
        return "Error. A minimum and/or maximum value must be entered.";
    // The bounds are compared as numbers, since as text "9" would sort after "10". Equal bounds
    // pass, and a single bound is not compared.
    if (!minimum.empty() && !maximum.empty() && ParseRuleNumber(minimum) > ParseRuleNumber(maximum))
        return "Error. Maximum value can not be less than the minimum value.";
    const LcpRuleThemeItem& item = GridItems[gridIndex];
    auto clause = std::make_unique<LcpRuleClause>();
    clause->Raster = true;
    clause->RasterRef.Theme = item.Theme;
    clause->RasterRef.LayerType = item.LayerType;
    clause->RasterRef.Title = item.Text;
    // Only a generic grid records its path. The rules-file reader finds types 0 to 9 by type alone
    // and needs the path for the others.
    clause->RasterRef.FilePath =
        item.LayerType == GenericGridLayerType && item.Theme ? item.Theme->SourcePath : "";
    clause->Minimum = minimum;
    clause->Maximum = maximum;
    rule.Clauses.push_back(std::move(clause));
    UpdateRule();
    return {};
}

// The clause refers to the theme by pointer and also keeps its title and path; the path is what
// finds the theme again after a rules file is loaded.
std::string LcpRuleDialogRules::AddVectorClause(int vectorIndex) {
    if (vectorIndex < 0 || vectorIndex >= static_cast<int>(VectorItems.size()) ||
        Trimmed(VectorItems[vectorIndex].Text).empty())
        return "Error. An existing vector theme must be selected.";
    const LcpRuleVectorItem& item = VectorItems[vectorIndex];
    auto clause = std::make_unique<LcpRuleClause>();
    clause->Raster = false;
    clause->VectorRef.Theme = item.Theme;
    clause->VectorRef.Title = item.Text;
    clause->VectorRef.FilePath = item.Theme ? item.Theme->SourcePath : "";
    rule.Clauses.push_back(std::move(clause));
    UpdateRule();
    return {};
}

void LcpRuleDialogRules::DeleteClause(int index) {
    if (index >= 0 && index < static_cast<int>(rule.Clauses.size()))
        rule.Clauses.erase(rule.Clauses.begin() + index);
    UpdateRule();
}

std::vector<std::string> LcpRuleDialogRules::ClauseTexts() const {
    std::vector<std::string> texts;
    for (const auto& clause : rule.Clauses)
        texts.push_back(clause->GetDescription());
    return texts;
}

// The mode and both texts are always overwritten, whereas a layer or operator is copied only while
// something is selected. The description is built last so that it reflects the new values.
void LcpRuleDialogRules::UpdateRule() {
    // A target that is not offered stays until the user picks one.
    if (TargetSelection >= 0)
        rule.TargetLayer = LayerItems[TargetSelection].LayerType;
    rule.Constant = Constant;
    rule.ConstantValue = ConstantText;
    if (ExpressionSelection >= 0)
        rule.ExpressionLayer = LayerItems[ExpressionSelection].LayerType;
    if (OperatorSelection >= 0)
        rule.ExpressionOperator = Operators()[OperatorSelection];
    rule.ExpressionValue = ExpressionText;
    rule.BuildDescription();
}

const std::string& LcpRuleDialogRules::Description() const {
    return rule.Description;
}

// The list's text wins while a target is selected; otherwise the name comes from the rule's own
// layer, or is empty if that number is outside the table.
std::string LcpRuleDialogRules::GetTargetName() const {
    if (TargetSelection >= 0)
        return LayerItems[TargetSelection].Text;
    return rule.TargetLayer >= 0 && rule.TargetLayer < LandscapeLayerCount
               ? LandscapeLayerNames[rule.TargetLayer]
               : "";
}
