#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class StateController;

/** The plug-in state as one line of text that a user carries through the clipboard or an e-mail
    into another instance: one empty element named after the product title without blanks,
    optionally led by a `_preset_name` attribute, then the state's attributes in the order the
    state controller writes them. No declaration, no line break.

    A pasted code comes from outside: read() accepts nothing but that one element. */
namespace StateCode
{
    /** Longer pasted texts are refused unread; a real code is about a kilobyte. */
    inline constexpr int maximumBytes = 64 * 1024;

    inline constexpr const char* presetNameAttribute = "_preset_name";

    /** The element's tag: the product title with every blank removed. */
    juce::String tagFor (const juce::String& productTitle);

    /** The element on one line without header, as UTF-8 text. */
    juce::String write (const juce::XmlElement& element);

    /** The code of the controller's current state, without a preset name. */
    juce::String build (StateController& controller, const juce::String& productTitle);

    /** The code with `_preset_name` set to the name right after the tag, or taken out when the
        name is empty; the other attributes are left as they are. */
    juce::String withPresetName (const juce::String& code, const juce::String& name);

    /** A pasted preset name as the name field would have taken it: only the allowed characters,
        at most 32 of them, trimmed. */
    juce::String cleanPresetName (const juce::String& name);

    struct Pasted
    {
        std::unique_ptr<juce::XmlElement> state;   // null when the text was refused
        juce::String presetName;                   // as pasted, not yet cleaned
    };

    /** Reads a pasted text. Refused (state null) unless the text, blanks around it aside, is a
        single element with that tag (letter case counts), no content and no attribute named
        twice: a text over maximumBytes or holding a document type declaration is refused before
        it is parsed, and parsing goes through the checked reader of host state blobs. The
        preset name attribute is taken out of the state. */
    Pasted read (const juce::String& text, const juce::String& tag);

    /** "mailto:?subject=...&body=..." of an e-mail that carries the code; the values are
        percent-encoded (letters, digits and "_-.~()" kept, every other UTF-8 byte as %XX). */
    juce::String mailAddress (const juce::String& productTitle, const juce::String& code);

    /** The percent-encoding of mailAddress. */
    juce::String percentEncode (const juce::String& text);
}
