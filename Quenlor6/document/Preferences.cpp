/*
 * Fills a newly made grid or wind-vector legend with starting classes and settings, so neither
 * kind begins without a class.
 */
#include "Quenlor6/document/Preferences.h"

namespace {
constexpr float NoDataClassValue = -9999.0f;
}

CPredefinedThemeLegend::CPredefinedThemeLegend() {
    SetDecimals(0);
    InsertClass(CLegendEntry(NoDataClassValue, 16777215));
    InsertClass(CLegendEntry(1.0f, 0));
}

CPredefinedWVThemeLegend::CPredefinedWVThemeLegend() {
    AutomaticFlag = 0;
    TargetSize = 32;
    InsertClass(CWVLegendEntry(1.0f, 0, 1));
}
