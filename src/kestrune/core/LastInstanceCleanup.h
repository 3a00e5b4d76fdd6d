#pragma once

/** What the last plug-in instance of the process does as it goes. Things shared by every
    instance's editor (the typefaces, the window-system connection) are made on the UI side, which
    registers their release here when it makes them; the processor runs the list without knowing
    what is on it. An entry runs once and is forgotten: whatever is made again registers again. */
namespace LastInstanceCleanup
{
    using Function = void (*)();

    /** Adds a release to run when the last instance goes; adding one already there does nothing. */
    void add (Function);

    /** Runs and forgets every registered release, in the order they were added. */
    void runAll();
}
