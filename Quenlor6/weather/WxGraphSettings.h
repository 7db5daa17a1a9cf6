#pragma once
// The weather-graph settings of the application: read by every paint of the graph panes and
// edited by the graph properties dialog.

#include <cstdint>

// Colours, widths and styles of the weather-stream editor and its graphs. The five per-variable
// entries are temperature, RH, wind, cloud cover, precipitation; the three record colours are
// not used, conditioning, burning. The Default* colours are never stored.
struct CWxGraphSettings {
    uint32_t DefaultRecordColor[3] = {0xA4A0A0, 0xA0FFD2, 0x5780FF};
    uint32_t DefaultVarColor[5] = {0x0A0AFF, 0x0ADC0A, 0xDC0ADC, 0xDC0A0A, 0x780A0A};
    uint32_t RecordColor[3] = {0xA4A0A0, 0xA0FFD2, 0x5780FF};
    uint32_t VarColor[5] = {0x0A0AFF, 0x0ADC0A, 0xDC0ADC, 0xDC0A0A, 0x780A0A};
    int VarWidth[4] = {2, 2, 2, 2};
    int VarStyle[4] = {0, 0, 0, 0};
    int PrecipHatch = -1; // -1 solid
    uint32_t HLineColor[5] = {0x969696, 0x969696, 0x969696, 0x969696, 0x969696};
    uint32_t DefaultHLineColor[5] = {0x969696, 0x969696, 0x969696, 0x969696, 0x969696};
    int HLineStyle[5] = {0, 0, 0, 0, 0};
    int VLineOption = 1; // 0 none, 1 each record, 2 daily
    uint32_t VLineColor = 0xE1E1E1;
    uint32_t DefaultVLineColor = 0xE1E1E1;
    int VLineWidth = 1;

    bool operator==(const CWxGraphSettings&) const = default;
};
