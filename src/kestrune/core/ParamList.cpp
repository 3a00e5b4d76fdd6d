/*
 * Keeps an owning list of parameters and carries their values to and from an XML settings file in
 * the per-user data folder. Saving merges: the document on disk is parsed, this list's elements
 * are updated through writeToXml and the whole document is written back, so elements of other
 * plug-ins survive. Loading goes the other way, matching elements to parameter ids ignoring case,
 * and falls back on saving when the file is missing. Both paths first classify what is at the
 * path, then read it through readDocument, and report problems to the log. A slot may be null, so
 * the loops over the list test for it.
 */
#include "kestrune/core/ParamList.h"

#include "kestrune/core/StateBlob.h"

#include <cstring>

#include "kestrune/core/RegularFile.h"
#include "kestrune/core/SettingsFile.h"

#include <cerrno>
#include <sys/stat.h>

// Used for the root of a new file; a root read from disk is compared with it ignoring case.
const char* const ParamList::rootTag = "Kestrune";

namespace
{
    void logProblem (const juce::File& file, const juce::String& message)
    {
        juce::Logger::writeToLog ("Settings file " + file.getFullPathName() + ": " + message);
    }

    // Only missing lets loadFromFile create the file. Other makes both load and save give up
    // without touching what is there.
    enum class FileKind { missing, regular, other };

    // A directory, a pipe or a device in place of the file is never opened: reading a pipe
    // would block, and writing over a directory would fail only after several retries.
    FileKind kindOf (const juce::File& file)
    {
        // stat follows symbolic links, so a link to a regular file counts as regular. Only ENOENT
        // means missing; a failure such as a denied permission gives other, so saving does not go
        // on to write there.
        struct stat info {};
        if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return errno == ENOENT ? FileKind::missing : FileKind::other;

        return S_ISREG (info.st_mode) ? FileKind::regular : FileKind::other;
    }

    // JUCE's reader accepts a document that stops right after an element, without the root's
    // end tag: such a file was cut short, whatever could be read of it.
    bool endsWithRootEnd (const juce::String& text, const juce::XmlElement& root)
    {
        // Blanks and line breaks after the last tag are no sign of damage, so they are dropped
        // before looking for the closing bracket.
        auto end = text.trimEnd();
        if (! end.endsWithChar ('>'))
            return false;

        // Trimming again after the bracket is removed accepts an end tag written as "</Kestrune
        // >".
        end = end.dropLastCharacters (1).trimEnd();
        // A text ending in "/>" is complete only when the root itself is the self-closing element.
        // "<Kestrune/>" has no children and passes; "<Kestrune><Mix/>" ends the same way, but its
        // root has a child and its end tag is absent, so it counts as cut short.
        if (end.endsWithChar ('/'))
            return root.getFirstChildElement() == nullptr;

        return end.endsWithIgnoreCase ("</" + root.getTagName());
    }

    /** The document element of a settings file, or null with the reason; cutShort tells a
        document that ended early. The text is read first, so a document never pulls in other
        files through a DTD. */
    std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file, juce::String& reason, bool& cutShort)
    {
        cutShort = false;

        // Opened only as a regular file and read only up to the limit: the check above was made
        // on the path, and what is there may have changed since.
        const auto contents = RegularFile::read (file, SettingsFile::largestFile);
        if (! contents.ok())
        {
            reason = contents.problem;
            return nullptr;
        }

        const bool empty = contents.bytes.isEmpty();
        const auto text = RegularFile::asText (contents.bytes);
        // The empty flag is taken from the bytes and this test from the decoded text, so a file of
        // nothing but blanks gets a different reason from a file of zero length.
        if (text.trim().isEmpty())
        {
            reason = empty ? "is empty" : "holds no XML text";
            return nullptr;
        }

        // The checked parser: JUCE's own asserts on invalid UTF-8 and odd names, and recurses
        // without bound on nested entities, which a damaged or hand-edited file may hold.
        const auto utf8 = text.toRawUTF8();
        auto root = StateBlob::parseDocument (utf8, std::strlen (utf8));
        // A document that parsed but lacks its end is still returned, with cutShort set and no
        // reason given. The caller decides: loading uses what was read, saving also makes a
        // backup.
        if (root == nullptr)
            reason = "is not well-formed XML";
        else if (! endsWithRootEnd (text, *root))
            cutShort = true;

        return root;
    }

    // Called only while loading, for the root and for each parameter's element. It reports and
    // changes nothing, so the attributes stay in the file.
    void logIgnoredAttributes (const juce::File& file, const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            logProblem (file, "ignores the attribute \"" + element.getAttributeName (i) + "\" of <" + element.getTagName() + ">");
    }
}

//==============================================================================
ParamList::ParamList (int count)
{
    // The slots start as null pointers, to be filled by setParam or set.
    for (int i = 0; i < count; ++i)
        parameters.add (nullptr);
}

ParamList::~ParamList()
{
    parameters.clear (true);   // removes from the end: the last parameter goes first
}

bool ParamList::setParam (int index, std::unique_ptr<Parameter>&& parameter)
{
    // The check comes before release(), so for a bad index the caller's pointer still owns the
    // parameter.
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return false;

    parameters.set (index, parameter.release(), true);
    return true;
}

Parameter* ParamList::add (std::unique_ptr<Parameter> parameter)
{
    return parameters.add (parameter.release());
}

Parameter* ParamList::set (int index, std::unique_ptr<Parameter> parameter)
{
    // Grows until the index exists: with 2 parameters and index 5, four null slots are added (2 to
    // 5), and the last of them is then replaced. A negative index adds nothing.
    jassert (index >= 0);
    while (parameters.size() <= index)
        parameters.add (nullptr);

    return parameters.set (index, parameter.release(), true);
}

int ParamList::indexOf (const juce::String& id) const
{
    // Main ids are searched through the whole list before any alternative id, so a parameter whose
    // main id matches wins even over an earlier one that has the same text as its alternative id.
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* p = parameters.getUnchecked (i); p != nullptr && p->getID() == id)
            return i;

    for (int i = 0; i < parameters.size(); ++i)
        if (auto* p = parameters.getUnchecked (i); p != nullptr && p->hasAlternativeID() && p->getAlternativeID() == id)
            return i;

    return -1;
}

Parameter* ParamList::find (const juce::String& id) const
{
    const int index = indexOf (id);
    return index >= 0 ? parameters.getUnchecked (index) : nullptr;
}

//==============================================================================
void ParamList::writeToXml (juce::XmlElement& root) const
{
    for (auto* p : parameters)
    {
        if (p == nullptr || (p->getFlags() & Parameter::notStored) != 0)
            continue;

        const auto id = p->getID();
        // The id becomes a tag name, so a parameter whose id is not a legal XML name is left out
        // of the file.
        if (! juce::XmlElement::isValidXmlName (id))
            continue;

        if (auto* element = SettingsFile::findChildIgnoringCase (root, id))
        {
            // The text nodes are collected first and removed afterwards, because removing a child
            // while iterating would break the iterator. Attributes and nested elements of the
            // parameter's element stay.
            juce::Array<juce::XmlElement*> texts;
            for (auto* child : element->getChildIterator())
                if (child->isTextElement())
                    texts.add (child);

            for (auto* text : texts)
                element->removeChildElement (text, true);

            element->addTextElement (p->getCurrentText());
        }
        else
        {
            root.createNewChildElement (id)->addTextElement (p->getCurrentText());
        }
    }
}

bool ParamList::saveToFile (const juce::String& fileName) const
{
    const auto folder = SettingsFile::getConfigPath();
    const auto file = SettingsFile::getConfigPath (fileName);

    if (fileName.isEmpty())
    {
        logProblem (folder, "no file name given; nothing is written");
        return false;
    }

    if (! folder.isDirectory())
    {
        const auto result = folder.createDirectory();
        if (result.failed() || ! folder.isDirectory())
        {
            logProblem (folder, "the folder cannot be created (" + result.getErrorMessage() + "); the settings are not written");
            return false;
        }
    }

    // Stays null unless a usable document is read; null later means starting from an empty root.
    std::unique_ptr<juce::XmlElement> root;

    switch (kindOf (file))
    {
        case FileKind::other:
            logProblem (file, "is not a regular file or cannot be examined; the settings are not written");
            return false;

        // A file of zero length yields no root either, but there is nothing in it to keep, so it
        // is replaced without a backup.
        case FileKind::regular:
        {
            juce::String reason;
            bool cutShort = false;
            root = readDocument (file, reason, cutShort);

            if (root != nullptr && ! SettingsFile::tagEqualsIgnoringCase (*root, rootTag))
            {
                reason = "has the root element <" + root->getTagName() + "> instead of <" + juce::String (rootTag) + ">";
                // Dropping the root puts a foreign document on the same path as an unreadable one:
                // moved aside, then written anew.
                root.reset();
            }
            else if (root != nullptr && cutShort)
            {
                // The root is kept here, so the settings that could be read go into the new file
                // while the damaged original survives as the backup.
                reason = "was cut short";
            }

            // The file is shared by every plug-in of the family: what cannot be read, or was
            // read only in part, is kept under a backup name rather than overwritten.
            if ((root == nullptr || cutShort) && file.getSize() > 0)
            {
                // The move must succeed before anything is written; otherwise the only copy of the
                // old contents would be lost.
                const auto backup = SettingsFile::moveAside (file);
                if (backup == juce::File())
                {
                    logProblem (file, reason + " and cannot be moved aside; the settings are not written");
                    return false;
                }

                logProblem (file, reason + "; moved to " + backup.getFullPathName() + " and written anew");
            }
            break;
        }

        case FileKind::missing:
            break;
    }

    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> (rootTag);

    writeToXml (*root);

    juce::String problem;
    if (! SettingsFile::write (*root, file, &problem))
    {
        logProblem (file, problem);
        return false;
    }

    return true;
}

bool ParamList::loadFromFile (const juce::String& fileName)
{
    const auto file = SettingsFile::getConfigPath (fileName);

    if (fileName.isEmpty())
    {
        logProblem (file, "no file name given; nothing is read");
        return false;
    }

    switch (kindOf (file))
    {
        case FileKind::missing:
            // saveToFile logs its own failure, so nothing more is reported here.
            if (! saveToFile (fileName))
                return false;

            logProblem (file, "was missing; written with the current settings");
            return true;

        case FileKind::other:
            logProblem (file, "is not a regular file or cannot be examined; the current settings stay and nothing is written");
            return false;

        case FileKind::regular:
            break;
    }

    juce::String reason;
    bool cutShort = false;
    auto root = readDocument (file, reason, cutShort);

    if (root == nullptr)
    {
        logProblem (file, reason + "; the current settings stay and the file is left as it is");
        return false;
    }

    if (! SettingsFile::tagEqualsIgnoringCase (*root, rootTag))
    {
        logProblem (file, "has the root element <" + root->getTagName() + "> instead of <" + juce::String (rootTag)
                              + ">; the current settings stay and the file is left as it is");
        return false;
    }

    if (cutShort)
        logProblem (file, "was cut short (no </" + root->getTagName() + "> at its end); what could be read is used");

    logIgnoredAttributes (file, *root);

    // This pass only reports. Unknown elements are expected, since the file is shared, and the
    // document is not written back here.
    for (auto* child : root->getChildIterator())
    {
        if (child->isTextElement())
        {
            if (child->getText().trim().isNotEmpty())
                logProblem (file, "ignores the text \"" + child->getText().trim() + "\" outside the settings");
            continue;
        }

        bool known = false;
        for (auto* p : parameters)
            known = known || (p != nullptr && SettingsFile::tagEqualsIgnoringCase (*child, p->getID()));

        if (! known)
            logProblem (file, "keeps <" + child->getTagName() + ">, which is no setting of this plug-in");
    }

    for (auto* p : parameters)
    {
        if (p == nullptr)
            continue;

        auto* element = SettingsFile::findChildIgnoringCase (*root, p->getID());
        if (element == nullptr)
            continue;

        // Duplicates are counted only for the log; findChildIgnoringCase has already chosen the
        // element to use.
        int matches = 0;
        for (auto* child : root->getChildIterator())
            if (SettingsFile::tagEqualsIgnoringCase (*child, p->getID()))
                ++matches;

        if (matches > 1)
            logProblem (file, "has " + juce::String (matches) + " elements <" + p->getID() + ">; the first is used");

        logIgnoredAttributes (file, *element);

        // Hand edits often leave blanks or line breaks around a word.
        const auto text = element->getAllSubText().trim();

        // The text is tried into a local first, so a failure leaves the parameter at its value and
        // the loop goes on with the next one.
        double plain = 0.0;
        if (! p->textToValue (text, plain))
        {
            logProblem (file, "cannot read \"" + text + "\" as " + p->getID() + "; it stays " + p->getCurrentText());
            continue;
        }

        // The log shows the limited value in the parameter's own text form: for a range of 0 to
        // 10, a text read as 12 is reported as limited to the text for 10.
        if (plain < p->getMinimum() || plain > p->getMaximum())
            logProblem (file, "\"" + text + "\" is outside the range of " + p->getID() + "; it is limited to "
                                  + p->getText (juce::jlimit (p->getMinimum(), p->getMaximum(), plain)));

        p->setValueFromText (text);
    }

    return true;
}
