// Test runner for the unit tests: a fresh per-user data folder, JUCE's GUI subsystem, and a
// logger that turns every JUCE assertion into a test failure.

#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
    class AssertionLogger : public juce::Logger
    {
    public:
        void logMessage (const juce::String& message) override
        {
            std::fprintf (stderr, "%s\n", message.toRawUTF8());

            if (message.contains ("JUCE Assertion failure"))
                ADD_FAILURE() << message;
        }
    };
}

int main (int argc, char** argv)
{
    testsupport::useFreshDataFolder();

    ::testing::InitGoogleTest (&argc, argv);

    AssertionLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
