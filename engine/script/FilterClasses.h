// The flash.filters classes, and a clip's filter records as the array its filters property gives.
#pragma once
#include "engine/script/Vm.h"

#include <vector>

namespace swf::script {

void InstallFilters(Vm& vm);

// A timeline whose clip holds filter records: the player's clips are one as well.
class FilteredTimeline {
public:
    virtual std::vector<Filter>* Filters() = 0; // the placement's records; null when it has none
protected:
    ~FilteredTimeline() = default;
};

// Fresh filter objects for the records a clip holds (gradient filters have no class and are left out).
Value FiltersToArray(Vm& vm, const std::vector<Filter>& filters);
// The records for an array of filter objects; anything else in it is left out.
std::vector<Filter> ArrayToFilters(Vm& vm, const Value& array);
// The record of one filter object; false for anything else.
bool FilterOf(Vm& vm, const Value& filter, Filter& out);

} // namespace swf::script
