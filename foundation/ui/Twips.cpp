/*
 * Converts sizes between twips and whole pixels at fifteen twips per pixel.
 */
#include "foundation/ui/Twips.h"

namespace orvane {

int twipsToPixels(int twips)
{
    // Truncates toward zero, so 29 twips gives 1 pixel and a round trip can lose up to 14 twips.
    return twips / kTwipsPerPixel;
}

int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

} // namespace orvane
