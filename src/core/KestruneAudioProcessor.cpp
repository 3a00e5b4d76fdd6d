/*
 * Connects JUCE's AudioProcessor interface to a list of parameters and a processing hook that
 * works in double precision. Float blocks are cut into slices, widened into a preallocated buffer,
 * passed to processDoubleBlock() and narrowed back, while double blocks go to that hook directly.
 * The host sees one adaptor per parameter slot, which holds an index and looks the parameter up on
 * each call. prepareToPlay() sizes the conversion buffer for the announced block and marks
 * rate-dependent parameters dirty. Live instances are also listed in a process-wide set under its
 * own lock.
 */
#include "core/KestruneAudioProcessor.h"

#include <cmath>

namespace
{
    // Holds plain addresses and owns nothing: the constructor inserts and the destructor erases,
    // both under liveProcessorsLock.
    std::set<KestruneAudioProcessor*> liveProcessors;
    juce::CriticalSection liveProcessorsLock;

    // Answers for any index outside the parameter list.
    Parameter placeholderParameter ("invalid", {}, {}, 0, {}, 0.0, 1.0, 0.0, 0);
}

// Hands out the set itself, not a copy, so a caller has to hold the lock below for as long as it
// iterates; a constructor on another thread could otherwise change the set underneath it.
std::set<KestruneAudioProcessor*>& KestruneAudioProcessor::getLiveProcessors() noexcept  { return liveProcessors; }
juce::CriticalSection& KestruneAudioProcessor::getLiveProcessorsLock() noexcept          { return liveProcessorsLock; }
Parameter& KestruneAudioProcessor::getPlaceholderParameter() noexcept                    { return placeholderParameter; }

//==============================================================================
KestruneAudioProcessor::KestruneAudioProcessor (std::unique_ptr<ParamManager> parameters, const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      stateController (std::move (parameters), "XOV Calderwisp"),
      paramElement (std::make_unique<juce::XmlElement> ("param"))
{
    // The constructor argument has been moved from by now, so the list must be read through
    // getParams().
    auto& params = getParams();

    for (int i = 0; i < params.size(); ++i)
    {
        // Empty slots get an adaptor too, which keeps the host's parameter index equal to the
        // index in the list.
        auto* adaptor = new KestruneAudioProcessorParameter (*this, i);
        adaptors.add (adaptor);
        addParameter (adaptor);

        // If several parameters carry this flag, the last one becomes the bypass adaptor.
        if ((getParameterAt (i).getFlags() & Parameter::bypassParameter) != 0)
            bypassAdaptor = adaptor;
    }

    for (int i = 0; i < params.size(); ++i)
        if ((getParameterAt (i).getFlags() & Parameter::metaParameter) != 0)
            watchedParameters.add (i);

    // A provisional rate until prepareToPlay() brings the host's own.
    sampleRate = 44100.0;
    prepared = false;

    // Gives processFloatBlock() a usable capacity even before prepareToPlay(); with a capacity of
    // 0 its slice loop would never advance.
    reserveConversionBuffer (juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels()), 1024);

    // Registration comes last, so a thread that walks the set under the lock finds the members
    // above already set.
    const juce::ScopedLock sl (liveProcessorsLock);
    liveProcessors.insert (this);
}

KestruneAudioProcessor::~KestruneAudioProcessor()
{
    // The destructor body runs before the members are destroyed, so the instance leaves the set
    // while they still exist, and waits here for a thread that is walking it.
    const juce::ScopedLock sl (liveProcessorsLock);
    liveProcessors.erase (this);
}

//==============================================================================
const juce::String KestruneAudioProcessor::getName() const
{
    return "XOV Calderwisp";
}

// Never fails: an index out of range and an empty slot both answer the shared placeholder. With 3
// parameters, -1 and 3 both end there. A caller that must tell the difference compares addresses,
// as setValue() does.
Parameter& KestruneAudioProcessor::getParameterAt (int index) noexcept
{
    auto& params = getParams();
    if (juce::isPositiveAndBelow (index, params.size()))
        if (auto* p = params[index])
            return *p;

    return placeholderParameter;
}

juce::AudioProcessorParameter* KestruneAudioProcessor::getBypassParameter() const
{
    return bypassAdaptor;
}

void KestruneAudioProcessor::reserveConversionBuffer (int channels, int samples)
{
    // Old contents are dropped and both dimensions are at least 1. This can allocate, so it is
    // called from the constructor and prepareToPlay(), not while a block is processed.
    conversionBuffer.setSize (juce::jmax (1, channels), juce::jmax (1, samples), false, true, false);
}

void KestruneAudioProcessor::prepareToPlay (double rate, int maximumBlockSize)
{
    // Stays false while the rate and the buffer change, and becomes true again as the last step.
    prepared = false;
    sampleRate = rate;

    // A repeated call at the same rate, say for a new block size, marks nothing dirty. The null
    // check in the loop is needed because the list may have empty slots.
    if (rate != preparedRate)
    {
        auto& params = getParams();
        for (int i = 0; i < params.size(); ++i)
            if (auto* p = params[i]; p != nullptr && (p->getFlags() & Parameter::sampleRateDependent) != 0)
                p->markDirty (Parameter::allConsumers);

        preparedRate = rate;
    }

    // The lower limits keep slices workable when a host announces a tiny block: 0 still reserves
    // 32 samples. Blocks longer than announced are sliced, not refused.
    reserveConversionBuffer (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels(), 2),
                             juce::jmax (maximumBlockSize, 32));

    dispatchCounter = 0;
    prepared = true;
}

void KestruneAudioProcessor::releaseResources()
{
    prepared = false;
}

//==============================================================================
void KestruneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processFloatBlock (buffer, midi, false);
}

void KestruneAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processDoubleBlock (buffer, midi, false);
}

void KestruneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypassed blocks take the same path as normal ones; the flag leaves it to the hook what
    // bypass means.
    processFloatBlock (buffer, midi, true);
}

void KestruneAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processDoubleBlock (buffer, midi, true);
}

// This body leaves the buffer alone, so in a float block the inputs come back unchanged and
// outputs that have no input come back silent.
void KestruneAudioProcessor::processDoubleBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool)
{
}

void KestruneAudioProcessor::processFloatBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    // The hook works in place, so it needs room for the larger of the two layouts. The limit to
    // the reserved channels prevents access past the buffer if the layout has grown since it was
    // sized.
    const int channels = juce::jmin (juce::jmax (ins, outs), conversionBuffer.getNumChannels());
    const int total = buffer.getNumSamples();
    const int capacity = conversionBuffer.getNumSamples();

    // With a capacity of 512, a block of 1200 samples runs as 512, 512 and 176. An empty block
    // never reaches the hook.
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
                // The channel still holds what the previous slice or block left there, which the
                // hook would otherwise take for input.
                juce::FloatVectorOperations::clear (target, n);
            }
        }

        // A view of the first n samples of the preallocated channels: no allocation.
        juce::AudioBuffer<double> slice (conversionBuffer.getArrayOfWritePointers(), channels, n);
        processDoubleBlock (slice, midi, bypassed);

        // Channels beyond the outputs are not written: with 4 inputs and 2 outputs, buffer
        // channels 2 and 3 keep the host's input.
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
    juce::AudioProcessor::setPlayHead (hostPlayHead);
}

void KestruneAudioProcessor::updateTrackProperties (const TrackProperties&)
{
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

    // Reached only when the move succeeded. It passes the member, because callback itself has been
    // moved from.
    setHostCallback (hostCallback);
}

// Called outside the try block above, so it is noexcept that keeps an exception from travelling
// back into JUCE.
void KestruneAudioProcessor::setHostCallback (const HostCallback&) noexcept
{
}

void KestruneAudioProcessor::setHostContext (void*) noexcept
{
}

juce::pointer_sized_int KestruneAudioProcessor::handleVstManufacturerSpecific (juce::int32, juce::pointer_sized_int, void*, float)
{
    // In VST2, 0 tells the host that the call was not handled.
    return 0;
}

//==============================================================================
KestruneAudioProcessor::KestruneAudioProcessorParameter::KestruneAudioProcessorParameter (KestruneAudioProcessor& ownerProcessor, int parameterIndex)
    : owner (ownerProcessor), index (parameterIndex)
{
}

Parameter& KestruneAudioProcessor::KestruneAudioProcessorParameter::parameter() const noexcept
{
    // Looked up afresh on each call, so a parameter that ParamList::set() puts in this slot later
    // is picked up, and no pointer to a deleted one is kept.
    return owner.getParameterAt (index);
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isBypassAdaptor() const noexcept
{
    // Compares addresses; while no bypass adaptor is set, each adaptor answers false.
    return owner.getBypassParameter() == this;
}

float KestruneAudioProcessor::KestruneAudioProcessorParameter::getValue() const
{
    // Bypass is on when either the host's flag or the parameter itself says so, and the answer is
    // exactly 0 or 1: a parameter at 0.25 reads as 1.
    if (isBypassAdaptor())
        return (owner.isHostBypassed() || parameter().getNormalisedValue() != 0.0f) ? 1.0f : 0.0f;

    return parameter().getNormalisedValue();
}

void KestruneAudioProcessor::KestruneAudioProcessorParameter::setValue (float newValue)
{
    if (isBypassAdaptor())
    {
        // Changes the processor's flag and leaves the parameter as it is. Any value other than 0
        // counts as on.
        owner.hostBypassed.store (newValue != 0.0f, std::memory_order_release);
        return;
    }

    // The placeholder is shared by all processors in the process, so a write to it would show up
    // in the others.
    if (&parameter() == &placeholderParameter)
        return;

    parameter().setNormalisedValue (false, Parameter::dirtyDsp | Parameter::dirtyEditor, newValue);
}

float KestruneAudioProcessor::KestruneAudioProcessorParameter::getDefaultValue() const
{
    auto& p = parameter();
    // The parameter keeps its default in plain units, while JUCE expects a normalised position.
    return p.normalise (p.getDefaultValue());
}

// The maximum length JUCE passes is not applied, here or in getText(): the host gets the full
// text.
juce::String KestruneAudioProcessor::KestruneAudioProcessorParameter::getName (int) const   { return parameter().getName(); }
juce::String KestruneAudioProcessor::KestruneAudioProcessorParameter::getLabel() const      { return parameter().getLabel(); }

int KestruneAudioProcessor::KestruneAudioProcessorParameter::getNumSteps() const
{
    // Zero steps stands for a continuous parameter; 0x7fffffff is the count JUCE itself uses for
    // those.
    return isDiscrete() ? parameter().getNumSteps() : 0x7fffffff;
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isDiscrete() const  { return parameter().getNumSteps() != 0; }
// Two steps count as discrete and boolean, three as discrete only, zero as neither.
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

    // For the bypass adaptor this is the combined on or off state.
    return getValue();
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isOrientationInverted() const
{
    return (parameter().getFlags() & Parameter::invertedOrientation) != 0;
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isAutomatable() const
{
    // The flag marks the exception, so a parameter without it can be automated.
    return (parameter().getFlags() & Parameter::notAutomatable) == 0;
}

bool KestruneAudioProcessor::KestruneAudioProcessorParameter::isMetaParameter() const
{
    return (parameter().getFlags() & Parameter::metaParameter) != 0;
}

juce::String KestruneAudioProcessor::KestruneAudioProcessorParameter::getCurrentValueAsText() const
{
    return parameter().getCurrentText();
}

juce::StringArray KestruneAudioProcessor::KestruneAudioProcessorParameter::getAllValueStrings() const
{
    juce::StringArray texts;
    auto& p = parameter();

    // Both ends are included: a range of 0 to 3 yields four texts, in order of value. A continuous
    // parameter yields an empty list.
    if (p.getNumSteps() != 0)
        for (int i = p.getMinimumInt(); i <= p.getMaximumInt(); ++i)
            texts.add (p.getText ((double) i));

    return texts;
}
