/*
 * Copies key colours from a raw array; a null array empties the ramp.
 */
#include "Quenlor6/themes/ColorRamp.h"

void CColorRamp::SetColors(int32_t n, const uint32_t* colors) {
    keys.clear();
    if (n > 0 && colors)
        keys.assign(colors, colors + n);
}
