/*
 * Runs the low-pass plugin: it builds the parameters and presets, follows the bus layout and sends
 * audio through a mono or a stereo filter path in small chunks. Parameter changes are kept as
 * dirty bits, which are cleared and turned into calls on the engine. Design, mix and bypass
 * settings reach the active path alone, so a switch of path marks everything dirty and delivers it
 * again. Editor data is first captured as plain values and then built into replies in a second
 * step. One process-wide flag combines the bypassAll switches of the live instances.
 */
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"

#include "kestrune/core/ParameterKinds.h"
#include "kestrune/core/SettingsFile.h"
#include "calderwisp/dsp/SlopeParameter.h"

#include "BinaryData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
    constexpr uint32_t displayOption = Parameter::notAutomatable | Parameter::noUndo;

    // True while any live instance in the process has "bypassAll" on; every instance reads it
    // at the start of each block.
    std::atomic<bool> globalBypassAll { false };

    /** The caller holds the live processors' lock. */
    void storeGlobalBypassAll()
    {
        // Worked out afresh from all live instances rather than toggled, so switching one instance
        // off leaves the flag on while another still asks for bypass.
        bool any = false;
        for (auto* processor : KestruneAudioProcessor::getLiveProcessors())
            if (processor->getParameterAt (XovCalderwispAudioProcessor::bypassAllIndex).getBoolValue())
                any = true;

        globalBypassAll.store (any, std::memory_order_release);
    }

    inline void readChunk (double* x, const double* const* in, int inputs, int pos, int n) noexcept
    {
        // The argument is kept so that both overloads have the same signature and processChunks
        // can call either one by sample type alone.
        juce::ignoreUnused (inputs);
        for (int i = 0; i < n; ++i)
            x[i] = in[0][pos + i];
    }

    inline void readChunk (S_Sample* x, const double* const* in, int inputs, int pos, int n) noexcept
    {
        // A stereo path fed one channel processes it as duplicated mono.
        const double* left = in[0];
        const double* right = inputs >= 2 ? in[1] : in[0];
        for (int i = 0; i < n; ++i)
            x[i] = S_Sample (left[pos + i], right[pos + i]);
    }

    inline void writeChunk (const double* x, double* const* out, int outputs, int pos, int n) noexcept
    {
        // processChunks checks for missing inputs but not for missing outputs, so this test is
        // what keeps out[0] from being used when there is no output channel.
        if (outputs < 1)
            return;

        for (int i = 0; i < n; ++i)
            out[0][pos + i] = x[i];
    }

    inline void writeChunk (const S_Sample* x, double* const* out, int outputs, int pos, int n) noexcept
    {
        if (outputs < 1)
            return;

        for (int i = 0; i < n; ++i)
            out[0][pos + i] = x[i].left();

        // With a single output only the left channel is written; the two are not mixed down.
        if (outputs >= 2)
            for (int i = 0; i < n; ++i)
                out[1][pos + i] = x[i].right();
    }

    constexpr int firstUserNumber = 1000;

    /** A preset's "_No_" as C's atoi reads it, limited to the int range rather than overflowing. */
    long long readPresetNumber (const juce::XmlElement& preset)
    {
        // Text that does not start with a number reads as 0, which readFactoryPresets turns into
        // slot -1 and skips.
        const auto text = preset.getStringAttribute ("_No_").toStdString();
        return juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, std::strtoll (text.c_str(), nullptr, 10));
    }
}

ProductDescription XovCalderwispAudioProcessor::describe()
{
    ProductDescription d;
    d.title = productTitle;
    d.version = JucePlugin_VersionString;
    d.numDataIds = numDataIds;
    d.productLineName = "XOV plugins";
    d.webPage = "xov-calderwisp";
    d.helpJsonResource = "help_json";
    d.helpXmlResource = "productHelp_xml";
    return d;
}

XovCalderwispAudioProcessor::XovCalderwispAudioProcessor()
    : KestruneAudioProcessor (createParamManager(), makeBuses(), describe())
{
    // Gives the engine a rate before the host has named one, so that storeTailLength has a latency
    // and a rate to work with.
    engine.prepare (44100.0);
    storeTailLength();
}

XovCalderwispAudioProcessor::~XovCalderwispAudioProcessor()
{
    // Leave the live set in the same critical section as the recompute: a recompute by another
    // instance can then never count this one, whose "bypassAll" may still be on.
    const juce::ScopedLock sl (getLiveProcessorsLock());
    getLiveProcessors().erase (this);
    storeGlobalBypassAll();
}

bool XovCalderwispAudioProcessor::isGlobalBypassAllActive() noexcept
{
    return globalBypassAll.load (std::memory_order_acquire);
}

juce::AudioProcessor::BusesProperties XovCalderwispAudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// The order of the steps matters. The slots are filled from the freshly built parameters first, so
// that a factory preset which leaves a parameter out still finds a value there. The embedded
// presets are read over that, and finishBuiltPresets comes last because it works from each slot's
// final values.
std::unique_ptr<ParamManager> XovCalderwispAudioProcessor::createParamManager()
{
    auto manager = std::make_unique<ParamManager> (numParameters, numFactoryPresets, numUserPresets);
    auto& params = manager->params;

    // Created in this order; each goes to its index.
    params.set (freqIndex, std::make_unique<FrequencyParameter> ("freq", "Frequency", "Hz", 2, "", 16000.0, 30000.0, 21000.0, Parameter::sampleRateDependent));
    params.set (bypassIndex, std::make_unique<BooleanParameter> ("bypass", "Bypass", "", "Off|On", 0.0, Parameter::bypassParameter));
    params.set (bypassAllIndex, std::make_unique<BooleanParameter> ("bypassAll", "Bypass All", "", "Off|On", 0.0, 0));
    params.set (analyserInIndex, std::make_unique<BooleanParameter> ("analyserIn", "Analyser In", "", "Off|On", 1.0, displayOption));
    params.set (analyserOutIndex, std::make_unique<BooleanParameter> ("analyserOut", "Analyser Out", "", "Off|On", 1.0, displayOption));
    params.set (mixIndex, std::make_unique<Parameter> ("mix", "Mix", "%", 1, "", 0.0, 100.0, 100.0, 0));
    auto slope = std::make_unique<SlopeParameter> ("slope", "Slope", "%", 1, "", 0.0, 100.0, 100.0, 0);
    slope->dbMode = false;
    slope->dbAtMinimum = 24.0;
    slope->dbAtMaximum = 600.0;
    slope->dbLogarithmic = true;
    params.set (slopeIndex, std::move (slope));
    params.set (dynamicIndex, std::make_unique<BooleanParameter> ("dynamic", "Dynamic", "", "Off|On", 0.0, 0));
    params.set (nyquistZeroIndex, std::make_unique<BooleanParameter> ("nyquistZero", "Nyquist Zero", "", "Off|On", 0.0, 0));
    params.set (analyserTiltIndex, std::make_unique<BooleanParameter> ("analyserTilt", "Analyser Tilt", "", "Off|On", 0.0, displayOption));
    params.set (analyserSmoothingIndex, std::make_unique<DiscreteParameter> ("analyzerSmoothing", "Analyzer Smoothing", "", 0, 2, 0, "Raw|1/12 oct|1/3 oct"));

    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getNumSteps() == 0)
            params[i]->createDefaultSnapPoints();

    // Every slot starts with its placeholder name and the construction values.
    manager->fillPresetSlotsFromParameters();
    for (int slot = 0; slot < manager->getNumPresets(); ++slot)
    {
        auto& state = manager->presets[(size_t) slot];
        // With six factory and thirty user slots, slot 0 is Default, slots 1 to 5 are PRST001 to
        // PRST005, and slots 6 to 35 are USER001 to USER030.
        if (slot == 0)
            state.name = "Default";
        else if (slot < numFactoryPresets)
            state.name = juce::String::formatted ("PRST%03d", slot);
        else
            state.name = juce::String::formatted ("USER%03d", slot - numFactoryPresets + 1);
    }

    // The factory presets travel inside the program; the document is fixed and always parses.
    const auto document = juce::parseXML (juce::String::fromUTF8 (BinaryData::factory_presets_xml,
                                                                  BinaryData::factory_presets_xmlSize));
    jassert (document != nullptr);
    if (document != nullptr)
        readFactoryPresets (*manager, *document);

    // Defaults become each slot's own values: while a preset is applied, resetting a parameter
    // returns it to the preset's value.
    manager->finishBuiltPresets();
    return manager;
}

void XovCalderwispAudioProcessor::readFactoryPresets (ParamManager& manager, const juce::XmlElement& document)
{
    // Counts presets that were stored, whether or not they carried their own number; skipped ones
    // do not advance it. An unnumbered preset, then one numbered 1000, then another unnumbered one
    // therefore go to slots 0, 6 and 2.
    long long runningNumber = 1;

    for (auto* preset : document.getChildIterator())
    {
        if (! SettingsFile::tagEqualsIgnoringCase (*preset, "preset") || preset->getBoolAttribute ("_Deleted_"))
            continue;

        // "_No_" as the settings file numbers slots: 1.. for factory slots, 1000.. for user slots.
        const long long number = preset->hasAttribute ("_No_") ? readPresetNumber (*preset) : runningNumber;
        // With six factory slots, number 1 gives slot 0, number 1000 gives slot 6 and 1029 gives
        // slot 35. Number 0 gives -1 and 1030 gives 36, and the range check below drops both. The
        // sum cannot overflow, because readPresetNumber has limited the number to the int range
        // and the arithmetic is done in long long.
        const long long slot = number >= firstUserNumber ? manager.numFactoryPresets + number - firstUserNumber
                                                         : number - 1;
        if (slot < 0 || slot >= (long long) manager.presets.size())
            continue;

        auto& state = manager.presets[(size_t) slot];
        const auto name = preset->getStringAttribute ("_Name_");
        if (name != state.name)
        {
            state.name = name;
            manager.namesChanged = true;
        }

        // Parameters the preset leaves out keep the slot's construction values.
        const auto* values = SettingsFile::findChildIgnoringCase (*preset, "Kestrune");
        // The values may sit in a nested "Kestrune" element or, if there is none, directly on the
        // preset element.
        manager.readPresetXml (state, values != nullptr ? *values : *preset);

        ++runningNumber;
    }
}

bool XovCalderwispAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();

    // Input and output must match, so mono in with stereo out is refused. This is why the rest of
    // the class can choose its path from the input bus alone.
    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

//==============================================================================
void XovCalderwispAudioProcessor::prepareToPlay (double rate, int maximumBlockSize)
{
    int latency = 0;

    {
        // The message thread may hold the lock for a redesign: reallocating and resetting the
        // paths must never overlap it.
        const juce::ScopedLock sl (getCallbackLock());

        KestruneAudioProcessor::prepareToPlay (rate, maximumBlockSize);
        offline = false;

        // Read before prepare replaces it. It is passed to usableRate next to the host's rate, and
        // the comparison below decides whether the filter has to be redesigned for a new rate.
        const double previousRate = engine.getRate();
        engine.prepare (FilterEngine::usableRate (rate, previousRate));
        if (engine.getRate() != previousRate)
            getParameterAt (freqIndex).markDirty (Parameter::dirtyDsp);

        const bool stereo = getChannelLayoutOfBus (true, 0) != juce::AudioChannelSet::mono();
        monoActive = ! stereo;
        if (stereo != engine.isStereoActive())
        {
            // The path now becoming active has missed the design, mix and bypass changes made
            // while the other one was in use, so all parameters are marked for delivery to it.
            engine.setStereoActive (stereo);
            markAllParametersDirty();
        }

        // With a remote channel the dirty bits stay set here instead of being dispatched. The
        // denormal guard is needed because a dispatch can design a filter, and this call runs
        // outside the guard in processDoubleBlock.
        if (! hasRemoteChannel())
        {
            const juce::ScopedNoDenormals noDenormals;
            dispatchAllDirtyParameters();
        }

        // The reset follows the dispatch, so playback starts from a cleared state with the new
        // settings already in place.
        engine.reset();
        latency = engine.getLatency();
        storeTailLength();
    }

    // Outside the lock: the host is told through the processor's listeners.
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

//==============================================================================
void XovCalderwispAudioProcessor::handleControl (int id, const juce::var&)
{
    // captureData hands out the description only while its changed flag is up, so raising the flag
    // is enough to have an unchanged one sent again.
    if (id == 0)
        engine.withActivePath ([] (auto& path) { path.setDescriptionChanged (true); });
}

// Copies only plain values, because building arrays here would allocate while the processing lock
// is held. A false result means an unknown id or a filter description that has not changed since
// it was last captured.
bool XovCalderwispAudioProcessor::captureData (int id)
{
    switch (id)
    {
        case monoActiveData:    captured.monoActive = monoActive; return true;
        case hostBypassData:    captured.hostBypassed = lastBlockHostBypassed; return true;
        case bypassAllData:     captured.bypassAll = isGlobalBypassAllActive(); return true;

        case inputSpectrumData:
            // Only the choice of path is taken here; the analyser has its own locks, so its
            // result is copied out on the editor's side.
            captured.spectrumFromStereoPath = engine.isStereoActive();
            return true;

        case filterDescriptionData:
        {
            bool changed = false;
            engine.withActivePath ([&] (auto& path)
            {
                if (! path.hasDescriptionChanged())
                    return;

                // Lowering the flag while copying delivers each change once. When the flag is
                // already down, the earlier copy in captured stays as it was.
                path.setDescriptionChanged (false);
                captured.description = path.getDescription();
                captured.dryWeight = path.getDryWeight();
                changed = true;
            });
            captured.sampleRate = engine.getRate();
            return changed;
        }

        case gateGainData:
            engine.withActivePath ([&] (auto& path) { captured.gateGain = path.getGateGain(); });
            return true;

        default:
            return false;
    }
}

juce::var XovCalderwispAudioProcessor::buildData (int id)
{
    switch (id)
    {
        case monoActiveData:    return captured.monoActive;
        case hostBypassData:    return captured.hostBypassed;
        case bypassAllData:     return captured.bypassAll;
        case gateGainData:      return captured.gateGain;

        case inputSpectrumData:
        {
            // Uses the path noted by captureData rather than asking the engine again, since the
            // active path may have switched in between. Without fresh results the reply is a void
            // value and not an array, which is what AnalyserCurve::takeSpectrum checks for.
            const bool fresh = captured.spectrumFromStereoPath
                                 ? engine.getStereoPath().getAnalyser().copyResults (spectrumScratch, lastSpectrumGeneration)
                                 : engine.getMonoPath().getAnalyser().copyResults (spectrumScratch, lastSpectrumGeneration);
            if (! fresh)
                return {};

            juce::Array<juce::var> values;
            values.ensureStorageAllocated ((int) spectrumScratch.size());
            for (double v : spectrumScratch)
                values.add (v);
            return values;
        }

        case filterDescriptionData:
        {
            // The values carry no names, so their order is the format: cutoff, order, dry weight,
            // sample rate, warping, Nyquist zero. A reordering here has to be matched wherever the
            // array is read.
            const auto& d = captured.description;
            return juce::Array<juce::var> { d.cutoff, d.order, captured.dryWeight, captured.sampleRate, d.warping, d.nyquistZero };
        }

        default:
            return {};
    }
}

double XovCalderwispAudioProcessor::getTailLengthSeconds() const
{
    return tailSeconds.load (std::memory_order_acquire);
}

void XovCalderwispAudioProcessor::storeTailLength() noexcept
{
    // Kept apart for the host's threads, which ask without the processing lock.
    const double rate = engine.getRate();
    // A latency of 4410 samples at 44100 Hz is stored as 0.1 seconds. A rate of zero or less
    // stores 0 rather than dividing by it.
    tailSeconds.store (rate > 0.0 ? (double) engine.getLatency() / rate : 0.0, std::memory_order_release);
}

void XovCalderwispAudioProcessor::markAllParametersDirty()
{
    for (int i = 0; i < getParams().size(); ++i)
        getParameterAt (i).markDirty (Parameter::dirtyDsp);
}

void XovCalderwispAudioProcessor::dispatchAllDirtyParameters()
{
    // The watched parameters go first and the rest follow by index. Testing and clearing the bit
    // in one call keeps the second loop from handling a parameter twice. A design also clears the
    // bits of all three parameters it reads, so frequency, slope and Nyquist zero changed together
    // cost one design.
    for (int index : watchedParameters)
        if (getParameterAt (index).clearDirty (Parameter::dirtyDsp))
            parameterChanged (index);

    for (int index = 0; index < getParams().size(); ++index)
        if (getParameterAt (index).clearDirty (Parameter::dirtyDsp))
            parameterChanged (index);
}

void XovCalderwispAudioProcessor::selectPath (bool stereo, bool includingAnalyser)
{
    // The engine has to switch first: parameterChanged finds its target through withActivePath, so
    // an earlier dispatch would set up the path that is being left.
    engine.setStereoActive (stereo);
    monoActive = ! stereo;

    // The newly active path gets every parameter now, kernel included, and starts clean:
    // delivering them over the following chunks would run it with a stale or empty kernel.
    markAllParametersDirty();
    dispatchAllDirtyParameters();

    engine.withActivePath ([includingAnalyser] (auto& path)
    {
        path.resetProcessing();
        if (includingAnalyser)
            path.resetAnalyser();
    });

    storeTailLength();
}

//==============================================================================
void XovCalderwispAudioProcessor::processDoubleBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    // Stays set for the whole call and is restored at every return. recomputeGlobalBypassAll reads
    // it to decide between trying for the lock and waiting for it.
    const juce::ScopedValueSetter<bool> processing (insideProcessing, true);

    lastBlockHostBypassed = bypassed;
    offline = isNonRealtime();

    // A recompute that found the lock busy earlier is tried again before the flag is read, so that
    // this block can already act on the result.
    if (bypassAllRecomputePending)
        recomputeGlobalBypassAll();

    const bool forceBypass = globalBypassAll.load (std::memory_order_acquire) || bypassed;
    // The analyser is fed only with an editor open, in realtime rendering and with at least one of
    // its two switches on; otherwise its cost is saved.
    const bool analyse = isEditorOpen() && ! offline
                      && (getParameterAt (analyserInIndex).getBoolValue() || getParameterAt (analyserOutIndex).getBoolValue());

    const auto* input = getBus (true, 0);
    if (input == nullptr)
        return;

    // Any layout other than mono or stereo returns below with the buffer left exactly as it came
    // in.
    const auto& layout = input->getCurrentLayout();
    bool stereo = true;
    if (layout == juce::AudioChannelSet::stereo())
        stereo = true;
    else if (layout == juce::AudioChannelSet::mono())
        stereo = false;
    else
        return;

    // The analyser's history is left as it is: clearing it would wait for its worker.
    if (stereo != engine.isStereoActive())
        selectPath (stereo, false);

    if (stereo)
        processChunks (engine.getStereoPath(), buffer, forceBypass, analyse);
    else
        processChunks (engine.getMonoPath(), buffer, forceBypass, analyse);
}

template <typename T>
void XovCalderwispAudioProcessor::processChunks (FilterPath<T>& path, juce::AudioBuffer<double>& buffer, bool forceBypass, bool analyse)
{
    const int channels = buffer.getNumChannels();
    // Both counts are capped by the channels really present in the buffer, so a wider bus cannot
    // lead to a channel pointer past the end of its array.
    const int inputs = std::min (getChannelCountOfBus (true, 0), channels);
    const int outputs = std::min (getChannelCountOfBus (false, 0), channels);

    if (inputs < 1)
        return;

    const double* const* in = buffer.getArrayOfReadPointers();
    double* const* out = buffer.getArrayOfWritePointers();
    const int total = buffer.getNumSamples();

    // Fetched once for the whole block, so nothing that runs between the chunks, a redesign
    // included, may reallocate this buffer. It has to hold chunkSize samples.
    T* x = path.getChunkBuffer();

    for (int pos = 0; pos < total; pos += chunkSize)
    {
        // A block of 100 samples runs as chunks of 32, 32, 32 and 4.
        const int n = std::min (chunkSize, total - pos);

        // Input and output are the same buffer, so the chunk is copied out completely before any
        // of it is overwritten.
        readChunk (x, in, inputs, pos, n);
        path.processChunk (x, n, forceBypass, analyse);
        writeChunk (x, out, outputs, pos, n);

        if (bypassAllRecomputePending)
            recomputeGlobalBypassAll();

        // Comes after the chunk has been written, so a change handled here falls between two
        // chunks and is first heard in the next one.
        dispatchParameterChangesInBlock (n);
    }
}

//==============================================================================
void XovCalderwispAudioProcessor::parameterChanged (int index)
{
    switch (index)
    {
        case freqIndex:
        case slopeIndex:
        case nyquistZeroIndex:
            designActivePath();
            break;

        case bypassIndex:
        {
            auto& bypass = getParameterAt (bypassIndex);
            // Cleared before the value is read, so a change arriving just afterwards raises the
            // bit again and is not lost.
            bypass.clearDirty (Parameter::dirtyDsp);
            const bool on = bypass.getBoolValue();
            engine.withActivePath ([on] (auto& path) { path.setBypassParameter (on); });
            break;
        }

        case bypassAllIndex:
            recomputeGlobalBypassAll();
            break;

        case mixIndex:
            applyMix();
            break;

        case dynamicIndex:
        {
            const bool on = getParameterAt (dynamicIndex).getBoolValue();
            // The gate switch goes to both paths, unlike the design, mix and bypass settings,
            // which go to the active one only.
            engine.withEachPath ([on] (auto& path) { path.setGateEnabled (on); });
            break;
        }

        default:
            // The analyser switches are read per block; tilt and smoothing are the editor's.
            break;
    }
}

void XovCalderwispAudioProcessor::designActivePath()
{
    // All three bits are cleared before the three values are read. A change that arrives during
    // the design then sets its bit again and leads to another design, where clearing afterwards
    // would lose it.
    auto& freq = getParameterAt (freqIndex);
    auto& slope = getParameterAt (slopeIndex);
    auto& nyquistZero = getParameterAt (nyquistZeroIndex);

    // One design serves a change of any of the three.
    freq.clearDirty (Parameter::dirtyDsp);
    slope.clearDirty (Parameter::dirtyDsp);
    nyquistZero.clearDirty (Parameter::dirtyDsp);

    const double cutoff = freq.getRoundedValue();
    const double slopeFraction = slope.getRoundedValue() / 100.0;
    const bool zero = nyquistZero.getBoolValue();

    engine.withActivePath ([=] (auto& path) { path.design (cutoff, slopeFraction, zero); });
}

void XovCalderwispAudioProcessor::applyMix()
{
    // The dry signal enters at -120 v dB; at 100 % none of it.
    auto& mix = getParameterAt (mixIndex);
    const double v = (double) mix.getNormalisedValue();
    // At 0 % the weight is 1, and at 50 % it is -60 dB or 0.001. The formula would still leave
    // 0.000001 at the top of the range, so the maximum is tested separately to give an exact zero.
    const double dryWeight = mix.isAtMaximum() ? 0.0 : std::exp (v * -120.0 * std::log (10.0) / 20.0);

    engine.withActivePath ([dryWeight] (auto& path) { path.setDryWeight (dryWeight); });
}

void XovCalderwispAudioProcessor::recomputeGlobalBypassAll()
{
    auto& lock = getLiveProcessorsLock();

    // During processing the lock is only tried. If it is busy, the global flag keeps its old value
    // and the pending flag makes processChunks or the next processDoubleBlock try again. Outside
    // processing the call may wait, so the global flag is up to date when it returns.
    if (insideProcessing)
    {
        const juce::ScopedTryLock sl (lock);
        if (! sl.isLocked())
        {
            bypassAllRecomputePending = true;
            return;
        }

        storeGlobalBypassAll();
    }
    else
    {
        const juce::ScopedLock sl (lock);
        storeGlobalBypassAll();
    }

    // Reached only after a store; the busy case has returned above with the pending flag still
    // raised.
    bypassAllRecomputePending = false;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Ownership passes to the caller, which deletes the instance.
    return new XovCalderwispAudioProcessor();
}
