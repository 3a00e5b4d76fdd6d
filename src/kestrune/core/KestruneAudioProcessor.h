#pragma once

#include "kestrune/core/DataInterface.h"
#include "kestrune/core/ProductDescription.h"
#include "kestrune/core/GlobalParamList.h"
#include "kestrune/core/ParamManager.h"
#include "kestrune/core/StateController.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace juce { class ReaperExtensions; }

/** The family base processor every product derives from. It answers the host on the product's
    behalf, runs all processing in double precision and owns the parameter model. */
class KestruneAudioProcessor : public juce::AudioProcessor,
                               public DataInterface,
                               public juce::VSTCallbackHandler
{
public:
    class KestruneAudioProcessorParameter;
    class KestruneAudioPlayHead;

    using HostCallback = std::function<juce::VSTCallbackHandler::VstHostCallbackType>;

    /** The product describes itself: its title is the name the host sees, the state element's
        tag (without blanks) and the name of its settings file ("<title>.conf"). */
    KestruneAudioProcessor (std::unique_ptr<ParamManager> parameters, const BusesProperties& buses,
                            const ProductDescription& description);
    ~KestruneAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    /** What the product told about itself. */
    const ProductDescription& getDescription() const noexcept { return description; }
    void prepareToPlay (double rate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool canAddBus (bool) const override                    { return false; }
    bool canRemoveBus (bool) const override                 { return false; }
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override            { return 0.0; }
    bool acceptsMidi() const override                       { return false; }
    bool producesMidi() const override                      { return false; }
    bool supportsMPE() const override                       { return false; }
    bool isMidiEffect() const override                      { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override     { return nullptr; }
    bool hasEditor() const override                         { return true; }
    void setPlayHead (juce::AudioPlayHead* hostPlayHead) override;
    void updateTrackProperties (const TrackProperties& properties) override;

    /** The editor calls this when it opens and when it closes; a product that only works
        while its editor shows (analysers) follows it. */
    virtual void setEditorOpen (bool) noexcept {}

    //==============================================================================
    // Host programs are the preset slots; program i is slot i. Numbers and names from the host
    // are checked: an index outside the slots is ignored.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** The state as one element named after the product (its title without blanks), packed as
        JUCE's binary XML; restoring accepts nothing else and changes nothing it cannot read. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The tag of the state element: the product title with every blank removed. */
    juce::String getStateElementTag() const;

    /** Where the product editor keeps its size (attributes "width" and "height"). */
    juce::XmlElement& getParamElement() noexcept            { return *paramElement; }

    //==============================================================================
    // Host callback hooks: JUCE hands us a forwarder to the host callback right after its
    // wrapper is built; a VST 3 wrapper would hand us its host context instead.
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override;

    /** REAPER's vendor-specific requests: 8 asks whether the parameter at index value is
        stepped, 27 converts the text in the host's 256-byte buffer at ptr to that parameter's
        normalised value, written back into the buffer. Both answer 0xBEEF; any other 0. */
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt) override;

    /** Links the instance to REAPER's API when the host is REAPER. */
    virtual void setHostCallback (const HostCallback& callback) noexcept;
    virtual void setHostContext (void* context) noexcept;

    /** The link to REAPER's API; null outside REAPER. */
    juce::ReaperExtensions* getReaperLink() const noexcept  { return reaperLink.get(); }

    /** While the name is automatic, names the instance after its REAPER take or track. */
    void refreshInstanceNameFromHost();

    //==============================================================================
    virtual void processDoubleBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed);
    virtual void processFloatBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    virtual void parameterChanged (int index) = 0;

    //==============================================================================
    // Parameter dispatch: the product's parameterChanged runs only under the processing lock.

    /** The caller holds the processing lock. Hands the watched parameters and, within a budget
        of one parameter per 32 samples of the host's block, every other dirty parameter over. */
    void dispatchParameterChanges();

    /** Called by the product after each chunk of at most 32 samples, processing lock held:
        looks at the watched parameters and at one parameter in turn. */
    void dispatchParameterChangesInBlock (int numSamples);

    /** The editor's write path for a control's new normalised value. */
    void setParameterFromEditor (int index, float normalisedValue);
    void beginParameterGesture (int index);
    void endParameterGesture (int index);

    /** Sends every parameter whose host bit is set to the host. */
    void syncHostParameters();

    /** Dispatches what it can and tells the host that the state changed as a whole. */
    void flushChangesToHost();

    /** Answers whether the host's audio engine runs; set by a host integration that can tell
        (REAPER). Without it, an unprepared instance counts as not running. */
    std::function<bool()> hostAudioIsRunning;

    //==============================================================================
    /** Sets the instance's display name; see the naming rules in the implementation. */
    void setInstanceName (const juce::String& name, bool makeUnique);
    juce::String getInstanceName() const;
    bool hasAutomaticName() const;

    //==============================================================================
    StateController& getStateController() noexcept          { return stateController; }
    ParamList& getParams() noexcept                         { return stateController.getParams(); }

    /** The maker-wide settings of "global.conf". */
    GlobalParamList& getGlobalParams() noexcept             { return globalParams; }

    /** The parameter at an index, or the process-wide placeholder for an index outside the list. */
    Parameter& getParameterAt (int index) noexcept;

    bool isPrepared() const noexcept                        { return prepared; }

    /** The sample rate the instance runs at: 44100 until the host prepares it. */
    double getCurrentSampleRate() const noexcept            { return sampleRate; }

    /** The latency shown to the user; a product that applies latency changes later shows the
        coming one. */
    virtual int getDisplayedLatencySamples()                { return getLatencySamples(); }

    /** Rendering at the highest quality always (the mirror of [rendering] always_highest_quality). */
    bool isAlwaysHighestQuality() const noexcept            { return alwaysHighestQuality; }
    void setAlwaysHighestQuality (bool on) noexcept         { alwaysHighestQuality = on; }
    bool isHostBypassed() const noexcept                    { return hostBypassed.load (std::memory_order_acquire); }

    //==============================================================================
    /** Every live processor in the process, ordered by address, and the lock of every walk over it. */

    static std::set<KestruneAudioProcessor*>& getLiveProcessors() noexcept;
    static juce::CriticalSection& getLiveProcessorsLock() noexcept;

protected:
    StateController stateController;
    GlobalParamList globalParams;

    juce::String instanceName;      // guarded by the live processors' lock
    bool automaticName = true;      // guarded by the live processors' lock
    std::unique_ptr<juce::XmlElement> paramElement;
    std::unique_ptr<juce::ReaperExtensions> reaperLink;
    std::unique_ptr<KestruneAudioPlayHead> playHeadWrapper;
    std::atomic<bool> hostBypassed { false };
    juce::Array<KestruneAudioProcessorParameter*> adaptors;
    KestruneAudioProcessorParameter* bypassAdaptor = nullptr;
    juce::Array<int> watchedParameters;
    double sampleRate = 44100.0;
    double preparedRate = 0.0;
    bool prepared = false;
    int dispatchCounter = 0;
    bool alwaysHighestQuality = false;
    HostCallback hostCallback;

    /** What the product told about itself at construction. */
    const ProductDescription description;

private:
    /** Chooses the name under the live processors' lock, which the caller holds. */
    void chooseInstanceName (const juce::String& name, bool makeUnique);
    bool isNameTakenByAnother (const juce::String& name) const;
    bool dispatchOne (int index);
    void recordEditorChange (int index, float normalisedValue);
    int dispatchBudget() const;

    /** Converts single-precision blocks into this preallocated buffer, so the audio thread never
        allocates; blocks larger than prepared are processed in slices. */
    void reserveConversionBuffer (int channels, int samples);
    juce::AudioBuffer<double> conversionBuffer;

    /** Wrappers replaced by a later setPlayHead: the audio thread may still be using one, so
        they stay until the instance goes. */
    std::vector<std::unique_ptr<KestruneAudioPlayHead>> retiredPlayHeads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneAudioProcessor)
};

//==============================================================================
/** The host-facing face of one family parameter: holds only its processor and index. */
class KestruneAudioProcessor::KestruneAudioProcessorParameter : public juce::AudioProcessorParameter
{
public:
    KestruneAudioProcessorParameter (KestruneAudioProcessor& owner, int index);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;
    juce::String getCurrentValueAsText() const override;
    juce::StringArray getAllValueStrings() const override;

    int getIndex() const noexcept { return index; }

private:
    Parameter& parameter() const noexcept;
    bool isBypassAdaptor() const noexcept;

    KestruneAudioProcessor& owner;
    const int index;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneAudioProcessorParameter)
};
