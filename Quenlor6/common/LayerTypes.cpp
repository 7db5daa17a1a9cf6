/*
 * Turns layer types and positions in the unit lists into names and unit codes. A bad layer type or
 * position becomes -1 or an empty string, and the chained lookups pass that result along.
 */
#include "Quenlor6/common/LayerTypes.h"

std::string GetLayerTypeName(int layerType) {
    if (layerType >= 0 && layerType < LandscapeLayerCount)
        return LandscapeLayerNames[layerType];
    if (layerType == GenericGridLayerType)
        return GenericGridName;
    // Output names start at type 11, so type 12 reads entry 1, Rate of Spread.
    if (layerType >= FirstOutputLayerType && layerType < LayerTypeCount)
        return OutputLayerNames[layerType - FirstOutputLayerType];
    return {};
}

int UnitCodeCount(const int16_t* list) {
    int count = 0;
    if (list)
        while (list[count] != -1)
            ++count;
    return count;
}

int16_t UnitCodeAt(const int16_t* list, int unitsIndex) {
    if (unitsIndex < 0 || unitsIndex >= UnitCodeCount(list))
        return -1;
    return list[unitsIndex];
}

int16_t GetThemeUnitCode(int layerType, int unitsIndex) {
    if (layerType < 0 || layerType >= LayerTypeCount)
        return -1;
    return UnitCodeAt(ThemeUnitCodes[layerType], unitsIndex);
}

std::string GetUnitName(int unitCode) {
    if (unitCode < 0 || unitCode >= UnitNameCount)
        return {};
    return UnitNames[unitCode];
}

std::string GetThemeUnitsName(int layerType, int unitsIndex) {
    return GetUnitName(GetThemeUnitCode(layerType, unitsIndex));
}

bool IsThematicLayer(int layerType, bool uniqueValuesLegend) {
    if (layerType == GenericGridLayerType)
        return uniqueValuesLegend;
    // The list's address is compared, not its contents, so a separate list holding the same codes
    // would not count.
    return layerType >= 0 && layerType < LayerTypeCount && ThemeUnitCodes[layerType] == unitlists::ClassOnly;
}
