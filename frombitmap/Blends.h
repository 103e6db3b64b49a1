// Blends: the pixels of an anti-aliased picture that blend two neighbouring colours, given back
// to one of the two after the colours are reduced to a few clusters. Internal to the converter.
#pragma once

#include "frombitmap/Regions.h"

namespace engraving::frombitmap::detail {

// Where two regions meet, an anti-aliased picture's pixels mix their colours, and a mix often
// lies nearer to a third cluster than to either (dark blue over white comes out as a light
// purple), which leaves thin slivers of that cluster along the edge. Each pixel of `clustered`
// (the clusters of `original`, pixel by pixel) whose original colour is explained better as a
// mix of two clusters found around it (its own and its eight neighbours') than by its own
// cluster takes the one of the two that makes up the larger part of the mix.
void UnmixBlends(ColourKeys& clustered, const ColourKeys& original);

}  // namespace engraving::frombitmap::detail
