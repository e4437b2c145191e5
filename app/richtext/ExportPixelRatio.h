#pragma once

namespace yorb::richtext {

// The pixel ratio of an exported image of a layer `width` by `height` logical pixels: the larger
// of the device ratio and 3, lowered so that the longer side stays at most 8192 pixels, never
// below 1.
double computeExportPixelRatio(double width, double height, double devicePixelRatio);

} // namespace yorb::richtext
