#pragma once

#include "kestrune/core/KestruneAudioProcessor.h"
#include "calderwisp/dsp/FilterEngine.h"

#include <atomic>

/** XOV Calderwisp: a steep linear-phase low-pass that removes content above the audible band. */
class XovCalderwispAudioProcessor : public KestruneAudioProcessor
{
public:
    /** Parameter indices: the product's vocabulary for the DSP and the editor data. */
    enum ParameterIndex
    {
        freqIndex = 0,
        bypassIndex,
        bypassAllIndex,
        analyserInIndex,
        analyserOutIndex,
        slopeIndex,
        mixIndex,
        dynamicIndex,
        nyquistZeroIndex,
        analyserTiltIndex,
        analyserSmoothingIndex,
        numParameters
    };

    /** The name the host sees; also names the settings file and the state element. */
    static constexpr const char* productTitle = "XOV Calderwisp";

    static constexpr int numFactoryPresets = 6;
    static constexpr int numUserPresets = 30;

    /** Host blocks are processed in chunks of at most this many samples. */
    static constexpr int chunkSize = 32;

    XovCalderwispAudioProcessor();
    ~XovCalderwispAudioProcessor() override;

    static std::unique_ptr<ParamManager> createParamManager();

    /** Reads a presets document into the manager's slots: each "preset" in turn, numbered by
        its "_No_" or else by a running number; deleted presets and numbers outside the slots
        are skipped. */
    static void readFactoryPresets (ParamManager& manager, const juce::XmlElement& document);

    void prepareToPlay (double rate, int maximumBlockSize) override;
    double getTailLengthSeconds() const override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void processDoubleBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;
    void parameterChanged (int index) override;
    juce::AudioProcessorEditor* createEditor() override;

    //==============================================================================
    /** The editor says when it opens and closes; the audio thread feeds the analysers only
        while one is open. The analysers' rings and workers are made when an editor first opens
        and kept until the instance goes. */
    void setEditorOpen (bool isOpen) noexcept override
    {
        if (isOpen)
            engine.startAnalysers();
        editorOpen.store (isOpen, std::memory_order_release);
    }
    bool isEditorOpen() const noexcept              { return editorOpen.load (std::memory_order_acquire); }

    /** True while any live instance in the process has "bypassAll" on. */
    static bool isGlobalBypassAllActive() noexcept;

    /** The signal processing; touch it only with the processing lock held. */
    FilterEngine& getFilterEngine() noexcept        { return engine; }

    bool isMonoActive() const noexcept              { return monoActive; }
    bool wasLastBlockHostBypassed() const noexcept  { return lastBlockHostBypassed; }

    //==============================================================================
    /** The editor's data ids. */
    enum DataId
    {
        monoActiveData = 0,
        hostBypassData,
        bypassAllData,
        inputSpectrumData,
        filterDescriptionData,
        gateGainData,
        numDataIds
    };

    /** The product's facts as the family reads them: title, version, data ids, help, web page. */
    static ProductDescription describe();

    /** Control id 0 makes the next fetch of the filter description deliver it. */
    void handleControl (int id, const juce::var& value) override;

protected:
    bool captureData (int id) override;
    juce::var buildData (int id) override;

private:
    static BusesProperties makeBuses();

    void designActivePath();
    void storeTailLength() noexcept;
    void applyMix();
    void recomputeGlobalBypassAll();

    /** Hands every parameter whose DSP bit is set to parameterChanged, in index order. */
    void dispatchAllDirtyParameters();
    void markAllParametersDirty();

    /** Makes the path for the input layout active; a newly active path is given every
        parameter at once and starts from a clean state. */
    void selectPath (bool stereo, bool includingAnalyser);

    template <typename T>
    void processChunks (FilterPath<T>& path, juce::AudioBuffer<double>& buffer, bool forceBypass, bool analyse);

    FilterEngine engine;

    std::atomic<bool> editorOpen { false };
    std::atomic<double> tailSeconds { 0.0 };
    bool monoActive = false;
    bool lastBlockHostBypassed = false;
    bool offline = false;

    // Set while the audio thread processes: a reaction there must not wait for the live
    // processors' lock, so a bypass-all recompute that finds it busy is retried at the next chunk.
    bool insideProcessing = false;
    bool bypassAllRecomputePending = false;

    // What the data service captured under the processing lock (possibly on the audio thread),
    // turned into values on the editor's side.
    struct CapturedData
    {
        bool monoActive = false, hostBypassed = false, bypassAll = false;
        bool spectrumFromStereoPath = true;
        FilterDescription description;
        double sampleRate = 44100.0, dryWeight = 0.0, gateGain = 0.0;
    };
    CapturedData captured;

    // Editor side only: the spectrum is copied out of the analyser there, never on the audio thread.
    std::vector<double> spectrumScratch;
    unsigned lastSpectrumGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XovCalderwispAudioProcessor)
};
