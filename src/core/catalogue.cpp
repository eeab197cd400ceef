#include "core/catalogue.h"

#include "core/messages.h"

namespace hm {

void WalkCatalogue(const TMemIniFile& ini, TStringList& sections, TStringList& names,
                   const CatalogueGroupFn& group, const CatalogueItemFn& item) {
    ini.ReadSections(sections);
    for (const std::u16string_view section : sections) {
        group(section);
        ini.ReadSection(section, names);
        for (const std::u16string_view name : names) {
            // An empty name is skipped before its value is looked up.
            if (name.empty())
                continue;
            const std::u16string value = ini.ReadString(section, name, u"");
            if (!IsUsableEntry(name, value))
                continue;
            item(name, EntryCaption(value, name));
        }
    }
}

}  // namespace hm
