#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The pieces of the update check that need no editor: the request address, reading the
    endpoint's reply, and comparing a stored version with the running one. */
namespace UpdateCheck
{
    /** The update endpoint with the product title as its parameter "p". */
    juce::URL endpointFor (const juce::String& productTitle);

    /** What a reply body says. */
    struct Reply
    {
        enum class Kind
        {
            unknownProduct,   // the endpoint does not know the product
            version,          // a version text: dot-separated numbers
            notAVersion       // anything else: a portal or proxy page, an error text
        };

        Kind kind;
        juce::String text;   // the first line, trimmed
    };

    /** Reads a reply: only its first line counts, trimmed; "Unknown..." means an unknown product,
        a version is one to maxVersionParts numbers of one to maxVersionDigits digits joined by
        dots, everything else is no answer. An empty body counts as an unknown product. */
    Reply readReply (const juce::String& body);

    inline constexpr int maxVersionParts = 4;
    inline constexpr int maxVersionDigits = 6;

    /** Whether a text is a version as readReply takes it. */
    bool isVersion (const juce::String& text);

    struct Comparison
    {
        bool updateAvailable = false;
        juce::String latestVersionText;
    };

    /** Compares the dot-separated components of stored and running, by their leading integers,
        from the first component of stored on: the first difference decides, a running version
        with fewer components counts 0 for the missing ones. With a newer stored version the
        update is available and latestVersionText is stored; with an older one it is stored too
        but nothing is available; otherwise it is running. */
    Comparison compareVersions (const juce::String& stored, const juce::String& running);

    /** Components of a version text: split at every "."; an empty text has none, "1..2" three. */
    juce::StringArray splitVersion (const juce::String& text);

    /** The leading integer of a text as C's atoi reads it (blanks, an optional sign, digits),
        saturated at the int range instead of overflowing. No digits give 0. */
    int leadingInteger (const juce::String& text);

    /** A stored millisecond time: its leading integer as 64 bits, saturated instead of
        overflowing; empty or no digits give 0. */
    int64_t leadingMillis (const juce::String& text);

    /** One day in milliseconds: update banners are at least this far apart. */
    inline constexpr int64_t bannerIntervalMs = 86400000;

    /** Whether a banner last shown at lastPopupMs may be shown again at nowMs. */
    inline bool bannerIsDue (int64_t lastPopupMs, int64_t nowMs)
    {
        // Compared without forming lastPopupMs + interval, which a hand-edited time could overflow.
        return lastPopupMs < nowMs - bannerIntervalMs;
    }
}

/** Something open in the editor that shows the state of the update check (the settings window):
    after every reply or failure the editor hands it the error text, empty after a reply. */
class UpdateStatusView
{
public:
    virtual ~UpdateStatusView() = default;
    virtual void updateStatusText (const juce::String& error) = 0;
};
