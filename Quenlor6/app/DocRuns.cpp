// The run object arrives with the run module; until then no run can be made, so the areas' run
// lists stay empty. The fuel-model question is answered from the standard table already.
#include "Quenlor6/app/DocRuns.h"

#include "Quenlor6/runs/FuelModels.h"

#include <cstddef>

void DeleteRunObject(CRun*) {}

std::vector<CTheme*> GetRunOutputThemes(const CRun*) {
    return {};
}

CThemeLegendData* FindRunLegend(const CRun*, const CTheme*) {
    return nullptr;
}

bool IsUndefinedFuelModel(int number) {
    static const FuelModelTable table = [] {
        FuelModelTable t;
        FillStandardFuelModels(t);
        return t;
    }();
    if (number < 0)
        return false;
    if (number >= FuelModelSlotCount)
        return true;
    return table[static_cast<std::size_t>(number)].number < 0;
}
