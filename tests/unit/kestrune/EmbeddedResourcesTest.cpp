/*
 * Checks the name hash and the lookup of embedded files, with the generated BinaryData table as
 * the reference for addresses and sizes.
 */
#include "kestrune/editor/EmbeddedResources.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (EmbeddedResources, NamesHashAsSignedBytes)
{
    // The hash multiplies by 31 and adds the next byte, wrapping at 32 bits: "help_" gives
    // 99162430, and the 'j' takes it to 3074035436, which is kept as -1220931860.
    EXPECT_EQ (hashResourceName ("help_json"), 1297102630);
    EXPECT_EQ (hashResourceName ("defaultHelp_json"), -1186661915);
    EXPECT_EQ (hashResourceName (""), 0);
    EXPECT_EQ (hashResourceName (nullptr), 0);

    // 0xe9 counts as -23: 31 * 'a' - 23, where an unsigned byte would give 31 * 'a' + 233.
    EXPECT_EQ (hashResourceName ("a\xe9"), 31 * 'a' - 23);
}

TEST (EmbeddedResources, NamesWithoutAnEntryGiveNothing)
{
    for (const char* name : { "authors_txt", "HandleShader_shader", "", "help_jsonx", "\xe9" })
    {
        // The size starts at a wrong value, so the 0 has to be written by the failed lookup.
        int size = 123;
        EXPECT_EQ (getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    int size = 123;
    EXPECT_EQ (getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, EveryEmbeddedFileIsFoundByItsNameWithItsSize)
{
    // An empty list would let the loop below pass without a single check.
    ASSERT_GT (BinaryData::namedResourceListSize, 0);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const char* name = BinaryData::namedResourceList[i];
        int expectedSize = 0;
        const char* expected = BinaryData::getNamedResource (name, expectedSize);

        int size = 0;
        // Compares addresses: the lookup has to return the embedded data itself.
        EXPECT_EQ (getNamedResource (name, size), expected) << name;
        EXPECT_EQ (size, expectedSize) << name;
        EXPECT_GT (size, 0) << name;
    }

    // The factory presets come first in their file: an XML declaration or the presets element.
    int size = 0;
    const char* presets = getNamedResource ("factory_presets_xml", size);
    ASSERT_NE (presets, nullptr);
    EXPECT_EQ (std::memcmp (presets, "<", 1), 0);
}
