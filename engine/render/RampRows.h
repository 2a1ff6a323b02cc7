// Gradient colours looked up in a ramp and put onto a row, eight pixels at a time where the
// processor allows, with the same integer steps as one at a time: the fill of a large gradient
// is most of its frame.
#pragma once
#include <cstdint>

namespace swf {

// out[i] takes ramp colour index[i] (0..255), blended over it unless opaque. Returns the first
// pixel left for the one-at-a-time version (0 where the wide version cannot run).
int PutRampWide(const uint32_t* ramp, const int32_t* index, uint32_t* out, int n);

// The same for positions between entries: fine[i] is an index in 256ths of an entry, the two
// entries around it mixed.
int PutBetweenWide(const uint32_t* ramp, const int32_t* fine, uint32_t* out, int n);

} // namespace swf
