// The built plug-in in a REAPER-like host: the API link through the host callback, REAPER's
// vendor-specific parameter requests, and the name queries when the host prepares an instance.
// The plug-in fills its REAPER table once per process; CTest runs every test in a fresh one.

#include "support/host/PluginFixture.h"

#include "ReaperLikeHost.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

using vsthost::ReaperLikeHost;
using Call = ReaperLikeHost::Call;

namespace
{
    constexpr int freq = 0, bypass = 1, slope = 5, mix = 6, analyzerSmoothing = 10;
    // Request numbers, passed as the index of an effVendorSpecific call; the parameter's index
    // travels in the value argument.
    constexpr int isParameterStepped = 8, textToValue = 27;
    // The answer that marks a request as taken. For the stepped query it also means yes, and 0
    // means no.
    constexpr intptr_t handled = 0xBEEF;

    // Keeps the host as a member of the fixture, so it outlives the instances that the tests hold
    // as local variables.
    class ReaperHost : public testsupport::PluginTest
    {
    protected:
        std::unique_ptr<vsthost::Instance> makeReaperInstance (ReaperLikeHost::Placement placement = {})
        {
            return makeInstance (44100.0, 512, host.options (std::move (placement)));
        }

        // Counts the callbacks in which an instance asks for its parent. That takes a working
        // link, so the tests use the count as evidence of one.
        static int countParentQueries (vsthost::Instance& instance)
        {
            const auto events = instance.getEvents();
            return (int) std::count_if (events.begin(), events.end(), [] (const vsthost::HostEvent& e)
            {
                return e.opcode == ReaperLikeHost::apiOpcode && e.index == ReaperLikeHost::parentLookup;
            });
        }

        // Takes the names by value and sorts that copy, so lists can be compared whatever order
        // the lookups came in.
        static std::vector<std::string> sorted (std::vector<std::string> names)
        {
            std::sort (names.begin(), names.end());
            return names;
        }

        /** Request 27 on a 256-byte buffer holding text; returns the answer and the buffer's text. */
        static std::pair<intptr_t, std::string> convert (vsthost::Instance& instance, intptr_t parameter, const std::string& text)
        {
            char buffer[256] = {};
            // Copies at most 255 characters, so the last byte of the zeroed buffer stays the
            // terminator.
            std::strncpy (buffer, text.c_str(), sizeof (buffer) - 1);
            // The buffer serves both ways: the plug-in reads the text from it and writes its
            // result over it.
            const auto answer = instance.dispatch (effVendorSpecific, textToValue, parameter, buffer);
            // The bounded length keeps this read inside the buffer even if the answer came back
            // without a terminator.
            return { answer, std::string (buffer, strnlen (buffer, sizeof (buffer))) };
        }

        ReaperLikeHost host;
    };

    /** Tests of the first link in the process. */
    class FreshReaperHost : public ReaperHost
    {
    protected:
        void SetUp() override
        {
            ReaperHost::SetUp();
            // The lookup count spans all hosts in the process, so a test run after another one
            // that linked is skipped instead of failing. GTEST_SKIP in SetUp also keeps the test
            // body from running.
            if (ReaperLikeHost::lookupsInProcess() > 0)
                GTEST_SKIP() << "the plug-in's REAPER table was filled by an earlier test in this process";
        }
    };

    /** Tests that need every REAPER function resolved. */
    class LinkedReaperHost : public ReaperHost
    {
    protected:
        void SetUp() override
        {
            ReaperHost::SetUp();
            // A function left unresolved stays so for the life of the process, because the table
            // is filled once; no later test could link then.
            if (! ReaperLikeHost::everyLookupInProcessResolved())
                GTEST_SKIP() << "an earlier test in this process left REAPER functions unresolved";
        }
    };
}

TEST_F (FreshReaperHost, LinkIsMadeOncePerProcess)
{
    auto first = makeReaperInstance();
    EXPECT_EQ (sorted (host.getLookups()), sorted (ReaperLikeHost::functionNames()));

    auto second = makeReaperInstance();
    // Still the number of names after two instances, so the second one reused the table and looked
    // nothing up.
    EXPECT_EQ (host.countLookups(), (int) ReaperLikeHost::functionNames().size());

    // Both are linked: each asks REAPER for its take and track when prepared.
    EXPECT_GT (countParentQueries (*first), 0);
    EXPECT_GT (countParentQueries (*second), 0);
    EXPECT_TRUE (host.getCalls ("GetCursorPosition").empty());
}

TEST_F (FreshReaperHost, OutsideReaperNothingIsLookedUpAndALaterReaperInstanceLinks)
{
    // Set before the instance is made, because the plug-in asks for the product string while it is
    // being set up.
    host.productString = "Kestrune Test Host";
    auto elsewhere = makeReaperInstance (ReaperLikeHost::onTrack ("Vocals"));
    ASSERT_TRUE (elsewhere->isValid());
    EXPECT_GT (elsewhere->countEvents (audioMasterGetProductString), 0);
    // Not a single API request may reach a host that does not call itself REAPER.
    EXPECT_EQ (elsewhere->countEvents (ReaperLikeHost::apiOpcode), 0);
    EXPECT_EQ (host.countLookups(), 0);
    EXPECT_TRUE (host.getCalls().empty());

    // The first instance left the table unfilled, so the same process can still link once the host
    // reports REAPER.
    host.productString = "REAPER";
    auto inReaper = makeReaperInstance (ReaperLikeHost::onTrack ("Vocals"));
    EXPECT_EQ (host.countLookups(), (int) ReaperLikeHost::functionNames().size());
    EXPECT_GT (countParentQueries (*inReaper), 0);
}

TEST_F (FreshReaperHost, WithoutReapersApiThereIsNoLink)
{
    // One missing function is enough to prevent the link, even though all the others resolve.
    host.unresolved = { "GetCursorPosition" };
    auto first = makeReaperInstance (ReaperLikeHost::onTrack ("Vocals"));
    auto second = makeReaperInstance (ReaperLikeHost::onTrack ("Vocals"));

    // The count covers both instances: every name was tried once, and the second instance did not
    // try again after the failure.
    EXPECT_EQ (host.countLookups(), (int) ReaperLikeHost::functionNames().size());
    EXPECT_EQ (countParentQueries (*first), 0);
    EXPECT_EQ (countParentQueries (*second), 0);
    EXPECT_TRUE (host.getCalls().empty());
}

TEST_F (LinkedReaperHost, PreparingNamesTheInstanceAfterItsTakeOrTrackOnce)
{
    auto onTrack = makeReaperInstance (ReaperLikeHost::onTrack ("Vocals"));
    // Compares the whole call list, so an additional query would fail the test as well as a
    // missing one.
    EXPECT_EQ (host.getCalls(), (std::vector<Call> { { "GetSetMediaTrackInfo_String", "track Vocals, P_NAME, false" } }));

    // Named now: preparing again asks nothing.
    host.clearCalls();
    onTrack->suspend();
    onTrack->resume();
    EXPECT_TRUE (host.getCalls().empty());

    auto onTake = makeReaperInstance (ReaperLikeHost::onTake ("Lead", "Vocals"));
    // The take's name wins: the track has a name too, but it is not asked for.
    EXPECT_EQ (host.getCalls(), (std::vector<Call> { { "GetTakeName", "take Lead" } }));

    // An unnamed track leaves the name automatic, so every preparation asks again.
    host.clearCalls();
    auto unnamed = makeReaperInstance (ReaperLikeHost::onTrack (""));
    unnamed->suspend();
    unnamed->resume();
    // One query from the preparation inside makeReaperInstance and one from the resume above.
    EXPECT_EQ (host.getCalls ("GetSetMediaTrackInfo_String").size(), 2u);
}

TEST_F (ReaperHost, AnswersWhetherAParameterIsStepped)
{
    auto instance = makeReaperInstance();

    struct Case { intptr_t parameter; intptr_t expected; };
    // The parameters run from 0 to 10, so 11 is the first index past the end; 1 << 40 does not
    // even fit in 32 bits.
    const Case cases[] = {
        { bypass, handled },                // Boolean
        { analyzerSmoothing, handled },     // discrete
        { freq, 0 },                        // continuous
        { mix, 0 },
        { -1, 0 },                          // outside the list: the continuous placeholder
        { 11, 0 },
        { (intptr_t) 1 << 40, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (instance->dispatch (effVendorSpecific, isParameterStepped, c.parameter), c.expected) << c.parameter;
}

TEST_F (ReaperHost, ConvertsATextToANormalisedValueInTheHostsBuffer)
{
    auto instance = makeReaperInstance();

    struct Case { intptr_t parameter; const char* text; const char* expected; };
    // Results are normalised values with six decimals. Mix runs from 0 to 100, so 12.5 gives
    // 0.125000; the frequency's ends, 16000 and 30000, give 0 and 1.
    const Case cases[] = {
        { mix, "50", "0.500000" },
        { mix, "12.5", "0.125000" },
        { freq, "30000", "1.000000" },
        { freq, "16000", "0.000000" },
        { slope, "abc", "" },               // unreadable: an empty text
        { mix, "", "" },
        { -1, "0.25", "0.250000" },         // outside the list: the placeholder's 0..1
        { 11, "abc", "" },
    };

    for (const auto& c : cases)
    {
        const auto [answer, text] = convert (*instance, c.parameter, c.text);
        // Unreadable text is answered as handled too, so the emptied buffer is the host's sole
        // sign that nothing was converted.
        EXPECT_EQ (answer, handled) << c.parameter << " " << c.text;
        EXPECT_EQ (text, c.expected) << c.parameter << " " << c.text;
    }

    // Without a buffer there is nowhere to read from or write to, and the request counts as not
    // handled.
    EXPECT_EQ (instance->dispatch (effVendorSpecific, textToValue, mix, nullptr), 0);

    // Includes the direct neighbours of both known requests, 9 next to 8, and 26 and 28 around 27.
    // The buffer must come back untouched.
    for (int other : { 0, 9, 26, 28, 1000 })
    {
        char buffer[256] = "50";
        EXPECT_EQ (instance->dispatch (effVendorSpecific, other, mix, buffer), 0) << other;
        EXPECT_STREQ (buffer, "50") << other;
    }
}

TEST_F (ReaperHost, ReadsAnUnterminatedTextBufferOnlyToItsEnd)
{
    // The buffer's last byte is the last readable one: the next page is not accessible.
    const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
    // Two pages in one mapping, so that the page right after the buffer's is ours to make
    // inaccessible.
    auto* pages = static_cast<char*> (mmap (nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE (pages, MAP_FAILED);
    ASSERT_EQ (mprotect (pages + pageSize, pageSize, PROT_NONE), 0);

    // The 256 bytes end exactly at the page boundary: with 4096-byte pages they start at offset
    // 3840, and reading a 257th byte would crash the test.
    char* buffer = pages + pageSize - 256;
    // Blanks instead of zeros leave the text without a terminator, so an unbounded strlen would
    // run into the closed page.
    std::memset (buffer, ' ', 256);
    std::memcpy (buffer, "25", 2);

    auto instance = makeReaperInstance();
    EXPECT_EQ (instance->dispatch (effVendorSpecific, textToValue, mix, buffer), handled);
    // Comparing as a C string relies on the plug-in having written a terminator after its eight
    // characters, as the blanks supply none.
    EXPECT_STREQ (buffer, "0.250000");

    munmap (pages, 2 * pageSize);
}
