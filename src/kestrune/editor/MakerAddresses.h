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

    /** A product's page and its manual, from the page name the product gives. */
    inline juce::String productPage (const juce::String& page) { return "https://" + juce::String (host) + "/" + page + "/"; }
    inline juce::String manual (const juce::String& page)      { return "https://docs." + juce::String (host) + "/" + page + "-manual/"; }
    inline juce::String bugReport()         { return "https://" + juce::String (host) + "/fill-a-bug-report/"; }
    inline juce::String supportMail()       { return "support@" + juce::String (host); }
    inline juce::String videoTutorial()     { return {}; }   // none yet
    inline juce::String facebookPage()      { return "https://facebook." + juce::String (host) + "/kestrune"; }
    inline juce::String twitterPage()       { return "https://twitter." + juce::String (host) + "/kestrune"; }
}
