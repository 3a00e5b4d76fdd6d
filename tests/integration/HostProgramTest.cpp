/*
 * Checks the plug-in's programs and its saved state as a host sees them: names and numbers,
 * switching, the byte layout of the chunk and its way back into an instance. The program list
 * depends on the presets stored in the per-user data folder, so each test starts from a fresh
 * folder and prepares it before making an instance. The helpers read all parameters or displays at
 * once, which lets a test compare whole instances before and after a call.
 */
#include "support/TestEnvironment.h"
#include "support/host/PluginFixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using testsupport::PluginTest;

namespace
{
    constexpr int freq = 0, slope = 5, mix = 6, dynamic = 7, nyquistZero = 8, analyzerSmoothing = 10;
    constexpr int numParameters = 11;

    // Logarithmic position within 16000 to 30000 Hz: the ends give 0 and 1, and 20000 gives ln
    // 1.25 / ln 1.875, about 0.355.
    float normalisedFrequency (double hz)
    {
        return (float) (std::log (hz / 16000.0) / std::log (30000.0 / 16000.0));
    }

    /** The product settings file of a fresh data folder, holding the given user presets. */
    void writeUserPresets (const std::string& presets)
    {
        // This call has to come first, since the path asked for below must be that of the new
        // folder. Callers write the presets before they make an instance.
        testsupport::useFreshDataFolder();
        std::filesystem::create_directories (testsupport::dataFolder());
        // Binary mode keeps the \r\n line ends below as they are written on every platform.
        std::ofstream file (testsupport::dataFolder() + "/XOV Calderwisp.conf", std::ios::binary);
        file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kestrune>\r\n<presets>\r\n" << presets << "</presets>\r\n</Kestrune>\r\n";
    }

    // Includes the host's bypass at index 1, so a comparison of two results covers that switch
    // too.
    std::vector<float> parametersOf (vsthost::Instance& instance)
    {
        std::vector<float> values;
        for (int i = 0; i < numParameters; ++i)
            values.push_back (instance.getParameter (i));
        return values;
    }

    std::vector<std::string> displaysOf (vsthost::Instance& instance)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < numParameters; ++i)
            texts.push_back (instance.getParameterDisplay (i));
        return texts;
    }
}

TEST_F (PluginTest, ThirtySixProgramsWithTheirNames)
{
    testsupport::useFreshDataFolder();
    auto instance = makeInstance();
    ASSERT_TRUE (instance->isValid());
    ASSERT_EQ (instance->numPrograms(), 36);
    EXPECT_EQ (instance->getProgram(), 0);
    EXPECT_EQ (instance->getProgramName(), "Default");

    const char* factory[] = { "Default", "Calderwisp Gate", "Subtle", "Smooth", "Sharp", "Aggressive" };
    for (int program = 0; program < 36; ++program)
    {
        char user[16];
        // User numbers start at 1 after the six factory programs: program 6 gives USER001 and
        // program 35 gives USER030.
        std::snprintf (user, sizeof (user), "USER%03d", program - 5);
        EXPECT_EQ (instance->getProgramNameIndexed (program), program < 6 ? factory[program] : user) << program;
    }

    // Valid indices are 0 to 35, so 36 is the first one past the end.
    EXPECT_EQ (instance->getProgramNameIndexed (36), "");
    EXPECT_EQ (instance->getProgramNameIndexed (-1), "");
}

TEST_F (PluginTest, SwitchingProgramsChangesTheParameters)
{
    testsupport::useFreshDataFolder();
    auto instance = makeInstance();

    instance->setProgram (5);
    EXPECT_EQ (instance->getProgram(), 5);
    EXPECT_EQ (instance->getProgramName(), "Aggressive");
    // The expected value is computed here by its own route, so rounding may differ in the last
    // digits; the switches and simple fractions below are compared exactly.
    EXPECT_NEAR (instance->getParameter (freq), normalisedFrequency (20000.0), 1e-6);
    EXPECT_EQ (instance->getParameter (slope), 1.0f);
    EXPECT_EQ (instance->getParameter (nyquistZero), 1.0f);
    EXPECT_EQ (instance->getParameter (dynamic), 0.0f);

    instance->setProgram (2);
    EXPECT_EQ (instance->getProgram(), 2);
    EXPECT_NEAR (instance->getParameter (freq), normalisedFrequency (22000.0), 1e-6);
    EXPECT_EQ (instance->getParameter (slope), 0.5f);
    EXPECT_EQ (instance->getParameter (mix), 0.5f);
    EXPECT_EQ (instance->getParameter (dynamic), 1.0f);
    EXPECT_EQ (instance->getParameter (nyquistZero), 0.0f);
    EXPECT_EQ (instance->getParameterDisplay (mix), "50.0");

    // Numbers outside the programs, and a user program that holds no preset, change nothing.
    const auto before = parametersOf (*instance);
    // 6 and 35 are the first and last user programs, both empty because the data folder is fresh.
    // Program 2 must stay selected after every attempt.
    for (int program : { 36, -1, 1000, 6, 35 })
    {
        instance->setProgram (program);
        EXPECT_EQ (instance->getProgram(), 2) << program;
        EXPECT_EQ (parametersOf (*instance), before) << program;
    }

    // Audio keeps flowing across a program change.
    std::vector<std::vector<float>> audio (2, std::vector<float> (512, 0.25f));
    instance->process (audio);
    instance->setProgram (4);
    instance->process (audio);
    EXPECT_EQ (instance->getParameter (slope), 1.0f);
}

TEST_F (PluginTest, ChunkRoundTripsIntoAFreshInstance)
{
    testsupport::useFreshDataFolder();
    auto first = makeInstance();
    // A program other than 0 shows later that the chunk carries no program number: the second
    // instance stays at 0 and this one at 3.
    first->setProgram (3);

    // Values between the display steps, as automation leaves them (the host's bypass is its
    // own switch and not part of the state).
    const float values[numParameters] = { 0.3711f, 0.0f, 1.0f, 0.0f, 1.0f, 0.4237f, 0.6663f, 1.0f, 1.0f, 0.0f, 1.0f };
    for (int i = 0; i < numParameters; ++i)
        if (i != 1)
            first->setParameter (i, values[i]);

    const auto chunk = first->getChunk();
    // Eight header bytes and a closing zero make nine, so a longer chunk holds some text and the
    // fixed offsets read below exist.
    ASSERT_GT (chunk.size(), 9u);
    EXPECT_EQ (std::memcmp (chunk.data(), "VC2!", 4), 0);
    // Bytes 4 to 7 hold the text length, lowest byte first. It leaves out the header and the
    // closing zero: a 509-byte chunk stores 500, as F4 01 00 00.
    const uint32_t length = (uint32_t) chunk[4] | ((uint32_t) chunk[5] << 8) | ((uint32_t) chunk[6] << 16) | ((uint32_t) chunk[7] << 24);
    EXPECT_EQ (length, chunk.size() - 9);
    EXPECT_EQ (chunk.back(), 0);

    const std::string text (chunk.begin() + 8, chunk.end() - 1);
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // check.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <XOVCalderwisp freq=\"", 0), 0u) << text;
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos) << text;
    EXPECT_NE (text.find (" analyzerSmoothing=\"1/3 oct\" _HostBypassed_=\"0\"><logical freq=\""), std::string::npos) << text;
    EXPECT_EQ (text.substr (text.size() - 18), "/></XOVCalderwisp>") << text;

    auto second = makeInstance();
    second->setChunk (chunk);
    // Saving again must give the same bytes, so values cannot drift over repeated saves and loads.
    EXPECT_EQ (second->getChunk(), chunk);
    EXPECT_EQ (displaysOf (*second), displaysOf (*first));
    EXPECT_EQ (second->getProgram(), 0);

    // Every value comes back bit for bit, not only as far as its display text shows it.
    const auto restored = parametersOf (*second);
    for (int i = 0; i < numParameters; ++i)
        if (i != 1)
            EXPECT_EQ (restored[(size_t) i], values[i]) << i;

    // The first instance, given its own chunk, arrives at exactly the same parameters.
    first->setChunk (chunk);
    EXPECT_EQ (parametersOf (*first), parametersOf (*second));
    EXPECT_EQ (first->getChunk(), chunk);
    EXPECT_EQ (first->getProgram(), 3);

    // The program chunk is the same blob.
    EXPECT_EQ (first->getChunk (true), chunk);
    auto third = makeInstance();
    third->setChunk (chunk, true);
    EXPECT_EQ (parametersOf (*third), parametersOf (*second));

    // Another plug-in's chunk and a damaged one leave the instance as it is.
    const auto kept = parametersOf (*third);
    // The damage goes into a copy, since the intact chunk is still needed below.
    std::vector<uint8_t> other (chunk);
    // The declaration is 38 characters and the blank one more, hence 39 after the 8 header bytes.
    // Six bytes replace six, so <XOVCalderwisp becomes <Otherlderwisp while the length in the
    // header still matches.
    std::memcpy (other.data() + 8 + 39, "<Other", 6);   // the element after the declaration and its blank
    third->setChunk (other);
    // Half of the chunk: the header still announces the full text length, but fewer bytes follow.
    third->setChunk (std::vector<uint8_t> (chunk.begin(), chunk.begin() + (std::ptrdiff_t) chunk.size() / 2));
    // The smallest well-formed frame: the marker, a text length of 0 and the closing zero.
    third->setChunk ({ 'V', 'C', '2', '!', 0, 0, 0, 0, 0 });
    EXPECT_EQ (parametersOf (*third), kept);
}

TEST_F (PluginTest, ARenamedUserProgramKeepsItsName)
{
    // The preset numbered 1000 appears as program 6, the first slot after the factory programs.
    writeUserPresets ("<preset _No_=\"1000\" _Name_=\"Low Cut\" freq=\"18000\" mix=\"75.0\" slope=\"40.0\"/>\r\n");
    auto instance = makeInstance();
    EXPECT_EQ (instance->getProgramNameIndexed (6), "Low Cut");

    instance->setProgram (6);
    // Selecting program 6 works here because its slot holds a preset; in a fresh folder the same
    // call changes nothing. The renaming below acts on the selected program, so the test stops if
    // the switch failed.
    ASSERT_EQ (instance->getProgram(), 6);
    EXPECT_NEAR (instance->getParameter (freq), normalisedFrequency (18000.0), 1e-6);
    EXPECT_EQ (instance->getParameterDisplay (mix), "75.0");

    instance->setProgramName ("Dark Room");
    EXPECT_EQ (instance->getProgramName(), "Dark Room");
    EXPECT_EQ (instance->getProgramNameIndexed (6), "Dark Room");

    // An empty name is no name.
    instance->setProgramName ("");
    EXPECT_EQ (instance->getProgramNameIndexed (6), "Dark Room");

    // Switching away and back, and a state save and restore, keep the name and the preset.
    instance->setProgram (1);
    EXPECT_EQ (instance->getProgramNameIndexed (6), "Dark Room");
    instance->setProgram (6);
    EXPECT_EQ (instance->getProgramName(), "Dark Room");
    EXPECT_EQ (instance->getParameterDisplay (mix), "75.0");

    // Moves the state away from the stored preset before it is saved, so the round trip carries an
    // edited program.
    instance->setParameter (analyzerSmoothing, 0.5f);
    instance->setChunk (instance->getChunk());
    EXPECT_EQ (instance->getProgram(), 6);
    EXPECT_EQ (instance->getProgramNameIndexed (6), "Dark Room");
    // The neighbouring slot keeps its default name: 7 - 5 gives USER002.
    EXPECT_EQ (instance->getProgramNameIndexed (7), "USER002");
}
