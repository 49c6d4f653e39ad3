// Resolving a stand library's entry points by name, through its table of entry points.
#pragma once

#include <cstddef>
#include <string>

#include "camac/StandLibraries.h"
#include "platform/DynamicLibrary.h"

// Looks up every entry of the table in the loaded library, in the table's order. When all
// are found, stores them in entries; otherwise leaves entries as they are and returns false,
// with the library's reason for the first one missing (its name and the system's reason).
template <typename EntryPoints, std::size_t Count>
bool ResolveEntryPoints(platform::DynamicLibrary& library,
                        const StandEntry<EntryPoints> (&table)[Count], EntryPoints& entries,
                        std::string& reason) {
    EntryPoints found;
    for (const StandEntry<EntryPoints>& entry : table) {
        void* address = library.Resolve(entry.name.name, DecoratedArgumentBytes(entry.name));
        if (address == nullptr) {
            reason = library.LastError();
            return false;
        }
        entry.store(found, address);
    }
    entries = found;
    return true;
}
