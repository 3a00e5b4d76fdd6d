#pragma once

// What the test host answers, apart from the VST 2 headers, so code that also sees JUCE (whose
// headers declare their own AEffect) can set a host up.

#include <cstdint>
#include <functional>
#include <string>

namespace vsthost
{

/** What the host answers and how it behaves. */
struct HostOptions
{
    intptr_t version = 2400;                 // answer to audioMasterVersion; 0 refuses the plug-in
    std::string productString = "Kestrune Test Host";
    std::string vendorString = "Kestrune";
    intptr_t vendorVersion = 1;
    bool offline = false;                     // answer to audioMasterGetCurrentProcessLevel

    /** Called for every opcode first; return true to answer it yourself (e.g. a REAPER-like
        host's API look-ups). */
    std::function<bool (int opcode, int index, intptr_t value, void* ptr, float opt, intptr_t& result)> hook;
};

} // namespace vsthost
