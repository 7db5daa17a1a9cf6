/*
 * Runs the commands of the landscape rule list on a private working list seeded from the
 * document's rules. Creating, editing, loading, clearing and deleting change that list alone;
 * applying a rule changes the landscape itself through the document. A row number is an index into
 * the list, so it goes stale once a rule is deleted or the list is cleared. Commands that take a
 * row ignore one outside the list. Rows() and Rules() give the same rules in the same order, which
 * lets a caller match a row to its rule.
 */
#include "Quenlor6/landtools/LandscapeEditRules.h"

#include "Quenlor6/commands/LandscapeCommands.h"
#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/landtools/LcpRulesFile.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

using platform::GetUi;
using platform::MsgButtons;
using platform::MsgResult;

namespace {

constexpr const char* RulesFilter = "XML Files (*.xml)|*.xml|All Files (*.*)|*.*||";

// A layer number outside the name table gives an empty string instead of an index past its end;
// RuleTargetExists relies on that to switch to the layer type's name.
std::string TargetName(const LcpRule& rule) {
    return rule.TargetLayer >= 0 && rule.TargetLayer < LandscapeLayerCount
               ? LandscapeLayerNames[rule.TargetLayer]
               : "";
}

bool Ask(const std::string& question) {
    return GetUi().Message(question, "Quenlor6", MsgButtons::YesNo, platform::MsgIcon::Question) ==
           MsgResult::Yes;
}

} // namespace

// Each raw pointer that CopyLandscapeEditRules returns is taken over by a unique_ptr, so this list
// frees the copies.
LandscapeEditRules::LandscapeEditRules(CQNL4Doc& document, RuleDialog ruleDialog)
    : doc(document), runRuleDialog(std::move(ruleDialog)) {
    for (LcpRule* copy : CQNL4Doc::CopyLandscapeEditRules(doc.EditRules))
        rules.emplace_back(copy);
}

// Defined here because the header only forward-declares LcpRule, and unique_ptr needs the complete
// type to delete it.
LandscapeEditRules::~LandscapeEditRules() = default;

std::vector<LandscapeEditRules::Row> LandscapeEditRules::Rows() const {
    std::vector<Row> rows;
    for (const auto& rule : rules)
        rows.push_back({TargetName(*rule), rule->Description});
    return rows;
}

// The pointers are borrowed: replacing, deleting or clearing a rule leaves the matching pointer
// dangling, so fetch the list anew after a change.
std::vector<LcpRule*> LandscapeEditRules::Rules() const {
    std::vector<LcpRule*> list;
    for (const auto& rule : rules)
        list.push_back(rule.get());
    return list;
}

bool LandscapeEditRules::CreateRule() {
    auto rule = std::make_unique<LcpRule>();
    std::string target;
    // Calling an empty std::function throws, so the dialog is tested before it is run.
    if (!runRuleDialog || !runRuleDialog(doc, *rule, target))
        return false;
    // The description must be built before the next check, which turns away a rule without one.
    rule->BuildDescription();
    if (target.empty() || rule->Description.empty())
        return false;
    rules.push_back(std::move(rule));
    return true;
}

bool LandscapeEditRules::EditRule(int row) {
    if (row < 0 || row >= static_cast<int>(rules.size()) || !runRuleDialog)
        return false;
    // Cancel leaves the rule as it was: the dialog works on a copy.
    auto copy = std::make_unique<LcpRule>(*rules[row]);
    std::string target;
    if (!runRuleDialog(doc, *copy, target))
        return false;
    copy->BuildDescription();
    if (target.empty() || copy->Description.empty())
        return false;
    // The old rule is destroyed here while the row keeps its place in the list.
    rules[row] = std::move(copy);
    return true;
}

bool LandscapeEditRules::LoadRules() {
    platform::FileRequest request;
    request.defaultExt = "xml";
    request.filter = RulesFilter;
    request.overwritePrompt = false;
    const auto path = GetUi().OpenFile(request);
    if (!path)
        return false;
    // A file can give both messages and rules: the refusals are shown, and the rules that passed
    // still join the end of the list.
    LcpRulesFileContents contents = ReadLcpRulesFile(*path, doc);
    for (const std::string& message : contents.Messages)
        GetUi().Message(message);
    const bool added = !contents.Rules.empty();
    for (auto& rule : contents.Rules)
        rules.push_back(std::move(rule));
    return added;
}

void LandscapeEditRules::SaveRules() {
    if (rules.empty())
        return;
    platform::FileRequest request;
    request.defaultExt = "xml";
    request.filter = RulesFilter;
    request.overwritePrompt = true;
    const auto path = GetUi().SaveFile(request);
    if (!path)
        return;
    // An empty string means the write succeeded, and then nothing is shown.
    const std::string error = WriteLcpRulesFile(Rules(), *path);
    if (!error.empty())
        GetUi().Message(error);
}

bool LandscapeEditRules::ClearRules() {
    if (!Ask("Delete all landscape edit rules?"))
        return false;
    rules.clear();
    return true;
}

bool LandscapeEditRules::DeleteRule(int row) {
    if (row < 0 || row >= static_cast<int>(rules.size()))
        return false;
    if (!Ask(platform::Format("Delete rule:\"%s\"?", rules[row]->Description.c_str())))
        return false;
    // Later rows move up by one: after deleting row 1 of four, the former row 2 is row 1.
    rules.erase(rules.begin() + row);
    return true;
}

// Test and Apply read the target theme's size straight after this check, so it must pass before
// they fetch the pointer.
bool LandscapeEditRules::RuleTargetExists(const LcpRule& rule) const {
    if (doc.GetThemeByType(rule.TargetLayer))
        return true;
    GetUi().Message("The landscape has no " +
                    (TargetName(rule).empty() ? GetLayerTypeName(rule.TargetLayer) : TargetName(rule)) +
                    " layer: the rule cannot be tested or applied.\n" + rule.Description);
    return false;
}

void LandscapeEditRules::TestRule(int row) {
    if (row < 0 || row >= static_cast<int>(rules.size()))
        return;
    LcpRule& rule = *rules[row];
    // The question comes first, so answering No never brings up the missing-layer message.
    if (!Ask(platform::Format("Test rule:\"%s\"?", rule.Description.c_str())) || !RuleTargetExists(rule))
        return;
    const CTheme* target = doc.GetThemeByType(rule.TargetLayer);
    // One factor is widened before multiplying: 50000 rows by 50000 columns is 2,500,000,000
    // cells, more than a 32-bit int holds.
    const long long total = static_cast<long long>(target->Rows) * target->Columns;
    long long count = 0;
    {
        // The inner braces end the wait cursor's life before the message opens.
        HostWaitCursor wait(doc.GetHost());
        count = doc.TestLandscapeEditRule(&rule);
    }
    GetUi().Message(platform::Format("%lld cells of %lld would be modified by rule:\n%s", count, total,
                                     rule.Description.c_str()));
}

void LandscapeEditRules::ApplyRule(int row) {
    if (row < 0 || row >= static_cast<int>(rules.size()))
        return;
    LcpRule& rule = *rules[row];
    // The map is refreshed after this question whatever the answer.
    if (!Ask(platform::Format("Apply rule:\"%s\"?", rule.Description.c_str()))) {
        doc.UpdateAllViews(0);
        return;
    }
    if (!RuleTargetExists(rule))
        return;
    const CTheme* target = doc.GetThemeByType(rule.TargetLayer);
    const long long total = static_cast<long long>(target->Rows) * target->Columns;
    long long count = 0;
    {
        HostWaitCursor wait(doc.GetHost());
        count = doc.ApplyLandscapeEditRule(&rule);
    }
    // Only a negative count is a refusal; zero changed cells still leads to the save question.
    if (count < 0) { // refused with its own message
        doc.UpdateAllViews(0);
        return;
    }
    // The point window and the 3-D window show the cells as they are now.
    doc.RebuildProjectWindows();
    // The cells have already changed by now, so No skips the save and undoes nothing.
    const bool save = Ask(
        platform::Format("%lld cells of %lld modified by rule:\n%s", count, total, rule.Description.c_str()) +
        "\nWould you like to save the new landscape now?");
    doc.UpdateAllViews(0);
    if (!save)
        return;
    // Cancelling the destination leaves the applied change in the document without writing it.
    if (const auto path = AskLandscapeDestination())
        SaveLandscapeTo(doc, *path);
}
