#pragma once

#include <juce_core/juce_core.h>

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
            version,          // a version text (its first character is a digit)
            notAVersion       // anything else: a portal or proxy page, an error text
        };

        Kind kind;
        juce::String text;   // the first line, trimmed
    };

    /** Reads a reply: only its first line counts, trimmed; "Unknown..." means an unknown product,
        a line starting with a digit is a version, everything else is no answer. An empty body
        counts as an unknown product. */
    Reply readReply (const juce::String& body);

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
}
