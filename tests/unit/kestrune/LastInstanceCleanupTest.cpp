/*
 * Registers small functions that append a letter to a shared string, so the string shows which
 * releases ran and in what order. Registrations belong to the whole process, so each test calls
 * runAll() and clears the string before it adds its own.
 */
#include "kestrune/core/LastInstanceCleanup.h"
#include "support/kestrune/TestProduct.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    std::string ran;

    void first()     { ran += "a"; }
    void second()    { ran += "b"; }
    void registersAgain()
    {
        ran += "c";
        // This registration must wait for the next runAll(); running it in the same pass would
        // never end.
        LastInstanceCleanup::add (registersAgain);   // made again while it is released
    }
}

TEST (LastInstanceCleanup, EachReleaseRunsOnceInOrderAndOnlyWhatIsMadeAgainRunsAgain)
{
    LastInstanceCleanup::runAll();   // whatever earlier tests left
    ran.clear();

    LastInstanceCleanup::add (first);
    LastInstanceCleanup::add (second);
    LastInstanceCleanup::add (first);   // already there
    LastInstanceCleanup::add (nullptr);
    LastInstanceCleanup::runAll();
    EXPECT_EQ (ran, "ab");

    LastInstanceCleanup::runAll();
    EXPECT_EQ (ran, "ab");

    LastInstanceCleanup::add (registersAgain);
    LastInstanceCleanup::runAll();
    LastInstanceCleanup::runAll();
    EXPECT_EQ (ran, "abcc");
    LastInstanceCleanup::runAll();
    ran.clear();
}

TEST (LastInstanceCleanup, OnlyTheLastInstanceToGoRunsTheReleases)
{
    auto one = std::make_unique<testsupport::TestProduct>();
    auto two = std::make_unique<testsupport::TestProduct>();
    LastInstanceCleanup::runAll();
    ran.clear();
    LastInstanceCleanup::add (first);

    one.reset();
    // The other instance is still alive, so nothing may run yet.
    EXPECT_EQ (ran, "");
    two.reset();
    EXPECT_EQ (ran, "a");
    ran.clear();
}
