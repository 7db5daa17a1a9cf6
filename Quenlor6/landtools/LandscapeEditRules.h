#pragma once
// The rules of the "Landscape Editor" without its window: the working list of edit rules copied
// from the project, Create/Edit through the rule dialog, Load/Save of rules files, Clear, and the
// Test, Apply and Delete buttons of a rule's row.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQNL4Doc;
class LcpRule;

class LandscapeEditRules {
public:
    // Runs the rule dialog on a rule; true on OK, with the dialog's target name.
    using RuleDialog = std::function<bool(CQNL4Doc& document, LcpRule& rule, std::string& targetName)>;

    LandscapeEditRules(CQNL4Doc& document, RuleDialog ruleDialog);
    ~LandscapeEditRules();
    LandscapeEditRules(const LandscapeEditRules&) = delete;
    LandscapeEditRules& operator=(const LandscapeEditRules&) = delete;

    struct Row {
        std::string Target;
        std::string Description;
    };
    std::vector<Row> Rows() const;
    size_t Count() const { return rules.size(); }
    std::vector<LcpRule*> Rules() const;

    // Each returns true when the list changed.
    bool CreateRule();
    bool EditRule(int row); // on a copy that replaces the rule only on OK
    bool LoadRules();       // appends the file's rules
    void SaveRules();       // no dialog for an empty list
    bool ClearRules();      // after "Delete all landscape edit rules?"
    bool DeleteRule(int row);
    void TestRule(int row);
    void ApplyRule(int row); // changes the landscape at once; may save it

private:
    bool RuleTargetExists(const LcpRule& rule) const;
    CQNL4Doc& doc;
    RuleDialog runRuleDialog;
    std::vector<std::unique_ptr<LcpRule>> rules;
};
