/*
 * Holds the preset slots of a plug-in and moves values between them, the live parameters, the A/B
 * states and the settings file. Three vectors run in parallel by slot: presets is the working
 * copy, storedPresets the slots as built, and savedPresets the version last built, loaded or
 * saved, against which modification is judged. Setup runs in order: fillPresetSlotsFromParameters,
 * then finishBuiltPresets, then loadUserPresets, because finishing clears the stored flags and
 * takes the built copies. In the file a preset is found by its number, not its position, and
 * methods touching the file hold a ScopedFileLock throughout.
 */
#include "kestrune/core/ParamManager.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/SettingsFile.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
    const char* const rootTag = "Kestrune";
    const char* const presetsTag = "presets";
    const char* const presetTag = "preset";
    const char* const logicalTag = "logical";
    const char* const numberAttribute = "_No_";
    const char* const nameAttribute = "_Name_";
    const char* const partialAttribute = "_Partial_";
    const char* const deletedAttribute = "_Deleted_";

    // User presets are numbered from here in the file, so their numbers do not depend on how many
    // factory presets there are.
    constexpr int firstUserNumber = 1000;

    /** The slot number of an entry, read as C's atoi reads it (leading blanks, a sign, digits),
        but limited to the int range instead of overflowing. Missing or unreadable gives 0. */
    int readSlotNumber (const juce::XmlElement& element)
    {
        const auto text = element.getStringAttribute (numberAttribute).toStdString();
        // strtoll stops at the first non-digit and saturates on overflow, so "12abc" gives 12 and
        // a thirty-digit number ends up as INT_MAX after the limit below.
        const long long n = std::strtoll (text.c_str(), nullptr, 10);
        return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, n);
    }

    /** Calls f (element, number) for the entry of every slot number: the first "preset" element
        that carries it. Later elements with a number already seen are ignored everywhere, so
        saving, reloading, deleting and loading always agree on which element is the preset. */
    template <typename Function>
    void forEachPresetEntry (const juce::XmlElement& presets, Function&& f)
    {
        // A number is marked as seen even when its element is flagged deleted, so a later
        // duplicate does not take its place.
        std::set<int> seen;

        for (auto* child : presets.getChildIterator())
        {
            if (! SettingsFile::tagEqualsIgnoringCase (*child, presetTag))
                continue;

            const int number = readSlotNumber (*child);
            if (seen.insert (number).second)
                f (*child, number);
        }
    }

    juce::XmlElement* findPresetEntry (const juce::XmlElement& presets, int number)
    {
        juce::XmlElement* found = nullptr;
        // The walk has no early exit; it visits the remaining entries after a match. Each number
        // is passed at most once, so there is at most one match.
        forEachPresetEntry (presets, [&] (juce::XmlElement& element, int n)
        {
            if (n == number && found == nullptr)
                found = &element;
        });
        return found;
    }

    bool isDeleted (const juce::XmlElement& element)
    {
        return element.getBoolAttribute (deletedAttribute);
    }

    double limitToRange (const Parameter& parameter, double v)
    {
        // A NaN would pass through unchanged, as both comparisons with it are false;
        // readParameterValue drops non-finite text values before calling this.
        return juce::jlimit (parameter.getMinimum(), parameter.getMaximum(), v);
    }

    /** A number that reads back as exactly the same double: JUCE's own form where that holds
        (as files have always held it), else the shortest exact form. */
    juce::String exactNumberText (double v)
    {
        // The usual form is kept only if parsing it gives back the identical double. The sum 0.1 +
        // 0.2, for instance, needs 0.30000000000000004; a form with fewer digits fails the test
        // and the exact one is used.
        const auto usual = juce::var (v).toString();
        double back = 0.0;
        if (Parameter::readLeadingNumber (usual, back) && back == v)
            return usual;

        char buffer[64] {};
        // Without a precision argument to_chars writes the shortest text that round-trips,
        // independent of the locale. Should it fail, the usual form is the fallback.
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, v);
        return result.ec == std::errc() ? juce::String (buffer, (size_t) (result.ptr - buffer)) : usual;
    }
}

//==============================================================================
ParamManager::ParamManager (int numParametersArgument, int numFactoryPresetsArgument, int numUserPresetsArgument)
    : numParameters (juce::jmax (0, numParametersArgument)),
      numFactoryPresets (juce::jmax (0, numFactoryPresetsArgument)),
      numUserPresets (juce::jmax (0, numUserPresetsArgument)),
      presets ((size_t) (numFactoryPresets + numUserPresets), ParamState (numParameters)),
      storedPresets ((size_t) (numFactoryPresets + numUserPresets), ParamState (numParameters)),
      savedPresets ((size_t) (numFactoryPresets + numUserPresets), ParamState (numParameters)),
      stateA (numParameters),
      stateB (numParameters),
      settingsStore (&ProductSettingsStore::getProcessStore())
{
    // The invariant that the current slot is valid needs at least one slot.
    if (presets.empty())
    {
        // All three vectors grow together, since they are indexed by the same slot. The extra slot
        // is not counted in numUserPresets, so findFreeUserSlot does not offer it.
        presets.emplace_back (numParameters);
        storedPresets.emplace_back (numParameters);
        savedPresets.emplace_back (numParameters);
    }
}

ProductSettingsStore& ParamManager::getSettingsStore() const noexcept
{
    // A null pointer means the store shared by the whole process.
    return settingsStore != nullptr ? *settingsStore : ProductSettingsStore::getProcessStore();
}

ParamState* ParamManager::getPreset (int slot) noexcept
{
    return isValidSlot (slot) ? &presets[(size_t) slot] : nullptr;
}

const ParamState* ParamManager::getPreset (int slot) const noexcept
{
    return isValidSlot (slot) ? &presets[(size_t) slot] : nullptr;
}

ParamState& ParamManager::getCurrentPresetState() noexcept
{
    // A debug build asserts on a bad index; a release build falls back on the nearest slot. The
    // vector is never empty after construction, so there is one to return.
    jassert (isValidSlot (currentPreset));
    return presets[(size_t) juce::jlimit (0, (int) presets.size() - 1, currentPreset)];
}

Parameter* ParamManager::getParameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, params.size()) ? params[index] : nullptr;
}

int ParamManager::getSlotNumber (int slot) const noexcept
{
    // With 8 factory presets, slot 7 has number 8, slot 8 has number 1000 and slot 10 has number
    // 1002.
    return slot < numFactoryPresets ? slot + 1 : slot - numFactoryPresets + firstUserNumber;
}

int ParamManager::getSlotForNumber (int number) const noexcept
{
    if (number >= firstUserNumber)
    {
        // The inverse of getSlotNumber, computed in 64 bits so that a number near INT_MAX from the
        // file cannot overflow. With 8 factory and 4 user presets, 1002 gives slot 10, while 1004
        // gives 12, which is past the end, so -1.
        const long long slot = (long long) number - firstUserNumber + numFactoryPresets;
        return slot < (long long) numFactoryPresets + numUserPresets ? (int) slot : -1;
    }

    // Only factory slots have numbers below 1000; a smaller number beyond them names nothing.
    return (number >= 1 && number <= numFactoryPresets) ? number - 1 : -1;
}

juce::String ParamManager::cleanPresetName (const juce::String& name)
{
    juce::String cleaned;
    int length = 0;

    // The limit counts the characters kept, not those read: dropped control characters use up none
    // of it.
    for (auto p = name.getCharPointer(); ! p.isEmpty() && length < maximumPresetNameLength; ++p)
    {
        const auto c = *p;
        // Drops the control characters below 0x20, DEL, and the range 0x80 to 0x9f.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            continue;

        cleaned += juce::String::charToString (c);
        ++length;
    }

    return cleaned;
}

//==============================================================================
void ParamManager::fillPresetSlotsFromParameters()
{
    // The key names present now become the only extra attributes readPresetXml will look for, so
    // currentExtraKeys must be complete before this call.
    knownExtraKeys.clear();
    for (const auto& entry : currentExtraKeys)
        knownExtraKeys.insert (entry.first);

    // These values stand in for extra keys that a full preset's entry does not carry.
    defaultExtraKeys = currentExtraKeys;

    for (auto& slot : presets)
    {
        // User slots are filled like factory ones, so a slot that was never saved holds the
        // parameters' values of this moment.
        for (int i = 0; i < params.size(); ++i)
        {
            if (auto* p = params[i])
                slot.setValue (i, p->getValue());

            slot.setPresent (i, true);
        }

        slot.extraKeys = currentExtraKeys;
    }
}

void ParamManager::finishBuiltPresets()
{
    for (auto& slot : presets)
    {
        // Built slots are not in the settings file, even when a preset document filled them:
        // only the file makes a user slot used or the default overwritten.
        slot.changed = false;
        slot.stored = false;
        for (int i = 0; i < slot.getCount(); ++i)
            slot.setDefault (i, slot.getValue (i));
    }

    // Copied after the flags and defaults are set, so that a later revert restores those too.
    storedPresets = presets;
    savedPresets = presets;

    const auto& current = getCurrentPresetState();
    // Must come before the loop at the end: it sets each parameter's default from the current
    // slot, and that loop then replaces it with the default of the first slot.
    applyEveryParameter (current, true);
    stateA = current;
    stateB = current;

    const auto& first = presets.front();
    for (int i = 0; i < params.size(); ++i)
        if (auto* p = params[i])
            p->setDefaultValue (first.getDefault (i));
}

//==============================================================================
void ParamManager::captureInto (ParamState& state)
{
    // Sets the changed flag when a value differs but never clears it; saving, loading and
    // reverting do that.
    for (int i = 0; i < params.size(); ++i)
    {
        if (auto* p = params[i])
            if (state.setValue (i, p->getValue()))
                state.changed = true;

        // After a capture every parameter counts as present, so applyState will recall all of them
        // even from a partial preset, apart from those flagged keepOnRecall.
        state.setPresent (i, true);
    }

    state.extraKeys = currentExtraKeys;
}

void ParamManager::captureCurrentState()
{
    captureInto (getCurrentPresetState());

    // Linked, both sides follow the live values; unlinked, only the active side does and the other
    // keeps its own for comparison.
    if (abLinked)
    {
        captureInto (stateA);
        captureInto (stateB);
    }
    else
    {
        captureInto (bActive ? stateB : stateA);
    }
}

void ParamManager::applyState (const ParamState& state)
{
    // The selective recall: parameters flagged keepOnRecall stay as they are, and so do those a
    // partial preset does not carry. Compare applyEveryParameter, which skips neither.
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];
        if (p == nullptr || (p->getFlags() & Parameter::keepOnRecall) != 0)
            continue;

        if (state.isPartial() && ! state.isPresent (i))
            continue;

        p->setValue (true, state.getValue (i));
        p->setDefaultValue (state.getDefault (i));
    }

    if (state.isPartial())
    {
        // A partial preset overlays its keys on the live ones; a full one replaces the whole set,
        // dropping keys it lacks.
        for (const auto& entry : state.extraKeys)
            currentExtraKeys[entry.first] = entry.second;
    }
    else
    {
        currentExtraKeys = state.extraKeys;
    }
}

void ParamManager::applyEveryParameter (const ParamState& state, bool force)
{
    // Ignores keepOnRecall and the partial flag, because building, reverting and loading must
    // leave the live parameters equal to the slot.
    for (int i = 0; i < params.size(); ++i)
    {
        if (auto* p = params[i])
        {
            p->setValue (force, state.getValue (i));
            p->setDefaultValue (state.getDefault (i));
        }
    }

    currentExtraKeys = state.extraKeys;
}

void ParamManager::revertCurrentPreset()
{
    auto& slot = getCurrentPresetState();
    // The index is worked out from the slot's address rather than read from currentPreset, so it
    // agrees with the slot returned even if that one was limited to the range.
    const auto& built = storedPresets[(size_t) (&slot - presets.data())];

    // Copied before the slot is overwritten, since the name is part of what gets replaced.
    const auto oldName = slot.name;
    slot = built;
    // The built version also becomes the reference for isCurrentPresetModified, so a reverted
    // preset counts as unmodified.
    savedPresets[(size_t) (&slot - presets.data())] = built;
    if (slot.name != oldName)
        namesChanged = true;

    applyEveryParameter (slot, true);

    if (currentPreset == 0 || currentPreset >= numFactoryPresets)
    {
        slot.changed = false;
        slot.stored = false;
    }
}

bool ParamManager::equalsInactiveABState() const
{
    // The side not in use is compared with the live parameters, so changes not yet captured count
    // as well.
    const auto& inactive = bActive ? stateA : stateB;

    for (int i = 0; i < params.size(); ++i)
        if (auto* p = params[i])
            if (! sameValue (p->getValue(), inactive.getValue (i)))
                return false;

    return currentExtraKeys == inactive.extraKeys;
}

bool ParamManager::isCurrentPresetModified() const
{
    const auto* slot = getPreset (currentPreset);
    if (slot == nullptr)
        return false;

    // A preset loaded or saved is compared with that version, not with the slot as built.
    const auto& saved = savedPresets[(size_t) currentPreset];
    if (slot->name != saved.name)
        return true;

    // Live values are compared, not the slot's, because the slot only follows them when
    // captureCurrentState runs.
    for (int i = 0; i < params.size(); ++i)
        if (auto* p = params[i])
            if (! sameValue (p->getValue(), saved.getValue (i)))
                return true;

    return currentExtraKeys != saved.extraKeys;
}

//==============================================================================
void ParamManager::writePresetXml (const ParamState& state, juce::XmlElement& element, bool withLogical) const
{
    // The attributes hold the display text for people to read and edit, which may be rounded:
    // 0.4567 might appear as "0.46". The logical child holds the exact number beside it.
    for (int i = 0; i < params.size(); ++i)
        if (auto* p = params[i]; p != nullptr && (p->getFlags() & Parameter::notStored) == 0)
            element.setAttribute (p->getID(), p->getText (state.getValue (i)));

    for (const auto& entry : state.extraKeys)
        if (entry.first.isNotEmpty())
            element.setAttribute (entry.first, entry.second);

    if (! withLogical)
        return;

    // An existing logical child is reused, so saving over an entry does not add a second one.
    auto* logical = SettingsFile::findChildIgnoringCase (element, logicalTag);
    if (logical == nullptr)
        logical = element.createNewChildElement (logicalTag);

    for (int i = 0; i < params.size(); ++i)
        if (auto* p = params[i]; p != nullptr && (p->getFlags() & Parameter::notStored) == 0)
            logical->setAttribute (p->getID(), exactNumberText (state.getValue (i)));
}

bool ParamManager::readParameterValue (const Parameter& parameter, const juce::XmlElement& element,
                                       const juce::XmlElement* logical, const juce::String& id, double& value) const
{
    if (id.isEmpty())
        return false;

    bool textRead = false;
    double fromText = 0.0;

    if (element.hasAttribute (id))
    {
        double v = 0.0;
        if (parameter.textToValue (element.getStringAttribute (id), v) && std::isfinite (v))
        {
            fromText = limitToRange (parameter, v);
            textRead = true;
        }
        else
        {
            // Text that cannot be read puts the parameter's live value into value, but this alone
            // does not count as found: the result stays false unless the exact number below is
            // usable.
            value = parameter.getValue();
        }
    }

    // The exact number: only a plain finite decimal counts, never "nan", "inf" or a word. It
    // wins over the text it was written with, so a value between display steps comes back as
    // it was; a text edited by hand since (one the number no longer shows as) wins over it.
    if (logical != nullptr && logical->hasAttribute (id))
    {
        double v = 0.0;
        if (Parameter::readLeadingNumber (logical->getStringAttribute (id), v))
        {
            const double exact = limitToRange (parameter, v);
            // If 0.4567 is displayed as "0.46" and the text still says "0.46", both give 0.46 and
            // 0.4567 is returned. If the text was edited to "0.80", the two differ and 0.80 wins.
            // With no readable text, the exact number is taken without this check.
            double shown = 0.0;
            if (! textRead || (parameter.textToValue (parameter.getText (exact), shown) && limitToRange (parameter, shown) == fromText))
            {
                value = exact;
                return true;
            }
        }
    }

    if (textRead)
    {
        value = fromText;
        return true;
    }

    return false;
}

void ParamManager::readPresetXml (ParamState& state, const juce::XmlElement& element) const
{
    const auto* logical = SettingsFile::findChildIgnoringCase (element, logicalTag);
    // Set first, because both the presence marks and the extra keys below depend on it.
    state.setPartial (element.getBoolAttribute (partialAttribute));

    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];
        if (p == nullptr)
            continue;

        // Starts from the slot's own value, so a parameter with no attribute under either id keeps
        // what the slot held.
        double v = state.getValue (i);
        bool found = readParameterValue (*p, element, logical, p->getID(), v);

        if (! found && p->hasAlternativeID())
            found = readParameterValue (*p, element, logical, p->getAlternativeID(), v);

        if (state.setValue (i, v))
            state.changed = true;

        // In a full preset every parameter counts as present, found or not; in a partial one only
        // those actually read do.
        state.setPresent (i, found || ! state.isPartial());
    }

    // A full preset starts from the defaults so that a missing key does not inherit another
    // preset's value. A partial one starts empty, so recalling it touches only the keys it
    // carries.
    ExtraKeys keys = state.isPartial() ? ExtraKeys() : defaultExtraKeys;
    for (const auto& key : knownExtraKeys)
        if (key.isNotEmpty() && element.hasAttribute (key))
            keys[key] = element.getStringAttribute (key);

    state.extraKeys = std::move (keys);
    state.stored = true;
}

//==============================================================================
bool ParamManager::saveCurrentPreset (const juce::String& fileName)
{
    auto& store = getSettingsStore();
    // Taken before the file is read and held until after the write, so that reading, changing and
    // replacing the document is one step to others using the lock.
    const ProductSettingsStore::ScopedFileLock fileLock (store, true);

    // Without the data folder's lock another process's update could be lost: nothing is written.
    const auto folder = SettingsFile::getConfigPath();
    folder.createDirectory();
    if (! folder.isDirectory() || ! fileLock.holdsDataFolder())
    {
        juce::Logger::writeToLog ("Settings folder " + folder.getFullPathName()
                                      + ": cannot be locked or made; the preset is not saved");
        return false;
    }

    // The slot takes the live values even if the save fails later; savedPresets is left alone in
    // that case, so unsaved edits still show as modified.
    captureCurrentState();

    auto& slot = getCurrentPresetState();
    const int number = getSlotNumber (currentPreset);
    const auto file = SettingsFile::getConfigPath (fileName);

    std::unique_ptr<juce::XmlElement> document;
    if (file.existsAsFile())
    {
        // A file that cannot be parsed is the user's to repair: never overwrite it.
        juce::String problem;
        document = SettingsFile::read (file, &problem);
        if (document == nullptr)
        {
            juce::Logger::writeToLog ("Settings file " + file.getFullPathName()
                                          + ": " + problem + "; it is left as it is and the preset is not saved");
            return false;
        }
    }
    else
    {
        document = std::make_unique<juce::XmlElement> (rootTag);
    }

    auto* presetsElement = SettingsFile::findChildIgnoringCase (*document, presetsTag);
    if (presetsElement == nullptr)
        presetsElement = document->createNewChildElement (presetsTag);

    if (auto* entry = findPresetEntry (*presetsElement, number))
    {
        // Saving to a number that was deleted brings its entry back instead of adding a second
        // one, which forEachPresetEntry would ignore.
        if (isDeleted (*entry))
            entry->setAttribute (deletedAttribute, "0");

        entry->setAttribute (nameAttribute, slot.name);
        writePresetXml (slot, *entry, true);
    }
    else
    {
        auto* element = presetsElement->createNewChildElement (presetTag);
        element->setAttribute (numberAttribute, number);
        element->setAttribute (nameAttribute, slot.name);
        writePresetXml (slot, *element, true);
    }

    if (! store.writeDocument (*document, file))
        return false;

    // Reached only after a successful write, so a failed one leaves the flags and the saved copy
    // as they were.
    slot.changed = false;
    // The first save turns an unused slot into a used one, which is reported through namesChanged
    // even if the name is the same.
    if (! slot.stored)
    {
        slot.stored = true;
        namesChanged = true;
    }

    // Copied last, so the reference version carries the cleared changed flag and the stored mark.
    savedPresets[(size_t) currentPreset] = slot;
    return true;
}

void ParamManager::reloadCurrentPreset (const juce::String& fileName)
{
    // Goes back to the built state first. Each early return below therefore leaves the built
    // preset applied, and values missing from the entry come from it rather than from the user's
    // edits.
    revertCurrentPreset();

    const ProductSettingsStore::ScopedFileLock fileLock (getSettingsStore());
    const auto file = SettingsFile::getConfigPath (fileName);
    const auto document = SettingsFile::read (file);

    if (document == nullptr || ! SettingsFile::tagEqualsIgnoringCase (*document, rootTag))
        return;

    const auto* presetsElement = SettingsFile::findChildIgnoringCase (*document, presetsTag);
    if (presetsElement == nullptr)
        return;

    auto& slot = getCurrentPresetState();

    if (auto* entry = findPresetEntry (*presetsElement, getSlotNumber (currentPreset)); entry != nullptr && ! isDeleted (*entry))
    {
        const auto name = cleanPresetName (entry->getStringAttribute (nameAttribute));
        if (name != slot.name)
        {
            slot.name = name;
            slot.changed = true;
            namesChanged = true;
        }

        readPresetXml (slot, *entry);
        // readPresetXml raises changed when a value differs from the built one; the slot now
        // matches the file, so the flag is cleared before the copy is taken.
        slot.changed = false;
        savedPresets[(size_t) currentPreset] = slot;
    }

    applyEveryParameter (slot, true);
}

bool ParamManager::deleteUserPreset (const juce::String& fileName, int slot)
{
    if (! isValidSlot (slot))
        return false;

    auto& store = getSettingsStore();
    const ProductSettingsStore::ScopedFileLock fileLock (store, true);
    const auto file = SettingsFile::getConfigPath (fileName);

    // With no file there is no entry to delete, so this counts as success; so does a file without
    // a presets element.
    if (! file.existsAsFile())
        return true;

    if (! fileLock.holdsDataFolder())
        return false;

    const auto document = SettingsFile::read (file);
    if (document == nullptr)
        return false;

    auto* presetsElement = SettingsFile::findChildIgnoringCase (*document, presetsTag);
    if (presetsElement == nullptr)
        return true;

    // The entry is flagged, not removed, so its contents stay in the file and a later save can
    // reuse it. The slot in memory is not changed here.
    if (auto* entry = findPresetEntry (*presetsElement, getSlotNumber (slot)))
        entry->setAttribute (deletedAttribute, "1");

    if (! store.writeDocument (*document, file))
        return false;

    namesChanged = true;
    return true;
}

int ParamManager::findFreeUserSlot (const juce::String& fileName) const
{
    if (numUserPresets == 0)
        return -1;

    const ProductSettingsStore::ScopedFileLock fileLock (getSettingsStore());
    const auto document = SettingsFile::read (SettingsFile::getConfigPath (fileName));
    const auto* presetsElement = document != nullptr ? SettingsFile::findChildIgnoringCase (*document, presetsTag) : nullptr;

    // No readable document or no presets element means no user slot is taken, so the first one is
    // free.
    if (presetsElement == nullptr)
        return numFactoryPresets;

    std::vector<bool> occupied (presets.size(), false);
    forEachPresetEntry (*presetsElement, [&] (juce::XmlElement& element, int number)
    {
        // Numbers that belong to no slot give -1 and are skipped. With 8 factory presets and
        // entries 1000 and 1001, the latter deleted, slot 8 is taken and slot 9 is returned.
        const int slot = getSlotForNumber (number);
        if (slot >= 0 && ! isDeleted (element))
            occupied[(size_t) slot] = true;
    });

    for (int slot = numFactoryPresets; slot < (int) presets.size(); ++slot)
        if (! occupied[(size_t) slot])
            return slot;

    return -1;
}

void ParamManager::loadUserPresets (const juce::String& fileName)
{
    const ProductSettingsStore::ScopedFileLock fileLock (getSettingsStore());
    const auto document = SettingsFile::read (SettingsFile::getConfigPath (fileName));

    // An unreadable file or a foreign root leaves the slots as they were built.
    if (document == nullptr || ! SettingsFile::tagEqualsIgnoringCase (*document, rootTag))
        return;

    const auto* presetsElement = SettingsFile::findChildIgnoringCase (*document, presetsTag);
    if (presetsElement == nullptr)
        return;

    bool currentWasRead = false;

    forEachPresetEntry (*presetsElement, [&] (juce::XmlElement& element, int number)
    {
        const int index = getSlotForNumber (number);
        if (index < 0 || isDeleted (element))
            return;

        auto& slot = presets[(size_t) index];
        const auto name = cleanPresetName (element.getStringAttribute (nameAttribute));
        if (name != slot.name)
        {
            slot.name = name;
            namesChanged = true;
        }

        readPresetXml (slot, element);
        // Cleared after reading for the same reason as in reloadCurrentPreset: loading is not an
        // edit.
        slot.changed = false;
        savedPresets[(size_t) index] = slot;

        if (index == currentPreset)
            currentWasRead = true;
    });

    // Applied only after the loop, because readParameterValue falls back on live values, which
    // must not change between entries. Both A/B sides start from the loaded preset. If the file
    // had no entry for the current slot, the live parameters and both sides stay as they are.
    if (currentWasRead)
    {
        const auto& current = getCurrentPresetState();
        applyEveryParameter (current, true);
        stateA = current;
        stateB = current;
    }
}
