// Applying landscape edit rules to the document's landscape bands.
#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cmath>

namespace {

// Vector clauses read their polygons once, before the cells are visited.
void PrepareClauses(LcpRule& rule) {
    // Raster clauses have no polygons to read, and a clause that already reports a cache keeps it,
    // so running the same rule again does not walk the shapes a second time.
    for (auto& clause : rule.Clauses)
        if (!clause->Raster && !clause->HasPolygonCache())
            FillClausePolygonCache(*clause);
}

// Stored landscape cells are 16-bit in a landscape file; -9999 is no-data, so results keep clear
// of it. Layers other than elevation hold no negative values; aspect is an azimuth.
bool ClampToLayerRange(int layer, float& stored) {
    // These limits are in stored units, after the layer's scale factor. Layer 0 may go down to
    // -9998, one above the no-data value, so a result of -12000 becomes -9998 and true is
    // returned.
    float low = layer == 0 ? -9998.0f : 0.0f;
    float high = layer == 2 ? 360.0f : 32767.0f;
    if (stored < low) {
        stored = low;
        return true;
    }
    // A NaN fails both comparisons and would come back unchanged, so the caller drops non-finite
    // results before calling.
    if (stored > high) {
        stored = high;
        return true;
    }
    return false;
}

} // namespace

// Counts the cells the rule selects without writing to them, using the same clause preparation and
// cell test as ApplyLandscapeEditRule. A null rule or a missing target layer counts as 0, without
// a message.
int CQNL4Doc::TestLandscapeEditRule(LcpRule* rule) {
    if (!rule)
        return 0;
    CTheme* target = GetThemeByType(rule->TargetLayer);
    if (!target)
        return 0;
    CTheme* fuel = GetThemeByType(3);
    PrepareClauses(*rule);
    int count = 0;
    for (int32_t row = 0; row < target->Rows; ++row)
        for (int32_t col = 0; col < target->Columns; ++col)
            if (rule->AppliesToCell(*target, fuel, row, col))
                ++count;
    return count;
}

// Returns the number of cells written, 0 for a null rule, or -1 after a message when the rule
// cannot run. Every check that can refuse the rule comes before the loop, so a refused rule leaves
// the landscape untouched.
int CQNL4Doc::ApplyLandscapeEditRule(LcpRule* rule) {
    if (!rule)
        return 0;
    CTheme* target = GetThemeByType(rule->TargetLayer);
    if (!target) {
        platform::GetUi().Message("Unable to apply the rule: the landscape has no " +
                                  GetLayerTypeName(rule->TargetLayer) + " layer.");
        return -1;
    }
    const int layer = rule->TargetLayer;
    CTheme* source = nullptr;
    double operand = 0;
    // An empty operator becomes '\0' and reaches the default case below, where the source layer's
    // value is taken over without using the operand.
    const char op = rule->ExpressionOperator.empty() ? '\0' : rule->ExpressionOperator[0];
    float constant = 0;
    if (rule->Constant) {
        const double value = ParseRuleNumber(rule->ConstantValue);
        // The 1e30 bound keeps the value well inside the range of a float, so the cast is defined
        // and the later factor of at most 100 cannot overflow it.
        if (!std::isfinite(value) || std::fabs(value) > 1e30) {
            platform::GetUi().Message("Unable to apply the rule: the value " + rule->ConstantValue +
                                      " is not a usable number.");
            return -1;
        }
        constant = static_cast<float>(value);
    } else {
        source = GetThemeByType(rule->ExpressionLayer);
        if (!source) {
            platform::GetUi().Message("Unable to apply the rule: the landscape has no " +
                                      GetLayerTypeName(rule->ExpressionLayer) + " layer.");
            return -1;
        }
        operand = ParseRuleNumber(rule->ExpressionValue);
        if (!std::isfinite(operand) || std::fabs(operand) > 1e30) {
            platform::GetUi().Message("Unable to apply the rule: the value " + rule->ExpressionValue +
                                      " is not a usable number.");
            return -1;
        }
        // Zero is a valid operand for the other operators. Testing it once here lets the loop
        // divide without a check in each cell.
        if (op == '/' && operand == 0) {
            platform::GetUi().Message("Unable to apply the rule: division by zero.");
            return -1;
        }
    }
    CTheme* fuel = GetThemeByType(3);
    PrepareClauses(*rule);
    const double sourceScale = source ? LandscapeLayerScale(source->LayerType) : 1.0;
    // Expressions work in unscaled values and the bands store scaled ones: 12.5 on layer 5 is
    // stored as 125, and 0.25 on layer 7 as 25.
    const float storeScale = layer == 5 || layer == 6 ? 10.0f : layer == 7 ? 100.0f : 1.0f;
    int count = 0;
    int clamped = 0;
    for (int32_t row = 0; row < target->Rows; ++row) {
        for (int32_t col = 0; col < target->Columns; ++col) {
            if (!rule->AppliesToCell(*target, fuel, row, col))
                continue;
            float e = constant;
            if (!rule->Constant) {
                double x = 0, y = 0;
                // The source is read by map position, not by row and column, so its grid need not
                // line up with the target's.
                target->GetCellCenter(row, col, x, y);
                e = static_cast<float>(source->GetValueAt(x, y) * sourceScale);
                switch (op) {
                case '*':
                    e = static_cast<float>(e * operand);
                    break;
                case '+':
                    e = static_cast<float>(e + operand);
                    break;
                case '-':
                    e = static_cast<float>(e - operand);
                    break;
                case '/':
                    e = static_cast<float>(e / operand);
                    break;
                default:
                    break;
                }
            }
            switch (layer) {
            case 3:
                e = std::clamp(e, 1.0f, 256.0f);
                break;
            case 4:
                e = std::min(e, 100.0f);
                // Written as a negated test so that a NaN, which std::min passes through, also
                // becomes 0.
                if (!(e > 0))
                    e = 0;
                break;
            case 5: {
                // Keeps the value at least 10 percent above LandscapeThemes[6] in the same cell;
                // the 0.1 undoes the tenfold storage. A stored 20 gives a base of 2.0, so 1.5 is
                // raised to 2.2 and stored as 22. GetCellValue takes the column first,
                // SetCellValue the row first.
                const float base =
                    LandscapeThemes[6] ? LandscapeThemes[6]->GetCellValue(col, row) * 0.1f : 0.0f;
                if (e < 1.1f * base)
                    e = 1.1f * base;
                if (!(e > 0))
                    e = 0;
                break;
            }
            case 6: {
                // The matching limit from the other side: with 100 stored in LandscapeThemes[5]
                // the height is 10.0, so 9.5 is lowered to 9.0 and stored as 90.
                const float height =
                    LandscapeThemes[5] ? LandscapeThemes[5]->GetCellValue(col, row) * 0.1f : 0.0f;
                if (e > 0.9f * height)
                    e = 0.9f * height;
                if (!(e > 0))
                    e = 0;
                break;
            }
            case 7:
                e = std::min(e, 0.6f);
                if (!(e > 0))
                    e = 0;
                break;
            default:
                break;
            }
            float stored = e * storeScale;
            // A result that is still infinite or NaN is never stored: the cell keeps its old value
            // and is left out of the returned count.
            if (!std::isfinite(stored)) {
                ++clamped;
                continue;
            }
            // Only this limit and the non-finite case feed the message; values already limited in
            // the switch above are not reported.
            if (ClampToLayerRange(layer, stored))
                ++clamped;
            target->SetCellValue(row, col, stored);
            ++count;
        }
    }
    if (clamped > 0)
        platform::GetUi().Message(std::to_string(clamped) + " results lay outside the range of the " +
                                  GetLayerTypeName(layer) + " layer and were limited to it.");
    // A rule that wrote no cell leaves the flag as it was.
    if (count > 0)
        LandscapeModified = true;
    return count;
}

// The copies are made with new and belong to the caller, who gives them back through
// FreeLandscapeEditRules. The entries must not be null, since each is dereferenced.
std::vector<LcpRule*> CQNL4Doc::CopyLandscapeEditRules(const std::vector<LcpRule*>& rules) {
    std::vector<LcpRule*> copy;
    copy.reserve(rules.size());
    for (const LcpRule* rule : rules)
        copy.push_back(new LcpRule(*rule));
    return copy;
}

// Deletes the rules and empties the caller's vector, so no dangling pointers stay behind and a
// second call does nothing.
void CQNL4Doc::FreeLandscapeEditRules(std::vector<LcpRule*>& rules) {
    for (LcpRule* rule : rules)
        delete rule;
    rules.clear();
    rules.shrink_to_fit();
}
