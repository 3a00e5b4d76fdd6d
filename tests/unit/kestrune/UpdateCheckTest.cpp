/*
 * Table-driven checks of the update logic: comparing a stored version with the running one, the
 * two parsing helpers beneath that, sorting a server reply into kinds, and building the request
 * address. The comparison accepts loose text such as 2.0beta, while the reply reader turns that
 * same text down, so strictness belongs to the reader. The address test changes an override held
 * outside the test, and so has to undo it.
 */
#include "kestrune/editor/UpdateCheck.h"
#include "kestrune/editor/MakerAddresses.h"

#include <gtest/gtest.h>

#include <climits>

TEST (UpdateCheck, VersionComparisonAgainstTheRunningVersion)
{
    // The stored text is compared with a running version of 1.0.1. latest is the text handed back:
    // the stored text unchanged, even when it is older, and the running version only when nothing
    // is stored.
    struct Case { const char* stored; bool available; const char* latest; };
    const Case cases[] {
        { "1.0.2",   true,  "1.0.2" },
        { "1.1",     true,  "1.1" },
        { "1.0.1.1", true,  "1.0.1.1" },   // a missing running component counts 0
        { "1.0",     false, "1.0.1" },
        { "1.0.0",   false, "1.0.0" },
        { "0.9.9",   false, "0.9.9" },
        { "2.0beta", true,  "2.0beta" },   // the first component decides
        { "1.0.1",   false, "1.0.1" },
        { "",        false, "1.0.1" },
        { "1..2",    true,  "1..2" },      // the empty component counts 0, the third decides
        { " 1.0.2",  true,  " 1.0.2" },    // leading blanks are skipped
        { "-1",      false, "-1" },
        { "01.0.2",  true,  "01.0.2" },
        { "99999999999999999999.0", true, "99999999999999999999.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        const auto result = UpdateCheck::compareVersions (c.stored, "1.0.1");
        EXPECT_EQ (result.updateAvailable, c.available);
        EXPECT_EQ (result.latestVersionText, c.latest);
    }
}

TEST (UpdateCheck, LeadingIntegers)
{
    // Blanks and one sign may precede the digits. Without a digit next, as in "- 1", the result is
    // 0, and values beyond the int range stop at its ends instead of wrapping.
    struct Case { const char* text; int value; };
    const Case cases[] {
        { "12", 12 }, { " 7x", 7 }, { "+3", 3 }, { "-4", -4 }, { "beta", 0 }, { "", 0 }, { "- 1", 0 },
        { "99999999999999999999", INT_MAX }, { "-99999999999999999999", INT_MIN },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::leadingInteger (c.text), c.value) << c.text;

    // Empty parts are kept, so positions still line up: "1..2" has its 2 in third place. Empty
    // text gives no parts at all, not one empty part.
    EXPECT_EQ (UpdateCheck::splitVersion ("1..2"), (juce::StringArray { "1", "", "2" }));
    EXPECT_EQ (UpdateCheck::splitVersion ("1."), (juce::StringArray { "1", "" }));
    EXPECT_TRUE (UpdateCheck::splitVersion ("").isEmpty());
}

TEST (UpdateCheck, Replies)
{
    using Kind = UpdateCheck::Reply::Kind;
    // Only the first line counts, with its blanks trimmed, which is why a leading line break
    // leaves empty text that is not a version. A wholly empty body is treated like the exact,
    // case-sensitive "Unknown product".
    struct Case { const char* body; Kind kind; const char* text; };
    const Case cases[] {
        { "1.0.2",                                  Kind::version,        "1.0.2" },
        { " 1.0.2 \r\nsecond line",                 Kind::version,        "1.0.2" },
        { "Unknown product",                        Kind::unknownProduct, "Unknown product" },
        { "",                                       Kind::unknownProduct, "" },
        { "unknown product",                        Kind::notAVersion,    "unknown product" },
        { "<!DOCTYPE html><html>Sign in</html>",    Kind::notAVersion,    "<!DOCTYPE html><html>Sign in</html>" },
        { "\n1.0.2",                                Kind::notAVersion,    "" },
        { "v1.0.2",                                 Kind::notAVersion,    "v1.0.2" },
        // A version is up to four numbers of up to six digits; anything else is no answer.
        { "2",                                      Kind::version,        "2" },
        { "999999.0.0.999999",                      Kind::version,        "999999.0.0.999999" },
        { "1 new message: your inbox is full",      Kind::notAVersion,    "1 new message: your inbox is full" },
        { "1.0.2 (beta)",                           Kind::notAVersion,    "1.0.2 (beta)" },
        { "2.0beta",                                Kind::notAVersion,    "2.0beta" },
        { "1.0.0.0.1",                              Kind::notAVersion,    "1.0.0.0.1" },
        { "1.0000000",                              Kind::notAVersion,    "1.0000000" },
        { "1..2",                                   Kind::notAVersion,    "1..2" },
        { "1.0.",                                   Kind::notAVersion,    "1.0." },
        { ".1",                                     Kind::notAVersion,    ".1" },
        { "-1.0",                                   Kind::notAVersion,    "-1.0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        const auto reply = UpdateCheck::readReply (c.body);
        EXPECT_EQ (reply.kind, c.kind);
        EXPECT_EQ (reply.text, c.text);
    }
}

TEST (UpdateCheck, TheEndpointCarriesTheProductTitle)
{
    EXPECT_EQ (UpdateCheck::endpointFor ("XOV Calderwisp").toString (true),
               "https://kestrune.example/api/version.php?p=XOV%20Calderwisp");

    // The override stays in force after this test ends, so it is emptied again below. The checks
    // are EXPECT ones, which carry on after a failure, so that last step is still reached.
    MakerAddresses::setUpdateEndpointForTesting ("http://127.0.0.1:9/api/version.php");
    EXPECT_EQ (UpdateCheck::endpointFor ("XOV Calderwisp").toString (true),
               "http://127.0.0.1:9/api/version.php?p=XOV%20Calderwisp");
    MakerAddresses::setUpdateEndpointForTesting ({});
}
