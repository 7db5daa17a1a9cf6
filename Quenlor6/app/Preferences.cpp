/*
 * Sets the first classes of two predefined legends and keeps the second one's classes in value
 * order.
 */
#include "Quenlor6/app/Preferences.h"

namespace {
constexpr float NoDataClassValue = -9999.0f;
}

CPredefinedThemeLegend::CPredefinedThemeLegend() {
    SetDecimals(0);
    InsertClass(CLegendEntry(NoDataClassValue, 16777215));
    InsertClass(CLegendEntry(1.0f, 0));
}

CPredefinedWVThemeLegend::CPredefinedWVThemeLegend() {
    Classes.push_back(WVLegendClass{1.0f, 0, 1});
}

void CPredefinedWVThemeLegend::InsertClass(const WVLegendClass& entry) {
    WVLegendClass copy = entry;
    // A negative length is stored as 0.
    if (copy.RelativeLength < 0)
        copy.RelativeLength = 0;
    // -9999 classes stand first; a new class goes after those of equal value.
    std::vector<WVLegendClass> ordered;
    // The list is rebuilt, so inserting 3 into 1, -9999, 3, 5 gives -9999, 1, 3, 3, 5.
    ordered.reserve(Classes.size() + 1);
    for (const WVLegendClass& c : Classes)
        if (c.Value == NoDataClassValue)
            ordered.push_back(c);
    for (const WVLegendClass& c : Classes)
        if (c.Value != NoDataClassValue)
            ordered.push_back(c);
    auto it = ordered.begin();
    // The no-data test keeps even a value below -9999 behind the -9999 classes.
    while (it != ordered.end() && (it->Value <= copy.Value || it->Value == NoDataClassValue))
        ++it;
    ordered.insert(it, copy);
    Classes = std::move(ordered);
}
