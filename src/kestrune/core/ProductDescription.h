#pragma once

#include <juce_core/juce_core.h>

/** What a product tells the family about itself, once, when its processor is made; the family's
    own code names no product, text, resource or number beyond what it reads here. */
struct ProductDescription
{
    /** The name the host sees; also the state element's tag (without blanks) and the name of the
        settings file ("<title>.conf"). */
    juce::String title;
    /** The version text, as the build gives it ("1.0.1"). */
    juce::String version;
    /** How many data ids the processor serves its editor. */
    int numDataIds = 0;
    /** What the maker's products are called together, in the settings window's warnings. */
    juce::String productLineName;
    /** The product's path on the maker's site ("<page>/", its manual "<page>-manual/"). */
    juce::String webPage;
    /** The product's embedded help: the JSON texts and the XML of help items (resource names). */
    juce::String helpJsonResource, helpXmlResource;
};
