// The catalogue a command file offers: every section is a group, in file
// order; its entries with both a name and a value are the group's items, in
// order. The program and the checker both walk it here, so the checker shows
// exactly what the program will.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/inifile.h"
#include "core/stringlist.h"

namespace hm {

// Called for each group (the section's name as written) and then for each of
// its items: the entry's name (the command) and its caption.
using CatalogueGroupFn = std::function<void(std::u16string_view section)>;
using CatalogueItemFn = std::function<void(std::u16string_view name, std::u16string caption)>;

// `sections` and `names` are the caller's lists, filled as the walk goes.
void WalkCatalogue(const TMemIniFile& ini, TStringList& sections, TStringList& names,
                   const CatalogueGroupFn& group, const CatalogueItemFn& item);

}  // namespace hm
