#pragma once
// The rules of the "Create/Edit Landscape Rule" dialog without its window: the items its lists
// offer from the project's themes, the units beside the layers, moving fuel models in and out of
// the filter, the clause checks, and copying the controls into the rule.

#include <cstdint>
#include <string>
#include <vector>

class CQNL4Doc;
class CTheme;
class CVectorTheme;
class LcpRule;

struct LcpRuleThemeItem {
    std::string Text;
    CTheme* Theme = nullptr;
    int32_t LayerType = 10;
};

struct LcpRuleVectorItem {
    std::string Text;
    CVectorTheme* Theme = nullptr;
};

struct LcpRuleFuelItem {
    std::string Text;
    int32_t Number = 0;
};

class LcpRuleDialogRules {
public:
    // Fills every list from the document and the controls from the rule, which is changed by
    // every later call.
    LcpRuleDialogRules(CQNL4Doc& document, LcpRule& rule);

    // The unit text beside a layer of the document's landscape.
    static std::string UnitsLabel(int32_t layerType, int16_t unitCode);
    std::string GetUnitsLabel(int32_t layerType) const;
    // "%d - %s" with the standard model's name, or "Custom Fuel" for a number without one.
    static std::string FuelModelText(int32_t number);

    // Target and expression layers (one list serves both), grid and vector themes, operators.
    std::vector<LcpRuleThemeItem> LayerItems;
    std::vector<LcpRuleThemeItem> GridItems;
    std::vector<LcpRuleVectorItem> VectorItems;
    static const std::vector<std::string>& Operators();
    std::vector<LcpRuleFuelItem> AvailableFuels; // list 1399
    std::vector<LcpRuleFuelItem> FilterFuels;    // list 1400

    // The controls' state; -1 is no selection.
    int TargetSelection = -1;
    int ExpressionSelection = -1;
    int OperatorSelection = -1;
    bool Constant = true;
    std::string ConstantText;
    std::string ExpressionText;
    std::string TargetUnits, ExpressionUnits, RasterUnits; // texts 1406, 1407, 1408

    void SelectTarget(int index);
    void SelectExpression(int index);
    void SelectOperator(int index);
    void SelectRasterTheme(int index); // only the units text changes
    void SetConstant(bool constant);
    void SetConstantText(const std::string& text);
    void SetExpressionText(const std::string& text);
    void AddFuel(int availableIndex);
    void RemoveFuel(int filterIndex);
    // Each returns the message to show, empty when the clause was added.
    std::string AddRasterClause(int gridIndex, const std::string& minimum, const std::string& maximum);
    std::string AddVectorClause(int vectorIndex);
    void DeleteClause(int index);
    std::vector<std::string> ClauseTexts() const;

    // Copies the controls into the rule and builds its description.
    void UpdateRule();
    const std::string& Description() const;
    // The target combo's text; the rule's own layer name while its target is not offered.
    std::string GetTargetName() const;
    LcpRule& Rule() { return rule; }

private:
    CQNL4Doc& doc;
    LcpRule& rule;
};
