#pragma once

namespace orvane {

// Window and column sizes are given in twips; the screen is taken at 96 DPI.
constexpr int kTwipsPerPixel = 15;

// Whole pixels by integer division, as the twips-per-pixel conversions of the forms do.
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

} // namespace orvane
