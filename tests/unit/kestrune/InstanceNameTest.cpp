/*
 * Checks how plug-in instances in one process are named: a numbered default on construction, a
 * name typed by the user, or the host's track name with a number. The numbering looks at the
 * instances alive at that moment, so the expected numbers hold only if no other instance exists
 * when a test begins.
 */
#include "support/kestrune/TestProduct.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using Processor = testsupport::TestProduct;
}

TEST (InstanceNames, FreshInstancesTakeTheSmallestFreeNumber)
{
    auto first = std::make_unique<Processor>();
    auto second = std::make_unique<Processor>();
    auto third = std::make_unique<Processor>();
    EXPECT_EQ (first->getInstanceName(), "Kestrune Test (1)");
    EXPECT_EQ (second->getInstanceName(), "Kestrune Test (2)");
    EXPECT_EQ (third->getInstanceName(), "Kestrune Test (3)");
    EXPECT_TRUE (first->hasAutomaticName());

    // Destroying the second instance frees its number, so the next one becomes (2) and not (4).
    second.reset();
    Processor fourth;
    EXPECT_EQ (fourth.getInstanceName(), "Kestrune Test (2)");
}

TEST (InstanceNames, RenamingRules)
{
    Processor a, b;

    struct Case { const char* typed; const char* expected; bool automatic; };
    const Case cases[] = {
        { "Lead Vox",   "Lead Vox",           false },   // free: taken exactly
        { "lead vox",   "lead vox",           false },   // differs only in case: still free
    };

    for (const auto& c : cases)
    {
        a.setInstanceName (c.typed, false);
        EXPECT_EQ (a.getInstanceName(), c.expected);
        EXPECT_EQ (a.hasAutomaticName(), c.automatic);
    }

    // The name goes to b first so that a clashes with it. The trailing 2 is then dropped and the
    // smallest free number is put in parentheses, giving "Drums (1)".
    b.setInstanceName ("Drums 2", false);
    a.setInstanceName ("Drums 2", false);       // clashes and ends in a number: renumbered
    EXPECT_EQ (a.getInstanceName(), "Drums (1)");
    EXPECT_FALSE (a.hasAutomaticName());

    b.setInstanceName ("Bass (1)", false);
    a.setInstanceName ("Bass (1)", false);      // clashes, ends in a parenthesis: refused
    // A refused name leaves the previous one in place.
    EXPECT_EQ (a.getInstanceName(), "Drums (1)");

    a.setInstanceName ({}, false);              // empty and clashing with nothing: taken
    juce::AudioProcessor::TrackProperties track;
    track.name = "Vocals";
    a.updateTrackProperties (track);            // the user named it: the host's track name does not apply
    EXPECT_EQ (a.getInstanceName(), "");
}

TEST (InstanceNames, HostTrackNameAppliesWhileTheNameIsAutomatic)
{
    Processor a, b;
    juce::AudioProcessor::TrackProperties track;
    track.name = "Vocals";
    a.updateTrackProperties (track);
    b.updateTrackProperties (track);
    EXPECT_EQ (a.getInstanceName(), "Vocals (1)");
    EXPECT_EQ (b.getInstanceName(), "Vocals (2)");
    // Taking over the track name ends the automatic state, although the number was chosen
    // automatically.
    EXPECT_FALSE (a.hasAutomaticName());
}

TEST (InstanceNamesConcurrency, ParallelConstructionNeverDuplicatesANumber)
{
    constexpr int threads = 8, perThread = 4;
    std::vector<std::unique_ptr<Processor>> made (threads * perThread);
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&made, t]
        {
            // Each thread writes only its own slots, for example thread 2 fills 8 to 11, so the
            // vector needs no lock.
            for (int i = 0; i < perThread; ++i)
                made[(size_t) (t * perThread + i)] = std::make_unique<Processor>();
        });

    for (auto& w : workers)
        w.join();

    // A set drops duplicates, so its size reaches 32 only if all names differ.
    std::set<juce::String> names;
    for (auto& p : made)
        names.insert (p->getInstanceName());

    EXPECT_EQ (names.size(), made.size());
}
