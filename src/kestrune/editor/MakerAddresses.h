#pragma once

#include <juce_core/juce_core.h>

/** Every web and mail address of the maker, in one place. The maker's real host is not settled:
    the reserved name "kestrune.example" stands for it until it is. */
namespace MakerAddresses
{
    inline constexpr const char* host = "kestrune.example";

    /** The update endpoint (path "/api/version.php"). Tests point it at a local server with
        setUpdateEndpointForTesting; an empty text restores the maker's. */
    juce::String getUpdateEndpoint();
    void setUpdateEndpointForTesting (const juce::String& address);

    inline juce::String productPage()       { return "https://" + juce::String (host) + "/xov-calderwisp/"; }
    inline juce::String manual()            { return "https://docs." + juce::String (host) + "/xov-calderwisp-manual/"; }
    inline juce::String bugReport()         { return "https://" + juce::String (host) + "/fill-a-bug-report/"; }
    inline juce::String supportMail()       { return "support@" + juce::String (host); }
    inline juce::String videoTutorial()     { return {}; }   // this product has none
    inline juce::String facebookPage()      { return "https://facebook." + juce::String (host) + "/kestrune"; }
    inline juce::String twitterPage()       { return "https://twitter." + juce::String (host) + "/kestrune"; }
}
