// Removing a deleted user preset from the undo history: which records go, which stay, and the
// slot the editor moves to afterwards.

#include "kestrune/core/UndoHistory.h"

#include <gtest/gtest.h>

namespace
{
    /** A history written as short tags: "s3" a switch away from slot 3 (the slot it holds), "v"
        one value, "m" several values, "p" preset values, "n" a rename, "k" extra keys, "a" an A/B
        switch, "b" copy A to B, "c" copy B to A. A digit after a letter other than s only makes
        the tag unique. Each record carries its tag as its name. */
    UndoRecord recordFor (const std::string& tag)
    {
        UndoRecord r;
        r.name = tag;

        switch (tag[0])
        {
            case 's': r.type = UndoRecord::presetSelection; r.presetIndex = std::stoi (tag.substr (1)); break;
            case 'v': r.type = UndoRecord::oneParameter; break;
            case 'm': r.type = UndoRecord::severalParameters; break;
            case 'p': r.type = UndoRecord::presetValues; break;
            case 'n': r.type = UndoRecord::presetRename; break;
            case 'k': r.type = UndoRecord::extraKeyValues; break;
            case 'a': r.type = UndoRecord::abSwitch; break;
            case 'b': r.type = UndoRecord::copyAToB; break;
            case 'c': r.type = UndoRecord::copyBToA; break;
            default:  ADD_FAILURE() << tag; break;
        }

        return r;
    }

    std::vector<std::string> tagsOf (const UndoHistory& h)
    {
        std::vector<std::string> tags;
        for (int position = h.getOldest(); position != h.getCursor(); position = (position + 1) % UndoHistory::capacity)
            tags.push_back (h.getRecord (position).name.toStdString());
        return tags;
    }

    std::string joined (const std::vector<std::string>& tags)
    {
        std::string s;
        for (const auto& t : tags)
            s += (s.empty() ? "" : " ") + t;
        return s;
    }
}

TEST (UndoHistoryPurge, RecordsOfTheDeletedSlotGoAndTheSlotToMoveToIsReturned)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> history;   // oldest first; the deleted slot 7 is current
        std::vector<std::string> left;
        int moveTo;
    };

    const Case cases[] = {
        { "factory 2, then user 7, two value changes",
          { "s0", "s2", "v1", "v2" }, { "s0" }, 2 },
        { "no switch at all: slot 0 is taken",
          { "v1", "m1", "p1", "n1", "k1" }, {}, -1 },
        { "A/B records stay, even made inside the deleted slot",
          { "s3", "v1", "a1", "b1", "c1", "m1" }, { "s3", "a1", "b1", "c1" }, 3 },
        { "a trailing switch back to the fallback goes",
          { "v1", "s3", "v2" }, { "v1" }, 3 },
        { "3, 7, 3, 7: the stretches in 7 go, the switch from 3 to 3 collapses",
          { "s3", "v1", "s7", "v2", "s3", "v3" }, { "v2" }, 3 },
        { "2, 7, 4, 7: both stays in 7 go, 2 to 4 remains",
          { "v1", "s2", "v2", "s7", "v3", "s4", "v4" }, { "v1", "s2", "v3" }, 4 },
        { "the first switch away from 7 back in time decides the fallback",
          { "s1", "v1", "s7", "s5", "v2" }, { "s1" }, 5 },
        { "only switches into 7 from the same slot",
          { "s0", "s7", "s0" }, {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        UndoHistory h (2);
        for (const auto& tag : c.history)
            ASSERT_TRUE (h.push (recordFor (tag)));

        EXPECT_EQ (h.purgePresetSlot (7), c.moveTo);
        EXPECT_EQ (joined (tagsOf (h)), joined (c.left));
        EXPECT_EQ (h.getOldest(), 0);
        EXPECT_EQ (h.getCursor(), (int) c.left.size());
        EXPECT_FALSE (h.canRedo());
    }
}

TEST (UndoHistoryPurge, RedoRecordsAndAWrappedRingAreRebuiltFromTheStart)
{
    UndoHistory h (2);

    // 300 records: the ring has wrapped and the oldest ones are lost.
    for (int i = 0; i < 296; ++i)
        h.push (recordFor ("a" + std::to_string (i)));
    for (const char* tag : { "s4", "v1", "v2", "v3" })
        h.push (recordFor (tag));
    ASSERT_NE (h.getOldest(), 0);

    // Two steps undone: they could be redone until the purge.
    h.stepBack (recordFor ("v3"));
    h.stepBack (recordFor ("v2"));
    ASSERT_TRUE (h.canRedo());

    EXPECT_EQ (h.purgePresetSlot (7), 4);

    const auto tags = tagsOf (h);
    ASSERT_EQ (tags.size(), (size_t) 251);
    EXPECT_EQ (tags.front(), "a45");
    EXPECT_EQ (tags.back(), "a295");
    EXPECT_EQ (h.getOldest(), 0);
    EXPECT_EQ (h.getCursor(), 251);
    EXPECT_EQ (h.getEnd(), 251);

    // The rebuilt ring goes on as before.
    EXPECT_TRUE (h.push (recordFor ("v9")));
    EXPECT_EQ (h.getRecordBeforeCursor()->name, "v9");
}
