/*
 * Finds an embedded block by comparing the hash of the wanted name with that of each table entry
 * in turn.
 */
#include "kestrune/editor/EmbeddedResources.h"

#include "BinaryData.h"

int32_t hashResourceName (const char* name) noexcept
{
    // Unsigned, so that overflow wraps instead of being undefined; "ab" gives 31 * 97 + 98 = 3105.
    uint32_t h = 0;
    if (name != nullptr)
        for (auto* c = name; *c != 0; ++c)
            h = 31u * h + (uint32_t) (int32_t) (signed char) *c;
    return (int32_t) h;
}

const char* getNamedResource (const char* name, int& size)
{
    size = 0;
    if (name == nullptr || *name == 0)
        return nullptr;

    const auto wanted = hashResourceName (name);
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const char* entry = BinaryData::namedResourceList[i];
        if (hashResourceName (entry) == wanted)
            return BinaryData::getNamedResource (entry, size);
    }

    return nullptr;
}
