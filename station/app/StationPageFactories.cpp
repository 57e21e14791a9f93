// The pages of the station that are built, each with its factory. A static initialiser in
// the static library would be dropped by the linker, so the page table calls this before
// its first use.
#include "StationPages.h"

#include "MySorting.h"

namespace station {

void installBuiltInPages(PageFactory factories[PageCount])
{
    factories[SortingPage] = [] { return new MySorting(); };
}

} // namespace station
