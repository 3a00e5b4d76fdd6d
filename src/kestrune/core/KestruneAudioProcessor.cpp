#include "kestrune/core/KestruneAudioProcessor.h"

#include "kestrune/core/KestruneAudioPlayHead.h"
#include "kestrune/core/ReaperExtensions.h"
#include "kestrune/core/StateBlob.h"
#include "kestrune/core/LastInstanceCleanup.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
    std::set<KestruneAudioProcessor*> liveProcessors;
    juce::CriticalSection liveProcessorsLock;

    // REAPER's vendor-specific requests and their answer.
    constexpr juce::int32 isParameterSteppedRequest = 8;
    constexpr juce::int32 textToValueRequest = 27;
    constexpr juce::pointer_sized_int reaperHandled = 0xBEEF;
    constexpr size_t reaperTextBufferSize = 256;

    // The host's bypass in the state element.
    const char* const hostBypassAttribute = "_HostBypassed_";

    /** REAPER's texts are 8-bit: each byte one character. At most maximumLength bytes are read,
        so a buffer the host left unterminated is never read past its end. */
    juce::String fromEightBitText (const char* text, size_t maximumLength)
    {
        const size_t length = text != nullptr ? strnlen (text, maximumLength) : 0;
        juce::String result;
        result.preallocateBytes (length * 2);

        for (size_t i = 0; i < length; ++i)
            result += juce::String::charToString ((juce::juce_wchar) (unsigned char) text[i]);

        return result;
    }

    /** JUCE's VST 2 wrapper reads a program name from the host byte by byte, while hosts send
        UTF-8 (and read our names as UTF-8): a name made only of such bytes that forms valid
        UTF-8 is read again as UTF-8, so a name the host read from us comes back unchanged. */
    juce::String decodeNameFromHost (const juce::String& name)
    {
        std::string bytes;
        bool beyondAscii = false;

        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c > 0xff)
                return name;

            beyondAscii = beyondAscii || c >= 0x80;
            bytes += (char) c;
        }

        if (beyondAscii && StateBlob::isValidUtf8 (bytes.data(), bytes.size()))
            return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

        return name;
    }
}

std::set<KestruneAudioProcessor*>& KestruneAudioProcessor::getLiveProcessors() noexcept  { return liveProcessors; }
juce::CriticalSection& KestruneAudioProcessor::getLiveProcessorsLock() noexcept          { return liveProcessorsLock; }

//==============================================================================
KestruneAudioProcessor::KestruneAudioProcessor (std::unique_ptr<ParamManager> parameters, const BusesProperties& buses,
                                                const ProductDescription& product)
    : juce::AudioProcessor (buses),
      DataInterface (getCallbackLock(), product.numDataIds),
      stateController (std::move (parameters), product.title),
      paramElement (std::make_unique<juce::XmlElement> ("param")),
      description (product)
{
    // JUCE's VST 2 wrapper frees its channel table when the host suspends the instance, yet
    // still processes a call that comes then; it gives silence only while the processor says it
    // is suspended. So the processor is suspended whenever it is not prepared.
    suspendProcessing (true);

    auto& params = getParams();

    for (int i = 0; i < params.size(); ++i)
    {
        auto* adaptor = new KestruneAudioProcessorParameter (*this, i);
        adaptors.add (adaptor);
        addParameter (adaptor);

        if ((getParameterAt (i).getFlags() & Parameter::bypassParameter) != 0)
            bypassAdaptor = adaptor;
    }

    for (int i = 0; i < params.size(); ++i)
        if ((getParameterAt (i).getFlags() & Parameter::metaParameter) != 0)
            watchedParameters.add (i);

    sampleRate = 44100.0;
    prepared = false;

    // The maker-wide settings, shared with every plug-in of the family through "global.conf";
    // a missing file is written with the defaults.
    globalParams.createSettings();
    globalParams.load();

    reserveConversionBuffer (juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels()), 1024);

    // Rendering quality: only the exact word "yes" turns it on; a missing or empty value is
    // written as "no".
    juce::String quality;
    if (stateController.getConfigValue ("rendering", "always_highest_quality", {}, quality) && quality.isNotEmpty())
        alwaysHighestQuality = (quality == "yes");
    else
        stateController.setConfigValue ("rendering", "always_highest_quality", "no");

    // Nothing here reads these; other hosts' builds of the family expect the keys to exist.
    for (const char* key : { "AAX_stepped_force_old_behavior", "AAX_useLegacyPluginID" })
    {
        juce::String existing;
        if (! stateController.getConfigValue ("on_load", key, {}, existing))
            stateController.setConfigValue ("on_load", key, "0");
    }

    // The name is chosen and the set joined in one critical section, so two instances built at
    // once on two threads can never pick the same name.
    const juce::ScopedLock sl (liveProcessorsLock);
    chooseInstanceName ({}, true);
    liveProcessors.insert (this);
}

KestruneAudioProcessor::~KestruneAudioProcessor()
{
    {
        const juce::ScopedLock sl (liveProcessorsLock);
        liveProcessors.erase (this);

        // The last instance in the process gives back what the editors shared (the typefaces,
        // the window-system connection) and the shared settings document; the next instance
        // makes them again.
        if (liveProcessors.empty())
        {
            LastInstanceCleanup::runAll();
            stateController.getSettingsStore().releaseCache();
        }
    }

    reaperLink.reset();

    juce::AudioProcessor::setPlayHead (nullptr);
    playHeadWrapper.reset();
    retiredPlayHeads.clear();
}

//==============================================================================
const juce::String KestruneAudioProcessor::getName() const
{
    return description.title;
}

Parameter& KestruneAudioProcessor::getParameterAt (int index) noexcept
{
    auto& params = getParams();
    if (juce::isPositiveAndBelow (index, params.size()))
        if (auto* p = params[index])
            return *p;

    return Parameter::getPlaceholder();
}

juce::AudioProcessorParameter* KestruneAudioProcessor::getBypassParameter() const
{
    return bypassAdaptor;
}

void KestruneAudioProcessor::reserveConversionBuffer (int channels, int samples)
{
    conversionBuffer.setSize (juce::jmax (1, channels), juce::jmax (1, samples), false, true, false);
}

void KestruneAudioProcessor::prepareToPlay (double rate, int maximumBlockSize)
{
    refreshInstanceNameFromHost();

    prepared = false;
    sampleRate = rate;

    if (rate != preparedRate)
    {
        auto& params = getParams();
        for (int i = 0; i < params.size(); ++i)
            if (auto* p = params[i]; p != nullptr && (p->getFlags() & Parameter::sampleRateDependent) != 0)
                p->markDirty (Parameter::allConsumers);

        preparedRate = rate;
    }

    // Only the exact word "yes" turns it on; nothing is written here.
    juce::String quality;
    alwaysHighestQuality = stateController.getConfigValue ("rendering", "always_highest_quality", {}, quality)
                             && quality == "yes";

    reserveConversionBuffer (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels(), 2),
                             juce::jmax (maximumBlockSize, 32));

    dispatchCounter = 0;
    prepared = true;
    suspendProcessing (false);
}

void KestruneAudioProcessor::releaseResources()
{
    suspendProcessing (true);
    prepared = false;
}

//==============================================================================
// The host's own bypass reaches the product as its bypassed argument, so it goes through the
// product's bypass ramp like the "bypass" parameter.
void KestruneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processFloatBlock (buffer, midi, isHostBypassed());
}

void KestruneAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processDoubleBlock (buffer, midi, isHostBypassed());
}

void KestruneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processFloatBlock (buffer, midi, true);
}

void KestruneAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processDoubleBlock (buffer, midi, true);
}

void KestruneAudioProcessor::processDoubleBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool)
{
}

void KestruneAudioProcessor::processFloatBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    const int channels = juce::jmin (juce::jmax (ins, outs), conversionBuffer.getNumChannels());
    const int total = buffer.getNumSamples();
    const int capacity = conversionBuffer.getNumSamples();

    for (int start = 0; start < total; start += capacity)
    {
        const int n = juce::jmin (capacity, total - start);

        for (int c = 0; c < channels; ++c)
        {
            auto* target = conversionBuffer.getWritePointer (c);

            if (c < ins && c < buffer.getNumChannels())
            {
                const float* source = buffer.getReadPointer (c, start);
                for (int i = 0; i < n; ++i)
                    target[i] = (double) source[i];
            }
            else
            {
                juce::FloatVectorOperations::clear (target, n);
            }
        }

        // A view of the first n samples of the preallocated channels: no allocation.
        juce::AudioBuffer<double> slice (conversionBuffer.getArrayOfWritePointers(), channels, n);
        processDoubleBlock (slice, midi, bypassed);

        for (int c = 0; c < outs && c < buffer.getNumChannels() && c < channels; ++c)
        {
            const double* source = conversionBuffer.getReadPointer (c);
            float* target = buffer.getWritePointer (c, start);
            for (int i = 0; i < n; ++i)
                target[i] = (float) source[i];
        }
    }
}

//==============================================================================
void KestruneAudioProcessor::setPlayHead (juce::AudioPlayHead* hostPlayHead)
{
    // Some wrappers hand the same play head over again and again, even from the audio thread:
    // the wrapper around it already stands, so nothing is made or replaced.
    if (playHeadWrapper != nullptr
         && (playHeadWrapper->getHostPlayHead() == hostPlayHead || playHeadWrapper.get() == hostPlayHead))
        return;

    auto wrapper = std::make_unique<KestruneAudioPlayHead> (*this, hostPlayHead);
    if (playHeadWrapper != nullptr)
        retiredPlayHeads.reserve (retiredPlayHeads.size() + 1);

    juce::AudioProcessor::setPlayHead (wrapper.get());

    // The audio thread may have fetched the previous wrapper just before the exchange.
    if (playHeadWrapper != nullptr)
        retiredPlayHeads.push_back (std::move (playHeadWrapper));

    playHeadWrapper = std::move (wrapper);
}

void KestruneAudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
    const juce::ScopedLock sl (liveProcessorsLock);
    if (properties.name.isNotEmpty() && automaticName)
        chooseInstanceName (properties.name, true);
}

//==============================================================================
void KestruneAudioProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    // JUCE's entry leaks its wrapper if this throws, so nothing here may throw.
    try
    {
        hostCallback = std::move (callback);
    }
    catch (...)
    {
        return;
    }

    setHostCallback (hostCallback);
}

void KestruneAudioProcessor::setHostCallback (const HostCallback& callback) noexcept
{
    // A processor links once, while the entry sets it up.
    if (reaperLink != nullptr)
        return;

    try
    {
        reaperLink = juce::ReaperExtensions::linkThroughHostCallback (callback);
    }
    catch (...)
    {
        reaperLink.reset();
    }

    if (reaperLink == nullptr)
        return;

    if (auto* isRunning = juce::ReaperExtensions::getApi().Audio_IsRunning)
        hostAudioIsRunning = [isRunning] { return isRunning() != 0; };
}

void KestruneAudioProcessor::setHostContext (void*) noexcept
{
}

juce::pointer_sized_int KestruneAudioProcessor::handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void* ptr, float)
{
    if (index != isParameterSteppedRequest && index != textToValueRequest)
        return 0;

    const int parameterIndex = juce::isPositiveAndBelow (value, (juce::pointer_sized_int) getParams().size()) ? (int) value : -1;
    const auto& parameter = getParameterAt (parameterIndex);

    if (index == isParameterSteppedRequest)
        return parameter.getNumSteps() >= 1 ? reaperHandled : 0;

    if (ptr == nullptr)
        return 0;

    auto* text = static_cast<char*> (ptr);
    float normalised = 0.0f;

    if (! parameter.textToNormalisedValue (fromEightBitText (text, reaperTextBufferSize), normalised))
    {
        text[0] = 0;
        return reaperHandled;
    }

    // "%f" without the locale's decimal separator: REAPER reads a point.
    char formatted[reaperTextBufferSize] = {};
    const auto written = std::to_chars (formatted, formatted + reaperTextBufferSize - 1,
                                        (double) normalised, std::chars_format::fixed, 6);
    const size_t length = written.ec == std::errc() ? (size_t) (written.ptr - formatted) : 0;

    std::memcpy (text, formatted, length);
    text[length] = 0;
    return reaperHandled;
}

//==============================================================================
void KestruneAudioProcessor::refreshInstanceNameFromHost()
{
    if (reaperLink == nullptr || ! hasAutomaticName())
        return;

    const auto& api = juce::ReaperExtensions::getApi();
    juce::String name;

    // Null takes and tracks are never handed to REAPER: they lead to the next source.
    if (api.GetTakeName != nullptr)
        if (auto* take = reaperLink->getTake())
            name = fromEightBitText (api.GetTakeName (take), juce::ReaperExtensions::trackNameBufferSize);

    if (name.isEmpty() && api.GetSetMediaTrackInfo_String != nullptr)
    {
        if (auto* track = reaperLink->getTrack())
        {
            char buffer[juce::ReaperExtensions::trackNameBufferSize] = {};
            if (api.GetSetMediaTrackInfo_String (track, "P_NAME", buffer, false))
                name = fromEightBitText (buffer, sizeof (buffer));
        }
    }

    if (name.isEmpty())
        return;

    const juce::ScopedLock sl (liveProcessorsLock);
    if (automaticName)
        chooseInstanceName (getName() + " \"" + name + "\"", true);
}

//==============================================================================
int KestruneAudioProcessor::getNumPrograms()
{
    return stateController.getParamManager().getNumPresets();
}

int KestruneAudioProcessor::getCurrentProgram()
{
    const juce::ScopedLock sl (stateController.stateMutex);
    return stateController.getParamManager().currentPreset;
}

void KestruneAudioProcessor::setCurrentProgram (int index)
{
    {
        const juce::ScopedLock sl (stateController.stateMutex);
        auto& manager = stateController.getParamManager();

        if (! manager.isValidSlot (index))
            return;

        // A user slot without a saved preset holds nothing to load.
        if (index < manager.numFactoryPresets || manager.presets[(size_t) index].stored)
            stateController.loadPreset (index);
    }

    // The state mutex is free again before the processing lock is tried, never waited for.
    const juce::ScopedTryLock tryLock (getCallbackLock());
    if (tryLock.isLocked())
        dispatchParameterChanges();
}

const juce::String KestruneAudioProcessor::getProgramName (int index)
{
    // Empty for an index outside the slots.
    return stateController.getPresetName (index);
}

void KestruneAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    if (! stateController.getParamManager().isValidSlot (index))
        return;

    // Control characters go and the length is limited; a name left empty is no name.
    const auto name = ParamManager::cleanPresetName (decodeNameFromHost (newName).trim()).trim();
    if (name.isEmpty())
        return;

    stateController.setPresetName (index, name);
}

juce::String KestruneAudioProcessor::getStateElementTag() const
{
    return getName().removeCharacters (" ");
}

void KestruneAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    refreshInstanceNameFromHost();

    // The exact values travel beside the texts, so a project comes back exactly as it was
    // saved; the host's own bypass too, which is no parameter of the product.
    juce::XmlElement element (getStateElementTag());
    stateController.writeStateXml (element, true);
    element.setAttribute (hostBypassAttribute, isHostBypassed() ? 1 : 0);
    StateBlob::write (element, destination);
}

void KestruneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    refreshInstanceNameFromHost();

    // Hosts hand back anything they stored, other plug-ins' states and damaged data included:
    // what cannot be read as this product's state element changes nothing.
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto element = StateBlob::read (data, (size_t) sizeInBytes);
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase (getStateElementTag()))
        return;

    // Presets, the current slot and the A/B selection stay; the dirty bits carry the values on.
    stateController.readStateXml (*element);

    // A state saved without the host's bypass was saved with it off.
    hostBypassed.store (element->getBoolAttribute (hostBypassAttribute), std::memory_order_release);
}

//==============================================================================
KestruneAudioProcessor::KestruneAudioProcessorParameter::KestruneAudioProcessorParameter (KestruneAudioProcessor& ownerProcessor, int indexInList)
    : owner (ownerProcessor), index (indexInList)
{
}

Parameter& KestruneAudioProcessor::KestruneAudioProcessorParameter::parameter() const noexcept
{
    return owner.getParameterAt (index);
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isBypassAdaptor() const noexcept
{
    return owner.getBypassParameter() == this;
}

float KestruneAudioProcessor::KestruneAudioProcessorParameter::getValue() const
{
    if (isBypassAdaptor())
        return (owner.isHostBypassed() || parameter().getNormalisedValue() != 0.0f) ? 1.0f : 0.0f;

    return parameter().getNormalisedValue();
}

void KestruneAudioProcessor::KestruneAudioProcessorParameter::setValue (float newValue)
{
    if (isBypassAdaptor())
    {
        owner.hostBypassed.store (newValue != 0.0f, std::memory_order_release);
        return;
    }

    if (&parameter() == &Parameter::getPlaceholder())
        return;

    parameter().setNormalisedValue (false, Parameter::dirtyDsp | Parameter::dirtyEditor, newValue);
}

float KestruneAudioProcessor::KestruneAudioProcessorParameter::getDefaultValue() const
{
    auto& p = parameter();
    return p.normalise (p.getDefaultValue());
}

juce::String KestruneAudioProcessor::KestruneAudioProcessorParameter::getName (int) const   { return parameter().getName(); }
juce::String KestruneAudioProcessor::KestruneAudioProcessorParameter::getLabel() const      { return parameter().getLabel(); }

int KestruneAudioProcessor::KestruneAudioProcessorParameter::getNumSteps() const
{
    return isDiscrete() ? parameter().getNumSteps() : 0x7fffffff;
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isDiscrete() const  { return parameter().getNumSteps() != 0; }
bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isBoolean() const   { return parameter().getNumSteps() == 2; }

juce::String KestruneAudioProcessor::KestruneAudioProcessorParameter::getText (float normalisedValue, int) const
{
    return parameter().getTextForNormalisedValue (normalisedValue);
}

float KestruneAudioProcessor::KestruneAudioProcessorParameter::getValueForText (const juce::String& text) const
{
    // JUCE writes this answer straight into the parameter: an unreadable text must leave the
    // value where it is, so it answers the current position rather than an error value.
    float out = 0.0f;
    if (parameter().textToNormalisedValue (text, out))
        return out;

    return getValue();
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isOrientationInverted() const
{
    return (parameter().getFlags() & Parameter::invertedOrientation) != 0;
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isAutomatable() const
{
    return (parameter().getFlags() & Parameter::notAutomatable) == 0;
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isMetaParameter() const
{
    return (parameter().getFlags() & Parameter::metaParameter) != 0;
}

juce::String KestruneAudioProcessor::KestruneAudioProcessorParameter::getCurrentValueAsText() const
{
    // The bypass adaptor reports the host's bypass as well: its text follows what it reports.
    if (isBypassAdaptor())
        return getText (getValue(), 1024);

    return parameter().getCurrentText();
}

juce::StringArray KestruneAudioProcessor::KestruneAudioProcessorParameter::getAllValueStrings() const
{
    juce::StringArray texts;
    auto& p = parameter();

    if (p.getNumSteps() != 0)
        for (int i = p.getMinimumInt(); i <= p.getMaximumInt(); ++i)
            texts.add (p.getText ((double) i));

    return texts;
}

//==============================================================================
bool KestruneAudioProcessor::dispatchOne (int index)
{
    // Test and clear in one step before the reaction, so a change landing during the reaction
    // stays dirty for the next dispatch instead of being lost.
    auto& p = getParameterAt (index);
    if (&p == &Parameter::getPlaceholder() || ! p.clearDirty (Parameter::dirtyDsp))
        return false;

    parameterChanged (index);
    return true;
}

int KestruneAudioProcessor::dispatchBudget() const
{
    const int count = stateController.getParamManager().params.size();
    const int hostBlockSize = getBlockSize();

    if (hostBlockSize < 32)
        return count;

    const bool engineStopped = hostAudioIsRunning ? ! hostAudioIsRunning() : ! prepared;
    return engineStopped ? count : hostBlockSize / 32;
}

void KestruneAudioProcessor::dispatchParameterChanges()
{
    // A remote peer does the processing: the local dispatchers stand still.
    if (hasRemoteChannel())
        return;

    // Flush-to-zero only for the dispatch: this may run on the host's own message thread.
    const juce::ScopedNoDenormals noDenormals;

    for (int index : watchedParameters)
        dispatchOne (index);

    const int budget = dispatchBudget();
    int handed = 0;

    for (int pass = 0; pass < 3; ++pass)
    {
        bool handedThisPass = false;

        for (int index = 0; index < getParams().size(); ++index)
        {
            if (dispatchOne (index))
            {
                handedThisPass = true;
                if (++handed >= budget)
                    return;
            }
        }

        if (! handedThisPass)
            return;
    }
}

void KestruneAudioProcessor::dispatchParameterChangesInBlock (int numSamples)
{
    for (int index : watchedParameters)
        dispatchOne (index);

    dispatchCounter += juce::jmax (0, numSamples);
    if (dispatchCounter > 1000000000)
        dispatchCounter = 0;

    const int count = getParams().size();
    if (count > 0)
        dispatchOne ((dispatchCounter / 32) % count);

    serveWaitingEditor();
}

void KestruneAudioProcessor::setParameterFromEditor (int index, float normalisedValue)
{
    if (! juce::isPositiveAndBelow (index, getParams().size()) || ! std::isfinite (normalisedValue))
        return;

    auto& p = getParameterAt (index);

    {
        const juce::ScopedLock sl (stateController.stateMutex);
        recordEditorChange (index, normalisedValue);
        p.setNormalisedValue (true, Parameter::allConsumers, normalisedValue);
        stateController.abStatesEqual = false;
        stateController.presetModified = true;
    }

    if (! hasRemoteChannel())
    {
        const juce::ScopedTryLock tryLock (getCallbackLock());
        if (tryLock.isLocked())
            dispatchParameterChanges();
    }

    sendParamChangeMessageToListeners (index, normalisedValue);
    p.clearDirty (Parameter::dirtyHost);
}

void KestruneAudioProcessor::recordEditorChange (int index, float normalisedValue)
{
    auto& p = getParameterAt (index);
    auto& history = stateController.undoHistory;

    // A gesture already made the record; display options and unchanged values make none.
    if (stateController.isTouched (index) || (p.getFlags() & Parameter::noUndo) != 0
        || normalisedValue == p.getNormalisedValue() || ! history.undoEnabled)
        return;

    auto pushNew = [&]
    {
        if (history.pushParameterValue (index, p))
            stateController.undoChanged = true;
    };

    // Quick changes merge into the newest record, but only while nothing is left to redo:
    // a new change after an undo must discard the redo records.
    auto* record = history.getRecordBeforeCursor();
    if (record == nullptr || history.canRedo()
        || (record->type != UndoRecord::oneParameter && record->type != UndoRecord::severalParameters))
    {
        pushNew();
        return;
    }

    const uint32_t now = history.now();
    const uint32_t elapsed = now - record->time;

    if (elapsed < 50)
    {
        if (record->type == UndoRecord::oneParameter && record->index != index)
            record->becomeSeveralParameters();

        if (record->type == UndoRecord::severalParameters)
            record->noteParameterValue (index, p);

        record->time = now;
        return;
    }

    const bool sameParameter = (record->type == UndoRecord::severalParameters && record->parameterValues.count (index) != 0)
                            || (record->type == UndoRecord::oneParameter && record->index == index);

    if (sameParameter && elapsed < 1000)
        record->time = now;
    else
        pushNew();
}

void KestruneAudioProcessor::beginParameterGesture (int index)
{
    if (juce::isPositiveAndBelow (index, adaptors.size()))
        adaptors[index]->beginChangeGesture();
}

void KestruneAudioProcessor::endParameterGesture (int index)
{
    if (juce::isPositiveAndBelow (index, adaptors.size()))
        adaptors[index]->endChangeGesture();
}

void KestruneAudioProcessor::syncHostParameters()
{
    if (! watchedParameters.isEmpty())
    {
        const juce::ScopedLock sl (getCallbackLock());
        const juce::ScopedNoDenormals noDenormals;
        for (int index : watchedParameters)
            dispatchOne (index);
    }

    for (int index = 0; index < getParams().size(); ++index)
    {
        auto& p = getParameterAt (index);
        if (p.clearDirty (Parameter::dirtyHost))
            sendParamChangeMessageToListeners (index, p.getNormalisedValue());
    }
}

void KestruneAudioProcessor::flushChangesToHost()
{
    {
        const juce::ScopedTryLock tryLock (getCallbackLock());
        if (tryLock.isLocked())
            dispatchParameterChanges();
    }

    // Only the parameter and program information changed: a bare update would also announce a
    // latency change and make the host re-query the plug-in's I/O.
    updateHostDisplay (ChangeDetails().withParameterInfoChanged (true).withProgramChanged (true));
}

//==============================================================================
bool KestruneAudioProcessor::isNameTakenByAnother (const juce::String& name) const
{
    for (auto* other : liveProcessors)
        if (other != this && other->instanceName == name)
            return true;

    return false;
}

void KestruneAudioProcessor::chooseInstanceName (const juce::String& name, bool makeUnique)
{
    if (makeUnique)
    {
        const juce::String base = name.isEmpty() ? getName() : name;

        for (int n = 1; n <= 999; ++n)
        {
            const auto candidate = base + juce::String::formatted (" (%d)", n);
            if (! isNameTakenByAnother (candidate))
            {
                instanceName = candidate;
                automaticName = name.isEmpty();
                return;
            }
        }

        return;
    }

    if (! isNameTakenByAnother (name))
    {
        instanceName = name;
        automaticName = false;
        return;
    }

    if (name.isEmpty())
        return;

    const auto last = name.getLastCharacter();
    const int lastBlank = name.lastIndexOfChar (' ');
    if (last < 256 && juce::CharacterFunctions::isDigit (last) && lastBlank >= 0)
        chooseInstanceName (name.substring (0, lastBlank), true);
}

void KestruneAudioProcessor::setInstanceName (const juce::String& name, bool makeUnique)
{
    const juce::ScopedLock sl (liveProcessorsLock);
    chooseInstanceName (name, makeUnique);
}

juce::String KestruneAudioProcessor::getInstanceName() const
{
    const juce::ScopedLock sl (liveProcessorsLock);
    return instanceName;
}

bool KestruneAudioProcessor::hasAutomaticName() const
{
    const juce::ScopedLock sl (liveProcessorsLock);
    return automaticName;
}
