#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/** One setting of a plug-in of the family: a plain value in its own units and a normalised
    value in 0..1, the conversions between them and to and from display texts, the snap points
    controls step between, and a dirty word for the three consumers (DSP, editor, host).

    Values and the dirty word are shared by the message thread, host threads and the audio
    thread without a common lock, so they are atomics; a value is stored (release) before its
    dirty bits are set, and a consumer reads the value after it saw its bit (acquire). */
class Parameter
{
public:
    enum Flags : uint32_t
    {
        noRounding          = 0x1,
        notAutomatable      = 0x4,
        sampleRateDependent = 0x8,
        noUndo              = 0x10,
        invertedOrientation = 0x20,
        keepOnRecall        = 0x100,
        metaParameter       = 0x200,
        notStored           = 0x400,
        bypassParameter     = 0x1000
    };

    enum Dirty : uint32_t
    {
        dirtyDsp           = 0x1,
        dirtyEditor        = 0x2,
        dirtyHost          = 0x4,
        allConsumers       = 0xffff,
        rangeChanged       = 0x10000,
        activeRangeChanged = 0x20000,
        defaultChanged     = 0x40000
    };

    Parameter (const juce::String& id, const juce::String& name, const juce::String& label,
               int decimals, const juce::String& valueTexts,
               double minimum, double maximum, double defaultValue, uint32_t flags);
    virtual ~Parameter() = default;

    // Identity
    virtual juce::String getTypeName() const        { return typeName; }
    virtual juce::String getID() const              { return id; }
    virtual bool hasAlternativeID() const           { return alternativeId.isNotEmpty(); }
    virtual juce::String getAlternativeID() const   { return alternativeId; }
    virtual juce::String getName() const            { return name; }
    virtual juce::String getLabel() const           { return label; }
    virtual uint32_t getFlags() const               { return flags; }

    // Values
    virtual float getNormalisedValue() const;
    virtual void setNormalisedValue (bool force, uint32_t mask, float normalised);
    virtual float getNiceNormalisedStep (bool useActiveRange) const;
    virtual double roundToDecimals (double v) const;
    virtual double roundToDigits (int digits, double v) const;
    virtual int getNumSteps() const                 { return 0; }
    virtual void setRangeAndDecimals (int newDecimals, bool keepValue, double newMinimum, double newMaximum, double newResetValue);
    virtual void setActiveRange (int newDecimals, double low, double high, double newResetValue);
    virtual void setRange (double newMinimum, double newMaximum);
    virtual void setValue (bool force, double plain);
    virtual double getRoundedValue() const;
    virtual int getIntValue() const;
    virtual bool getBoolValue() const;
    virtual double getValue() const;
    virtual bool isAtMinimum() const;
    virtual bool isAtMaximum() const;
    virtual bool isMinimum (double x) const         { return x <= minimum; }
    virtual bool isMaximum (double x) const         { return x >= maximum; }
    virtual double getMinimum() const               { return minimum; }
    virtual double getMaximum() const               { return maximum; }
    virtual double getDefaultValue() const          { return defaultValue; }
    virtual void setDefaultNormalisedValue (float normalised);
    virtual void setDefaultValue (double plain);
    virtual int getMinimumInt() const;
    virtual int getMaximumInt() const;
    virtual int getDefaultInt() const;

    // Texts
    virtual juce::String getCurrentText() const;
    virtual juce::String getCurrentTextWithLabel() const;
    virtual bool setValueFromText (const juce::String& text);
    virtual double denormalise (float x) const;
    virtual float normalise (double v) const;
    virtual juce::String getTextForNormalisedValue (float normalised) const;
    virtual juce::String getTextWithLabelForNormalisedValue (float normalised) const;
    virtual juce::String getText (double v) const;
    virtual juce::String getTextWithLabel (double v) const;
    virtual bool textToValue (const juce::String& text, double& out) const;
    virtual bool textWithLabelToValue (const juce::String& text, double& out) const;
    virtual bool textToNormalisedValue (const juce::String& text, float& out) const;
    virtual bool textWithLabelToNormalisedValue (const juce::String& text, float& out) const;

    // Dirty word
    virtual bool isDirty (uint32_t mask) const;
    virtual bool clearDirty (uint32_t mask);
    virtual void markDirty (uint32_t mask);

    // Snap points
    virtual void setSnapPoints (const juce::String& definition);
    virtual juce::String getSnapPointsText() const;
    virtual void createDefaultSnapPoints();
    virtual bool isLinear() const                   { return true; }

    double getResetValue() const                    { return resetValue; }
    double getActiveMinimum() const                 { return activeMinimum; }
    double getActiveMaximum() const                 { return activeMaximum; }
    double getMiddle() const                        { return middle; }
    int getDecimals() const                         { return decimals; }
    const juce::StringArray& getValueTexts() const  { return valueTexts; }
    juce::String getMinimumText() const             { return minimumText; }
    juce::String getMaximumText() const             { return maximumText; }
    juce::String getMiddleText() const              { return middleText; }
    uint32_t getDirtyWord() const                   { return dirty.load (std::memory_order_acquire); }

    /** Plain values between which controls step; read by the parameter-bound controls. */
    std::vector<double> snapPoints;

    /** Splits a text at every separator, keeping parts enclosed in double quotes whole
        (without the quotes). Shared by the value-texts and snap-point readers. */
    static juce::StringArray splitQuoted (const juce::String& text, juce::juce_wchar separator);

    /** Reads the leading decimal number of a text as "%lf" would, but refuses anything that
        is not a finite decimal number ("nan", "inf" and hexadecimal floats included). */
    static bool readLeadingNumber (const juce::String& text, double& out);

    /** "%.*f" with the decimal point of the C locale, whatever locale the host has set. */
    static juce::String formatDecimals (int precision, double v);

    /** The process-wide stand-in ("invalid") answered for an index outside a parameter list. */
    static Parameter& getPlaceholder() noexcept;

protected:
    /** The base class's own range setter, used by the constructor before any override exists. */
    void setRangeOnly (double newMinimum, double newMaximum);
    double skew (double x) const;
    double inverseSkew (double y) const;
    void storeValues (double plain, float normalised);

    juce::String typeName { "Parameter" };
    juce::String id, alternativeId, name, label;
    double minimum = 0.0, maximum = 1.0, middle = 0.5;
    double defaultValue = 0.0, resetValue = 0.0;
    double activeMinimum = 0.0, activeMaximum = 1.0;
    int decimals = 0;
    juce::StringArray valueTexts;
    juce::String minimumText, maximumText, middleText;
    uint32_t flags = 0;
    std::atomic<float> normalisedValue { 0.0f };
    std::atomic<uint32_t> dirty { 0 };
    std::vector<std::pair<float, float>> curvePoints;
    std::atomic<double> value { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Parameter)
};
