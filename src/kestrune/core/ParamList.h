#pragma once

#include "kestrune/core/Parameter.h"

#include <memory>

/** An owning, indexed list of parameters; a parameter's index is its place everywhere (host
    parameter index, undo records, preset value arrays). The list writes its parameters into a
    settings file of the per-user data folder and reads them back. */
class ParamList
{
public:
    /** A list that grows as parameters are set. */
    ParamList() = default;

    /** A list of a fixed number of empty slots. */
    explicit ParamList (int count);

    /** Destroys the parameters, the last one first. */
    virtual ~ParamList();

    /** Stores the parameter at an index inside the list, destroying the one it replaces, and
        answers true; for an index outside the list nothing is taken and the caller keeps it. */
    virtual bool setParam (int index, std::unique_ptr<Parameter>&& parameter);

    /** Takes ownership; the parameter's index is its position in the list. */
    Parameter* add (std::unique_ptr<Parameter> parameter);

    /** Puts a parameter at a given index, growing the list with empty slots when needed. */
    Parameter* set (int index, std::unique_ptr<Parameter> parameter);

    int size() const noexcept                   { return parameters.size(); }
    Parameter* operator[] (int index) const     { return parameters[index]; }
    Parameter* get (int index) const            { return parameters[index]; }

    /** The index of the parameter with this id (or alternative id), or -1. */
    int indexOf (const juce::String& id) const;
    Parameter* find (const juce::String& id) const;

    //==============================================================================
    /** Writes every stored parameter's current text into its element of the root (matched
        ignoring case; a missing one is appended). Other elements are left as they are. */
    void writeToXml (juce::XmlElement& root) const;

    /** Writes the parameters into the settings file of that name in the per-user data folder,
        keeping the file's other elements. A file that is not a settings file of the family is
        moved aside to a backup name before it is replaced. False when nothing was written. */
    bool saveToFile (const juce::String& fileName) const;

    /** Reads the parameters from that settings file; a missing file is written with the current
        values. A damaged file, or a value that cannot be read, leaves the values as they are and
        the file untouched. True when the values came from the file or the file was written. */
    bool loadFromFile (const juce::String& fileName);

    /** The root element of every settings file of the family. */
    static const char* const rootTag;

private:
    juce::OwnedArray<Parameter> parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamList)
};
