#include "kestrune/core/StateBlob.h"
#include "support/StateFixtures.h"
#include "support/kestrune/TestProduct.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <random>
#include <thread>

using namespace testsupport;
using P = TestProduct;

namespace
{
    using Bytes = std::vector<uint8_t>;

    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const juce::String fileName = juce::String (P::title) + ".conf";
    constexpr int firstUserSlot = P::numFactoryPresets;

    Bytes blobOf (const std::string& text, int64_t lengthField = -1)
    {
        const auto length = (uint32_t) (lengthField < 0 ? (int64_t) text.size() : lengthField);
        Bytes blob { 'V', 'C', '2', '!',
                     (uint8_t) length, (uint8_t) (length >> 8), (uint8_t) (length >> 16), (uint8_t) (length >> 24) };
        for (const char c : text)
            blob.push_back ((uint8_t) c);
        blob.push_back (0);
        return blob;
    }

    Bytes save (P& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto* data = static_cast<const uint8_t*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    void restore (P& processor, const Bytes& blob)
    {
        processor.setStateInformation (blob.empty() ? nullptr : blob.data(), (int) blob.size());
    }

    void set (P& processor, int index, double value)
    {
        // As the host or a control would: the current slot does not follow until it is captured.
        processor.getParameterAt (index).setValue (false, value);
    }

    double valueOf (P& processor, int index)    { return processor.getParameterAt (index).getValue(); }

    /** Everything a restore may change, as the host and the editor see it. */
    struct Snapshot
    {
        std::vector<double> values, defaults;
        Bytes blob;
        int program = -1;
        juce::StringArray names;

        bool operator== (const Snapshot& other) const
        {
            return values == other.values && defaults == other.defaults && blob == other.blob
                && program == other.program && names == other.names;
        }
    };

    Snapshot snapshotOf (P& processor)
    {
        Snapshot s;
        for (int i = 0; i < P::numParameters; ++i)
        {
            s.values.push_back (valueOf (processor, i));
            s.defaults.push_back (processor.getParameterAt (i).getDefaultValue());
        }
        s.blob = save (processor);
        s.program = processor.getCurrentProgram();
        for (int i = 0; i < processor.getNumPrograms(); ++i)
            s.names.add (processor.getProgramName (i));
        return s;
    }

    std::string textOf (const Bytes& blob)
    {
        return blob.size() > 9 ? std::string (blob.begin() + 8, blob.end() - 1) : std::string();
    }

    class HostStateTest : public FreshDataFolderTest
    {
    protected:
        /** Programs and values away from the defaults, all on their display texts, with changes
            the current slot has not taken over (boost, mode, level). */
        void makeLivedInState (P& processor)
        {
            processor.setCurrentProgram (3);
            set (processor, P::toneIndex, 12000.0);
            set (processor, P::levelIndex, 62.5);
            set (processor, P::widthIndex, 77.7);
            set (processor, P::bypassIndex, 1.0);
            set (processor, P::meterIndex, 0.0);
            restore (processor, save (processor));

            set (processor, P::boostIndex, 0.0);
            set (processor, P::modeIndex, 2.0);
            set (processor, P::levelIndex, 12.5);

            const auto& manager = processor.getStateController().getParamManager();
            ASSERT_EQ (manager.presets[3].getValue (P::levelIndex), 62.5);
            ASSERT_EQ (manager.presets[3].getValue (P::boostIndex), 1.0);
            laggingSlot = manager.presets[3];
            laggingA = manager.stateA;
            laggingB = manager.stateB;
        }

        /** A restore that reads anything takes the values over into the slot and A/B; this puts
            them back behind the parameters, as they were in the lived-in state. */
        void lagBehindAgain (P& processor)
        {
            auto& controller = processor.getStateController();
            const juce::ScopedLock sl (controller.stateMutex);
            auto& manager = controller.getParamManager();
            manager.presets[3] = laggingSlot;
            manager.stateA = laggingA;
            manager.stateB = laggingB;
        }

        ParamState laggingSlot { P::numParameters }, laggingA { P::numParameters }, laggingB { P::numParameters };
    };
}

TEST_F (HostStateTest, BlobOfAFreshInstance)
{
    P processor;
    const auto blob = save (processor);

    ASSERT_GT (blob.size(), 9u);
    EXPECT_EQ (std::memcmp (blob.data(), "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (blob.data() + 4), blob.size() - 9);
    EXPECT_EQ (blob.back(), 0);
    EXPECT_EQ (textOf (blob), declaration + "<KestruneTest tone=\"8000\" bypass=\"Off\" level=\"100.0\" width=\"50.0\""
                              " mode=\"Soft\" boost=\"Off\" meter=\"On\" _HostBypassed_=\"0\"><logical tone=\"8000.0\""
                              " bypass=\"0.0\" level=\"100.0\" width=\"50.0\" mode=\"0.0\" boost=\"0.0\" meter=\"1.0\"/></KestruneTest>");

    // Whatever the host's block held before is replaced.
    juce::MemoryBlock used (4096, true);
    processor.getStateInformation (used);
    EXPECT_EQ (used, juce::MemoryBlock (blob.data(), blob.size()));
}

TEST_F (HostStateTest, RestoreBringsBackTheSavedValuesAndLeavesThePresetsAlone)
{
    writeText (fileName, R"(<?xml version="1.0" encoding="UTF-8"?>
        <Kestrune><presets><preset _No_="1000" _Name_="Mine" tone="18000" level="75.0"/></presets></Kestrune>)");

    // "Subtle" gives the mode its value.
    P processor;
    processor.setCurrentProgram (2);
    set (processor, P::toneIndex, 12345.0);
    set (processor, P::levelIndex, 33.34);
    set (processor, P::widthIndex, 42.26);
    set (processor, P::boostIndex, 1.0);
    const auto saved = save (processor);
    EXPECT_NE (textOf (saved).find ("tone=\"12300\" "), std::string::npos) << textOf (saved);

    set (processor, P::toneIndex, 19000.0);
    set (processor, P::levelIndex, 90.0);
    set (processor, P::boostIndex, 0.0);
    processor.setCurrentProgram (1);
    const int cursor = processor.getStateController().undoHistory.getCursor();

    restore (processor, saved);

    // The exact values, not only what their display texts show.
    EXPECT_EQ (valueOf (processor, P::toneIndex), 12345.0);
    EXPECT_EQ (valueOf (processor, P::levelIndex), 33.34);
    EXPECT_EQ (valueOf (processor, P::widthIndex), 42.26);
    EXPECT_EQ (valueOf (processor, P::boostIndex), 1.0);
    EXPECT_EQ (valueOf (processor, P::modeIndex), 1.0);
    EXPECT_EQ (save (processor), saved);

    // Defaults stay those of the current slot; the slot and A/B take the values over.
    auto& manager = processor.getStateController().getParamManager();
    EXPECT_EQ (processor.getParameterAt (P::widthIndex).getDefaultValue(), 100.0);
    EXPECT_EQ (manager.presets[1].getValue (P::levelIndex), 33.34);
    EXPECT_EQ (manager.stateB.getValue (P::levelIndex), 33.34);
    EXPECT_TRUE (processor.getStateController().presetModified);

    // No undo step; the program, the names and the stored user preset stay.
    EXPECT_EQ (processor.getStateController().undoHistory.getCursor(), cursor);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (processor.getProgramName (firstUserSlot), "Mine");
    EXPECT_TRUE (manager.presets[firstUserSlot].stored);
    EXPECT_EQ (manager.presets[firstUserSlot].getValue (P::toneIndex), 18000.0);

    processor.setCurrentProgram (firstUserSlot);
    EXPECT_EQ (valueOf (processor, P::levelIndex), 75.0);
}

TEST_F (HostStateTest, TextsAloneReadAsBeforeAndAHandEditedTextWinsOverItsOldNumber)
{
    P processor;
    const auto text = [] (const std::string& logical)
    {
        return blobOf (declaration + "<KestruneTest tone=\"12300\" level=\"33.3\" width=\"42.3\" boost=\"On\">" + logical + "</KestruneTest>");
    };

    const struct { std::string logical; double tone, level, width, boost; } cases[] = {
        // A state written with the texts only: the values they stand for.
        { "",                                                                     12300.0, 33.3,  42.3,  1.0 },
        // Numbers the texts show: the numbers.
        { "<logical tone=\"12345\" level=\"33.34\" width=\"42.26\" boost=\"0.75\"/>", 12345.0, 33.34, 42.26, 0.75 },
        // Numbers the texts no longer show (the texts were edited): the texts.
        { "<logical tone=\"15000\" level=\"12.5\" width=\"42.26\" boost=\"0.25\"/>",  12300.0, 33.3,  42.26, 1.0 },
    };

    for (const auto& c : cases)
    {
        set (processor, P::toneIndex, 19000.0);
        set (processor, P::levelIndex, 90.0);
        set (processor, P::widthIndex, 10.0);
        set (processor, P::boostIndex, 0.0);
        restore (processor, text (c.logical));

        EXPECT_EQ (valueOf (processor, P::toneIndex), c.tone) << c.logical;
        EXPECT_EQ (valueOf (processor, P::levelIndex), c.level) << c.logical;
        EXPECT_EQ (valueOf (processor, P::widthIndex), c.width) << c.logical;
        EXPECT_EQ (valueOf (processor, P::boostIndex), c.boost) << c.logical;
    }
}

TEST_F (HostStateTest, RandomValuesComeBackBitForBitThroughStatesAndUserPresets)
{
    std::mt19937 random (18u);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

    for (int round = 0; round < 20; ++round)
    {
        ProductSettingsStore::getProcessStore().releaseCache();
        dataFile (fileName).deleteFile();

        std::vector<float> values;
        P first;
        first.getStateController().loadPreset (firstUserSlot);   // an empty user slot
        for (int i = 0; i < P::numParameters; ++i)
        {
            // Tiny values too: their numbers take the exponent form.
            values.push_back (round == 0 ? uniform (random) * 1.0e-7f : uniform (random));
            first.getParameterAt (i).setNormalisedValue (false, Parameter::allConsumers, values.back());
        }
        const auto blob = save (first);
        ASSERT_TRUE (first.getStateController().saveCurrentPreset());

        auto normalisedOf = [] (P& processor)
        {
            std::vector<float> out;
            for (int i = 0; i < P::numParameters; ++i)
                out.push_back (processor.getParameterAt (i).getNormalisedValue());
            return out;
        };

        P second;
        restore (second, blob);
        EXPECT_EQ (normalisedOf (second), values) << "state, round " << round;

        // The user preset, loaded into a fresh instance and reverted right after its save.
        P third;
        third.setCurrentProgram (firstUserSlot);
        EXPECT_EQ (normalisedOf (third), values) << "preset, round " << round;
        EXPECT_FALSE (third.getStateController().presetModified) << round;

        first.getStateController().revertCurrentPreset();
        EXPECT_EQ (normalisedOf (first), values) << "revert, round " << round;
    }
}

TEST_F (HostStateTest, OnlyThisProductsElementIsRead)
{
    P processor;

    restore (processor, blobOf (declaration + "<kestrunetest level=\"12.0\"/>"));
    EXPECT_EQ (valueOf (processor, P::levelIndex), 12.0);

    for (const char* other : { "<KestruneTestTwo level=\"13.0\"/>", "<OtherPlugin level=\"13.0\"/>", "<Kestrune_Test level=\"13.0\"/>" })
    {
        restore (processor, blobOf (declaration + other));
        EXPECT_EQ (valueOf (processor, P::levelIndex), 12.0) << other;
    }

    // Without the declaration, with a comment before it, or with a length beyond the blob.
    restore (processor, blobOf ("<KestruneTest level=\"14.0\"/>"));
    EXPECT_EQ (valueOf (processor, P::levelIndex), 14.0);
    restore (processor, blobOf ("<!-- saved --><KestruneTest level=\"15.0\"/>"));
    EXPECT_EQ (valueOf (processor, P::levelIndex), 15.0);
    restore (processor, blobOf ("<KestruneTest level=\"16.0\"/>", 0xffffffff));
    EXPECT_EQ (valueOf (processor, P::levelIndex), 16.0);

    // Plain XML that is not the system's own writing is still read: any UTF-8, references,
    // single quotes, blanks around "=", comments, character data, children and what follows.
    const char* wellFormed[] = {
        "<KestruneTest note=\"Caf\xc3\xa9 \xf0\x9f\x8e\x9b &amp; &#233;&#x1F39B;\" level='17.0'/>",
        "<KestruneTest\r\n  level = \"17.0\" >text<!-- a comment --><![CDATA[<not a tag>]]><child a=\"1\"><b/></child></KestruneTest> trailing <junk",
    };
    for (const char* text : wellFormed)
    {
        set (processor, P::levelIndex, 1.0);
        restore (processor, blobOf (text));
        EXPECT_EQ (valueOf (processor, P::levelIndex), 17.0) << text;
    }
}

TEST_F (HostStateTest, AStateMovesOnlyWhatItNamesAndCanRead)
{
    P processor;
    makeLivedInState (processor);

    restore (processor, blobOf (declaration + "<KestruneTest tone=\"2000\" level=\"much\" width=\"nan\"/>"));

    EXPECT_EQ (valueOf (processor, P::toneIndex), 2000.0);
    // The current slot still holds 62.5 and the boost on: the parameters keep what they have.
    EXPECT_EQ (valueOf (processor, P::levelIndex), 12.5);
    EXPECT_EQ (valueOf (processor, P::boostIndex), 0.0);
    EXPECT_EQ (valueOf (processor, P::modeIndex), 2.0);
    EXPECT_EQ (valueOf (processor, P::widthIndex), 77.7);

    // The exact number of a "logical" child stands in for a text that cannot be read.
    restore (processor, blobOf ("<KestruneTest level=\"much\"><logical level=\"44.25\"/></KestruneTest>"));
    EXPECT_EQ (valueOf (processor, P::levelIndex), 44.25);
}

TEST_F (HostStateTest, DamagedBlobsChangeNothing)
{
    P processor;
    makeLivedInState (processor);
    const auto before = snapshotOf (processor);
    const auto good = before.blob;

    auto withByte = [&] (size_t index, uint8_t value) { auto b = good; b[index] = value; return b; };
    auto cut = [&] (size_t size) { return Bytes (good.begin(), good.begin() + (std::ptrdiff_t) size); };
    auto element = [] (const std::string& inside) { return blobOf (declaration + "<KestruneTest " + inside + "/>"); };

    std::string deep = "<KestruneTest level=\"50.0\">";
    for (int i = 0; i < 100000; ++i) deep += "<a>";

    struct Case { const char* what; Bytes blob; };
    const Case cases[] = {
        { "empty",                         {} },
        { "eight bytes",                   cut (8) },
        { "one byte",                      cut (1) },
        { "other magic",                   withByte (3, '?') },
        { "length zero",                   blobOf (declaration + "<KestruneTest level=\"50.0\"/>", 0) },
        { "length cuts the element",       blobOf (declaration + "<KestruneTest level=\"50.0\"/>", 50) },
        { "text cut short",                cut (good.size() / 2) },
        { "not XML",                       blobOf ("level=50") },
        { "only a declaration",            blobOf (declaration) },
        { "another product's element",     blobOf (declaration + "<Other level=\"50.0\"/>") },
        { "invalid UTF-8",                 blobOf ("<KestruneTest level=\"50.0\" name=\"\xc3(\"/>") },
        { "overlong UTF-8",                blobOf ("<KestruneTest level=\"50.0\" name=\"\xc0\xaf\"/>") },
        { "UTF-8 surrogate",               blobOf ("<KestruneTest level=\"50.0\" name=\"\xed\xa0\x80\"/>") },
        { "unclosed element",              blobOf ("<KestruneTest level=\"50.0\">") },
        { "unclosed value",                blobOf ("<KestruneTest level=\"50.0/>") },
        { "crossed tags",                  blobOf ("<KestruneTest level=\"50.0\"><a></b></KestruneTest>") },
        { "name starting with a digit",    blobOf ("<KestruneTest 1level=\"2\" level=\"50.0\"/>") },
        { "tag starting with a digit",     blobOf ("<KestruneTest level=\"50.0\"><9/></KestruneTest>") },
        { "name with a dash first",        blobOf ("<KestruneTest -x=\"2\" level=\"50.0\"/>") },
        { "non-ASCII name",                blobOf ("<KestruneTest level\xc3\xa9=\"2\" level=\"50.0\"/>") },
        { "unknown entity",                element ("level=\"&fifty;\"") },
        { "reference to zero",             element ("level=\"5&#0;\"") },
        { "reference to a surrogate",      element ("level=\"5&#xD800;\"") },
        { "reference beyond Unicode",      element ("level=\"5&#x110000;\"") },
        { "reference too long",            element ("level=\"5&#99999999999999;\"") },
        { "self-expanding entity",         blobOf ("<!DOCTYPE x [<!ENTITY q \"x\"> <!ENTITY a \"abcd&a;\">]><KestruneTest level=\"&a;\"/>") },
        { "nesting without bound",         blobOf (deep) },
        { "processing instruction inside", blobOf ("<KestruneTest level=\"50.0\"><?x?></KestruneTest>") },
        { "unknown attributes only",       element ("volume=\"3\" colour=\"red\"") },
        { "no attributes",                 element ("") },
        { "words for numbers",             element ("tone=\"loud\" level=\"much\" width=\"\" bypass=\"Maybe\" mode=\"smooth\"") },
        { "numbers that are not finite",   element ("tone=\"nan\" level=\"inf\" width=\"1e999\" boost=\"-inf\" meter=\"NaN\"") },
        { "hexadecimal numbers",           element ("tone=\"0x1000\" level=\"0x1p4\"") },
        { "logical child not finite",      blobOf ("<KestruneTest level=\"much\"><logical level=\"nan\" tone=\"1e999\"/></KestruneTest>") },
    };

    for (const auto& c : cases)
    {
        restore (processor, c.blob);
        EXPECT_TRUE (snapshotOf (processor) == before) << c.what;
        lagBehindAgain (processor);
    }

    // Two levels (an element and its "logical" child) are well within what is read.
    restore (processor, blobOf ("<KestruneTest><logical level=\"50.0\"/></KestruneTest>"));
    EXPECT_EQ (valueOf (processor, P::levelIndex), 50.0);
}

TEST_F (HostStateTest, FuzzedBlobsLeaveTheInstanceWorking)
{
    P processor;
    makeLivedInState (processor);
    const auto reference = snapshotOf (processor);
    const auto& good = reference.blob;

    // Byte ranges inside attribute values: a change there may be a new value, read as such.
    std::vector<std::pair<size_t, size_t>> values;   // first and last byte inside the quotes
    for (size_t i = 8; i + 1 < good.size(); ++i)
    {
        if (good[i] != '"')
            continue;
        const size_t close = (size_t) (std::find (good.begin() + (std::ptrdiff_t) i + 1, good.end(), '"') - good.begin());
        values.push_back ({ i + 1, close - 1 });
        i = close;
    }
    ASSERT_EQ (values.size(), 17u);   // the declaration's two, seven texts, the host's bypass, seven numbers

    auto insideValue = [&] (size_t position, bool insertion)
    {
        for (const auto& [first, last] : values)
            if (position >= first && position <= last + (insertion ? 1 : 0))
                return true;
        return false;
    };

    std::mt19937 random (20240607u);
    auto below = [&] (size_t n) { return n == 0 ? (size_t) 0 : (size_t) (random() % n); };
    auto anyByte = [&] { return (uint8_t) random(); };

    // Pieces of XML that only ever carry the reference's own values, so whatever they form
    // reads as no change.
    std::vector<std::string> pieces { "<", ">", "/>", "</", "=", "\"", "'", " ", "&", "&amp;", "&#", "&#x", ";", "<?", "?>",
                                      "<!--", "-->", "<![CDATA[", "]]>", "<!DOCTYPE ", "KestruneTest", "kestrunetest",
                                      "logical", "_Partial_=\"1\"", "\xc3", "\xa9", std::string (1, '\0'), declaration };
    {
        const auto element = juce::parseXML (textOf (good));
        ASSERT_NE (element, nullptr);
        for (int i = 0; i < element->getNumAttributes(); ++i)
            pieces.push_back (" " + element->getAttributeName (i).toStdString() + "=\"" + element->getAttributeValue (i).toStdString() + "\"");
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    const int rounds = 12000;
    int changedValues = 0;

    for (int round = 0; round < rounds && std::chrono::steady_clock::now() < deadline; ++round)
    {
        const int kind = round % 4;
        Bytes blob;

        if (kind == 0)
        {
            // Noise, sometimes behind the right magic and a fitting length.
            blob.resize (below (400));
            for (auto& b : blob) b = anyByte();
            if (blob.size() > 8 && random() % 3 == 0)
            {
                std::memcpy (blob.data(), "VC2!", 4);
                if (random() % 2 == 0)
                    blob = blobOf (std::string (blob.begin() + 8, blob.end()));
            }
        }
        else if (kind == 1)
        {
            std::string text;
            for (size_t n = 1 + below (40); n > 0; --n)
                text += pieces[below (pieces.size())];
            blob = blobOf (text, random() % 5 == 0 ? (int64_t) below (text.size() + 20) : -1);
        }
        else
        {
            // One change to the reference outside its values (kind 2) or inside them (kind 3),
            // sometimes with a damaged header or end as well.
            blob = good;
            size_t position = 0;
            const int operation = (int) below (3);
            do { position = 8 + below (blob.size() - 9); }
            while (insideValue (position, operation == 1) != (kind == 3));

            if (operation == 0)      blob[position] = anyByte();
            else if (operation == 1) blob.insert (blob.begin() + (std::ptrdiff_t) position, anyByte());
            else                     blob.erase (blob.begin() + (std::ptrdiff_t) position);

            switch (below (6))
            {
                case 0:  blob[below (8)] = anyByte(); break;
                case 1:  blob.resize (below (blob.size())); break;
                case 2:  for (size_t n = below (20); n > 0; --n) blob.push_back (anyByte()); break;
                default: break;
            }
        }

        restore (processor, blob);
        const auto after = snapshotOf (processor);

        if (kind != 3)
        {
            ASSERT_TRUE (after == reference) << "round " << round << ": " << juce::String::toHexString (blob.data(), (int) blob.size());
            lagBehindAgain (processor);
            continue;
        }

        // A new value is a value within the parameter's range, and the instance's own blob
        // brings everything back.
        for (int i = 0; i < P::numParameters; ++i)
        {
            auto& p = processor.getParameterAt (i);
            ASSERT_TRUE (std::isfinite (p.getValue()) && p.getValue() >= p.getMinimum() && p.getValue() <= p.getMaximum())
                << "round " << round << ": " << p.getID() << " = " << p.getValue();
        }

        ASSERT_NE (StateBlob::read (after.blob.data(), after.blob.size()), nullptr) << "round " << round;
        changedValues += after.values != reference.values ? 1 : 0;

        restore (processor, good);
        ASSERT_TRUE (snapshotOf (processor) == reference) << "round " << round;
        lagBehindAgain (processor);
    }

    // The value changes were real changes, not all refused.
    EXPECT_GT (changedValues, 0);

    // Still an instance that switches programs and processes.
    processor.setCurrentProgram (1);
    EXPECT_EQ (valueOf (processor, P::modeIndex), 2.0);

    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    processor.releaseResources();
}

TEST_F (HostStateTest, ProgramNumbersAndNamesFromTheHostAreChecked)
{
    P processor;
    auto& history = processor.getStateController().undoHistory;

    // Slot 0 keeps its name until a preset has been chosen.
    processor.changeProgramName (0, "Mine");
    EXPECT_EQ (processor.getProgramName (0), "Default");

    processor.setCurrentProgram (2);
    const auto before = snapshotOf (processor);
    const int cursor = history.getCursor();

    // Numbers outside the slots, and a user slot without a saved preset, load nothing.
    const int emptyUserSlot = firstUserSlot + 1;
    for (int index : { -1, processor.getNumPrograms(), INT_MIN, INT_MAX, emptyUserSlot })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index == emptyUserSlot ? -1 : index, "Renamed");
        EXPECT_EQ (processor.getProgramName (index), index == emptyUserSlot ? "USER002" : "") << index;
        EXPECT_TRUE (snapshotOf (processor) == before) << index;
        EXPECT_EQ (history.getCursor(), cursor) << index;
    }

    // Names are kept clean and short, and a name that comes out empty is no name.
    struct Case { juce::String given; const char* kept; };
    const Case cases[] = {
        { "", "Subtle" },
        { "  \t ", "Subtle" },
        { juce::String::fromUTF8 ("\x01\x02"), "Subtle" },
        { "  Bright\x01 one  ", "Bright one" },
        { juce::String::repeatedString ("abcd", 10), "abcdabcdabcdabcdabcdabcdabcdabcd" },
        // A host's UTF-8 bytes, as JUCE's VST 2 wrapper hands them over, one character each.
        { juce::String::charToString ('B') + juce::String::charToString (0xc3) + juce::String::charToString (0xa4) + "ss", "B\xc3\xa4ss" },
        // Bytes that are not UTF-8 stay the characters they are.
        { juce::String::charToString ('C') + "af" + juce::String::charToString (0xe9), "Caf\xc3\xa9" },
    };
    for (const auto& c : cases)
    {
        processor.changeProgramName (2, c.given);
        EXPECT_EQ (processor.getProgramName (2), juce::String::fromUTF8 (c.kept)) << c.given;
    }
}

namespace
{
    class HostStateConcurrency : public FreshDataFolderTest {};
}

TEST_F (HostStateConcurrency, ProgramsAndStatesFromAHostThreadWhileAudioRuns)
{
    P processor;
    processor.prepareToPlay (48000.0, 64);
    const auto saved = save (processor);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            buffer.clear();
            // As JUCE's wrapper does around every block.
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }
    });

    // The state is restored into the slots 0 and 2 only: slot 1 keeps its preset.
    for (int i = 0; i < 1500; ++i)
    {
        processor.setCurrentProgram (i % P::numFactoryPresets);
        if (i % 2 == 0)
            restore (processor, saved);
        EXPECT_FALSE (processor.getProgramName (i % processor.getNumPrograms()).isEmpty());
        EXPECT_GT (save (processor).size(), 9u);
    }

    stop = true;
    audio.join();
    processor.releaseResources();

    processor.setCurrentProgram (1);
    EXPECT_EQ (valueOf (processor, P::modeIndex), 2.0);
}

TEST_F (HostStateTest, TheHostsBypassTravelsWithTheStateOnly)
{
    P processor;
    auto* bypass = processor.getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    bypass->setValue (1.0f);
    const auto bypassed = save (processor);
    EXPECT_NE (textOf (bypassed).find (" _HostBypassed_=\"1\""), std::string::npos) << textOf (bypassed);
    bypass->setValue (0.0f);
    const auto running = save (processor);

    // The adaptor reads back after a restore what it read when the state was saved; the
    // product's own bypass stays off throughout, and the text follows the value.
    const struct { const Bytes* blob; bool hostBypassed; } cases[] = { { &bypassed, true }, { &running, false }, { &bypassed, true } };
    for (const auto& c : cases)
    {
        P fresh;
        fresh.getBypassParameter()->setValue (c.hostBypassed ? 0.0f : 1.0f);
        restore (fresh, *c.blob);
        EXPECT_EQ (fresh.isHostBypassed(), c.hostBypassed);
        EXPECT_EQ (fresh.getBypassParameter()->getValue(), c.hostBypassed ? 1.0f : 0.0f);
        EXPECT_EQ (fresh.getBypassParameter()->getCurrentValueAsText(), c.hostBypassed ? "On" : "Off");
        EXPECT_EQ (valueOf (fresh, P::bypassIndex), 0.0);
    }

    // A state written without it (an older one) clears it; a user preset never carries it.
    bypass->setValue (1.0f);
    restore (processor, blobOf (declaration + "<KestruneTest level=\"50.0\"/>"));
    EXPECT_FALSE (processor.isHostBypassed());

    bypass->setValue (1.0f);
    processor.getStateController().loadPreset (firstUserSlot);
    ASSERT_TRUE (processor.getStateController().saveCurrentPreset());
    EXPECT_FALSE (readText (dataFile (fileName)).contains ("HostBypass"));
    EXPECT_TRUE (processor.isHostBypassed());
}
