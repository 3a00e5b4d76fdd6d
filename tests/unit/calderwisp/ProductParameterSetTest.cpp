/*
 * Pins down the parameters and preset slots that saved sessions and hosts depend on.
 * createParamManager builds the parameters with their construction values, fills the first six
 * slots from the factory presets and leaves slot 0 applied, so a parameter's default afterwards is
 * the value in that preset. The tests compare the parameter table, slot names and preset values
 * with fixed lists, then read a small preset document to check how numbers map to slots. The last
 * ones check the text of a saved state and the answers given to a host.
 */
#include "kestrune/core/ParameterKinds.h"
#include "calderwisp/dsp/SlopeParameter.h"
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"
#include "support/StateFixtures.h"

using namespace testsupport;
using P = XovCalderwispAudioProcessor;

namespace
{
    enum class Kind { plain, boolean, discrete, frequency, slope };

    // The first cast that succeeds decides, so the order counts if one of these classes derives
    // from another: the more special one has to be asked first. Whatever matches none of them is
    // plain.
    Kind kindOf (const Parameter& p)
    {
        if (dynamic_cast<const SlopeParameter*> (&p) != nullptr)     return Kind::slope;
        if (dynamic_cast<const FrequencyParameter*> (&p) != nullptr) return Kind::frequency;
        if (dynamic_cast<const BooleanParameter*> (&p) != nullptr)   return Kind::boolean;
        if (dynamic_cast<const DiscreteParameter*> (&p) != nullptr)  return Kind::discrete;
        return Kind::plain;
    }

    constexpr uint32_t display = Parameter::notAutomatable | Parameter::noUndo;

    class ProductParameterSetTest : public FreshDataFolderTest {};
}

TEST_F (ProductParameterSetTest, ElevenParametersInIndexOrder)
{
    struct Row
    {
        const char* id; Kind kind; const char* name; const char* label;
        double minimum, maximum, constructionDefault; int decimals; const char* texts; uint32_t flags;
        // Differs from constructionDefault where the first preset sets another value: slope goes
        // from 100 to 65 and analyserTilt from 0 to 1.
        double defaultAfterPresets;
    };

    // The position in this table is the parameter index, so the rows must keep the order of the
    // parameters. The texts of a parameter are joined with a bar to fit in one string.
    const Row rows[] = {
        { "freq",              Kind::frequency, "Frequency",          "Hz", 16000, 30000, 21000, 2, "",                     Parameter::sampleRateDependent, 21000 },
        { "bypass",            Kind::boolean,   "Bypass",             "",   0, 1, 0,   0, "Off|On",               Parameter::bypassParameter,     0 },
        { "bypassAll",         Kind::boolean,   "Bypass All",         "",   0, 1, 0,   0, "Off|On",               0,                              0 },
        { "analyserIn",        Kind::boolean,   "Analyser In",        "",   0, 1, 1,   0, "Off|On",               display,                        1 },
        { "analyserOut",       Kind::boolean,   "Analyser Out",       "",   0, 1, 1,   0, "Off|On",               display,                        1 },
        { "slope",             Kind::slope,     "Slope",              "%",  0, 100, 100, 1, "",                   0,                              65 },
        { "mix",               Kind::plain,     "Mix",                "%",  0, 100, 100, 1, "",                   0,                              100 },
        { "dynamic",           Kind::boolean,   "Dynamic",            "",   0, 1, 0,   0, "Off|On",               0,                              0 },
        { "nyquistZero",       Kind::boolean,   "Nyquist Zero",       "",   0, 1, 0,   0, "Off|On",               0,                              0 },
        { "analyserTilt",      Kind::boolean,   "Analyser Tilt",      "",   0, 1, 0,   0, "Off|On",               display,                        1 },
        { "analyzerSmoothing", Kind::discrete,  "Analyzer Smoothing", "",   0, 2, 0,   0, "Raw|1/12 oct|1/3 oct", 0,                              0 },
    };

    const auto manager = P::createParamManager();
    ASSERT_EQ (manager->getParameterCount(), P::numParameters);
    // Checked before the loop, which uses one index for both the table and the parameters.
    ASSERT_EQ ((int) std::size (rows), P::numParameters);

    // A user slot that no preset names keeps the construction values.
    const auto& untouchedSlot = manager->presets[(size_t) P::numFactoryPresets];

    for (int i = 0; i < P::numParameters; ++i)
    {
        const auto& row = rows[i];
        const auto& p = *manager->params[i];
        SCOPED_TRACE (row.id);

        EXPECT_EQ (p.getID(), row.id);
        EXPECT_FALSE (p.hasAlternativeID());
        EXPECT_EQ (kindOf (p), row.kind);
        EXPECT_EQ (p.getName(), row.name);
        EXPECT_EQ (p.getLabel(), row.label);
        EXPECT_EQ (p.getMinimum(), row.minimum);
        EXPECT_EQ (p.getMaximum(), row.maximum);
        EXPECT_EQ (p.getDecimals(), row.decimals);
        EXPECT_EQ (p.getFlags(), row.flags);
        EXPECT_EQ (p.getValueTexts().joinIntoString ("|"), row.texts);
        EXPECT_EQ (untouchedSlot.getValue (i), row.constructionDefault);
        EXPECT_EQ (p.getDefaultValue(), row.defaultAfterPresets);
        EXPECT_EQ (p.getValue(), row.defaultAfterPresets);

        // Controls step between snap points on the parameters without steps.
        EXPECT_EQ (p.snapPoints.empty(), p.getNumSteps() != 0);
    }

    const auto& freq = *manager->params[P::freqIndex];
    // The frequency scale is logarithmic: ln(1.3125) / ln(1.875) is about 0.4326, whereas a linear
    // scale would put 21000 at 0.357.
    EXPECT_NEAR (freq.normalise (21000.0), std::log (21000.0 / 16000.0) / std::log (30000.0 / 16000.0), 1e-6);
    EXPECT_EQ (freq.getNormalisedValue(), freq.normalise (21000.0));

    for (int i : { P::bypassIndex, P::dynamicIndex })
    {
        // A boolean switches to On at exactly 0.5, and anything below reads Off.
        EXPECT_EQ (manager->params[i]->getText (0.49), "Off");
        EXPECT_EQ (manager->params[i]->getText (0.5), "On");
    }

    const auto& smoothing = *manager->params[P::analyserSmoothingIndex];
    EXPECT_EQ (smoothing.getNumSteps(), 3);
    EXPECT_EQ (smoothing.getText (1.0), "1/12 oct");
    EXPECT_EQ (smoothing.getText (2.0), "1/3 oct");

    auto* slope = dynamic_cast<SlopeParameter*> (manager->params[P::slopeIndex]);
    // The cast gives null for another class, and the checks below read through the pointer, so the
    // test has to end here in that case.
    ASSERT_NE (slope, nullptr);
    EXPECT_FALSE (slope->dbMode);
    EXPECT_EQ (slope->dbAtMinimum, 24.0);
    EXPECT_EQ (slope->dbAtMaximum, 600.0);
    EXPECT_TRUE (slope->dbLogarithmic);
    EXPECT_EQ (slope->getCurrentText(), "65.0");
}

TEST_F (ProductParameterSetTest, ThirtySixSlotsWithTheirNames)
{
    const auto manager = P::createParamManager();
    ASSERT_EQ (manager->getNumPresets(), 36);
    EXPECT_EQ (manager->numFactoryPresets, 6);
    EXPECT_EQ (manager->numUserPresets, 30);
    EXPECT_EQ (manager->currentPreset, 0);
    EXPECT_TRUE (manager->namesChanged);

    const char* factoryNames[] = { "Default", "Calderwisp Gate", "Subtle", "Smooth", "Sharp", "Aggressive" };
    for (int slot = 0; slot < 36; ++slot)
    {
        const auto& state = manager->presets[(size_t) slot];
        const auto& built = manager->storedPresets[(size_t) slot];
        // User names count from 1: slot 6 is USER001 and slot 35, the last one, is USER030.
        const auto expected = slot < 6 ? juce::String (factoryNames[slot]) : juce::String::formatted ("USER%03d", slot - 5);
        SCOPED_TRACE (slot);

        EXPECT_EQ (state.name, expected);
        EXPECT_EQ (built.name, expected);
        EXPECT_FALSE (state.changed);

        // Nothing is in the settings file yet: no slot is used or overwritten, whatever filled it.
        EXPECT_FALSE (state.stored);

        // Applying a slot makes its own values the parameters' defaults.
        for (int i = 0; i < P::numParameters; ++i)
            EXPECT_EQ (state.getDefault (i), state.getValue (i)) << i;
    }

    // Both comparison states start from the first preset and not from the construction values,
    // which are 100 for the slope and 0 for the tilt.
    EXPECT_EQ (manager->stateA.getValue (P::slopeIndex), 65.0);
    EXPECT_EQ (manager->stateB.getValue (P::analyserTiltIndex), 1.0);
}

TEST_F (ProductParameterSetTest, FactoryPresetValuesAfterLoadingEachSlot)
{
    // freq, bypass, bypassAll, analyserIn, analyserOut, slope, mix, dynamic, nyquistZero, analyserTilt, analyzerSmoothing
    struct Row { int slot; const char* name; double values[P::numParameters]; };
    const Row rows[] = {
        { 0, "Default",         { 21000, 0, 0, 1, 1, 65,  100, 0, 0, 1, 0 } },
        { 1, "Calderwisp Gate", { 21000, 0, 0, 1, 1, 65,  100, 1, 0, 1, 0 } },
        { 2, "Subtle",          { 22000, 0, 0, 1, 1, 50,  50,  1, 0, 1, 0 } },
        { 3, "Smooth",          { 22000, 0, 0, 1, 1, 30,  100, 0, 0, 1, 0 } },
        { 4, "Sharp",           { 20500, 0, 0, 1, 1, 100, 100, 0, 0, 1, 0 } },
        { 5, "Aggressive",      { 20000, 0, 0, 1, 1, 100, 100, 0, 1, 1, 0 } },
    };

    XovCalderwispAudioProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), 36);

    // Each preset is loaded right after one that differs from it.
    processor.setCurrentProgram (5);

    // The order makes leftovers visible. Default follows Calderwisp Gate, for example, and so has
    // to switch dynamic off again, and Sharp follows Aggressive and has to clear nyquistZero.
    for (const auto& row : { rows[1], rows[0], rows[3], rows[2], rows[5], rows[4] })
    {
        SCOPED_TRACE (row.name);
        processor.setCurrentProgram (row.slot);
        EXPECT_EQ (processor.getCurrentProgram(), row.slot);
        EXPECT_EQ (processor.getProgramName (row.slot), row.name);

        for (int i = 0; i < P::numParameters; ++i)
        {
            auto& p = processor.getParameterAt (i);
            // No preset sets the smoothing: a load leaves the slot's construction value.
            EXPECT_EQ (p.getValue(), row.values[i]) << p.getID();
            // Loading a slot moves the defaults along with the values, so a reset returns to the
            // loaded preset and not to slot 0.
            EXPECT_EQ (p.getDefaultValue(), row.values[i]) << p.getID();
        }
    }
}

TEST_F (ProductParameterSetTest, PresetDocumentNumbering)
{
    auto manager = P::createParamManager();
    // Cleared by hand, because building the manager has already set it. The check further down
    // then shows that reading the document sets it again.
    manager->namesChanged = false;

    // Presets that name their slot again, or a slot outside, or are deleted, are read or skipped
    // without moving the running number; a preset without a "Kestrune" child carries its values
    // itself.
    const auto document = juce::parseXML (R"(
        <presets>
          <preset _Name_="Default"><Kestrune freq="17000"/></preset>
          <preset _Name_="Gone" _Deleted_="1"><Kestrune freq="18000"/></preset>
          <PRESET _Name_="Second" mix="20.0"/>
          <preset _No_="1002" _Name_="Third user"><kestrune slope="10.0"/></preset>
          <preset _No_="37" _Name_="Beyond the slots"><Kestrune freq="29000"/></preset>
          <preset _No_="1030" _Name_="Beyond the user slots"><Kestrune freq="29000"/></preset>
          <preset _No_="0" _Name_="Before the slots"><Kestrune freq="29000"/></preset>
          <other _Name_="Not a preset"/>
          <preset _Name_="Fourth"><Kestrune freq="19000" unknown="1"/></preset>
          <preset _No_="12" _Name_="Numbered" mix="12.0"/>
        </presets>)");
    ASSERT_NE (document, nullptr);

    P::readFactoryPresets (*manager, *document);
    const auto& slots = manager->presets;

    EXPECT_EQ (slots[0].name, "Default");
    EXPECT_EQ (slots[0].getValue (P::freqIndex), 17000.0);
    // A preset replaces just the values it names. This slope, and dynamic in the next slot, are
    // still those of the factory presets that filled the slots before.
    EXPECT_EQ (slots[0].getValue (P::slopeIndex), 65.0);

    EXPECT_EQ (slots[1].name, "Second");
    EXPECT_EQ (slots[1].getValue (P::mixIndex), 20.0);
    EXPECT_EQ (slots[1].getValue (P::dynamicIndex), 1.0);

    EXPECT_EQ (slots[8].name, "Third user");
    EXPECT_EQ (slots[8].getValue (P::slopeIndex), 10.0);
    EXPECT_TRUE (slots[8].stored);

    // Running numbers 1, 2, 3 were used by the presets read so far, so "Fourth" is number 4.
    EXPECT_EQ (slots[2].name, "Subtle");
    // The unknown attribute in this preset is passed over and does not stop its frequency from
    // being read.
    EXPECT_EQ (slots[3].name, "Fourth");
    EXPECT_EQ (slots[3].getValue (P::freqIndex), 19000.0);

    // Below 1000 a number names slot number - 1, whichever kind of slot that is.
    EXPECT_EQ (slots[11].name, "Numbered");
    EXPECT_EQ (slots[11].getValue (P::mixIndex), 12.0);

    for (int slot : { 4, 5, 6, 7, 35 })
        EXPECT_EQ (slots[(size_t) slot].name, manager->storedPresets[(size_t) slot].name) << slot;
    // 29000 appears in no other preset, so one pass over the slots shows that none of the skipped
    // presets got in.
    for (const auto& state : slots)
        EXPECT_NE (state.getValue (P::freqIndex), 29000.0);

    EXPECT_TRUE (manager->namesChanged);

    // Names that stay the same change nothing.
    manager->namesChanged = false;
    const auto same = juce::parseXML (R"(<presets><preset _Name_="Default"/></presets>)");
    P::readFactoryPresets (*manager, *same);
    EXPECT_FALSE (manager->namesChanged);
}

TEST_F (ProductParameterSetTest, AFreshInstanceStateHoldsEveryParameterByTextAndNumber)
{
    P processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // The text is taken as the size less 9 bytes, so a smaller block would make that unsigned
    // length wrap round.
    ASSERT_GT (block.getSize(), 9u);

    const auto* text = static_cast<const char*> (block.getData());
    // The XML sits between 8 leading bytes and one closing byte, hence the offset 8 and the length
    // less 9. The root holds the values as the user reads them, such as "Off", and the child holds
    // the same values as plain numbers, such as "0.0".
    EXPECT_EQ (std::string (text + 8, block.getSize() - 9),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
               "<XOVCalderwisp freq=\"21000\" bypass=\"Off\" bypassAll=\"Off\" analyserIn=\"On\""
               " analyserOut=\"On\" slope=\"65.0\" mix=\"100.0\" dynamic=\"Off\" nyquistZero=\"Off\""
               " analyserTilt=\"On\" analyzerSmoothing=\"Raw\" _HostBypassed_=\"0\"><logical freq=\"21000.0\""
               " bypass=\"0.0\" bypassAll=\"0.0\" analyserIn=\"1.0\" analyserOut=\"1.0\" slope=\"65.0\" mix=\"100.0\""
               " dynamic=\"0.0\" nyquistZero=\"0.0\" analyserTilt=\"1.0\" analyzerSmoothing=\"0.0\"/></XOVCalderwisp>");
}

TEST (ProcessingFrame, HostAnswers)
{
    XovCalderwispAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "XOV Calderwisp");
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // Compares addresses: the host must get the very object in the parameter list, or its bypass
    // switch would act on something else.
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameters()[XovCalderwispAudioProcessor::bypassIndex]);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    // The input and output have different channel counts here, and the processor must refuse such
    // a layout.
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (monoToStereo));
}
