/*
 * Checks the process-wide set of Open Sans typefaces: the order in which they are built, the face
 * behind each slot, the height limits of the font accessors, and the rebuild after a release. Two
 * tests swap the static factory for free functions that write to variables at file level, which
 * the test has to reset before it installs the factory. The fixture releases the shared instance
 * before and after each test, so the first request inside a test is the one that builds. The last
 * two tests tie the instance to the life of the processors and to the default look that resolves
 * plain fonts.
 */
#include "kestrune/lookandfeel/LookAndFeelOverlay.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/RecordingRenderer.h"
#include "support/kestrune/TestProduct.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    class SharedFontsTest : public ::testing::Test
    {
    protected:
        // A factory installed by a test is called only while the instance is built, so an instance
        // left over from earlier would keep it from being called at all.
        void SetUp() override      { SharedFonts::releaseInstance(); }

        void TearDown() override
        {
            // The factory and the default look are both global. A look installed by a test lives
            // only in that test's body, so neither setting may carry over into the next test.
            SharedFonts::typefaceFactory = originalFactory;
            juce::ScalableLookAndFeel::makeDefaultLook (nullptr);
            SharedFonts::releaseInstance();
        }

        // Initialised when the fixture object is constructed, before the test body runs, so it
        // holds the factory that was in place before any swap.
        const SharedFonts::TypefaceFactory originalFactory = SharedFonts::typefaceFactory;
    };

    struct FactoryCall
    {
        const void* data;
        size_t numBytes;
    };

    // The factory is a free function with no object to keep its results in, hence a variable at
    // file level.
    std::vector<FactoryCall> factoryCalls;

    // Records the call and still creates a real typeface, so the build goes on with usable faces.
    juce::Typeface::Ptr recordingFactory (const void* data, size_t numBytes)
    {
        factoryCalls.push_back ({ data, numBytes });
        return juce::Typeface::createSystemTypefaceFor (data, numBytes);
    }

    // Observations made from inside the creation, on the creating thread.
    struct ReentrantObservation
    {
        bool made = false;
        // A non-null marker that is never dereferenced: a null found here later can only come from
        // the nested getInstance() call.
        SharedFonts* instance = reinterpret_cast<SharedFonts*> (1);
        float fontHeight = 0.0f;
        bool typefaceWasNull = false;
    } reentrant;

    juce::Typeface::Ptr reentrantFactory (const void* data, size_t numBytes)
    {
        if (! reentrant.made)
        {
            // Set before the nested requests, so that if one of them led back into this factory it
            // would go straight to creating the typeface instead of recursing.
            reentrant.made = true;
            reentrant.instance = SharedFonts::getInstance();
            reentrant.fontHeight = SharedFonts::getRegular (12.0f).getHeight();
            reentrant.typefaceWasNull = SharedFonts::getTypeface (SharedFonts::bold) == nullptr;
        }

        return juce::Typeface::createSystemTypefaceFor (data, numBytes);
    }
}

TEST_F (SharedFontsTest, MakesTenTypefacesFromTheEmbeddedFilesInItsSlotOrder)
{
    // The vector lives as long as the process; when the tests are repeated in one run, the calls
    // of the previous round would still be in it.
    factoryCalls.clear();
    SharedFonts::typefaceFactory = recordingFactory;
    ASSERT_NE (SharedFonts::getInstance(), nullptr);

    // Listed in call order: the pairs go from the highest slots down, upright before italic. The
    // two bold files occur twice because slots 6 and 7 use the same data as 8 and 9.
    const std::vector<const void*> expected {
        BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBoldItalic_ttf,           // slots 8, 9
        BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBoldItalic_ttf,           // 6, 7
        BinaryData::OpenSansSemibold_ttf, BinaryData::OpenSansSemiboldItalic_ttf,   // 4, 5
        BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansItalic_ttf,            // 2, 3
        BinaryData::OpenSansLight_ttf, BinaryData::OpenSansLightItalic_ttf,         // 0, 1
    };

    // Fatal, because the loop below indexes factoryCalls up to the expected size.
    ASSERT_EQ (factoryCalls.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Compares addresses, so each face has to be made from the embedded array itself and not
        // from a copy.
        EXPECT_EQ (factoryCalls[i].data, expected[i]) << "call " << i;
        EXPECT_GT (factoryCalls[i].numBytes, 50000u);
    }

    // A second request builds nothing.
    SharedFonts::getInstance();
    EXPECT_EQ (factoryCalls.size(), expected.size());
}

TEST_F (SharedFontsTest, EverySlotIsAnOpenSansFaceOfItsOwn)
{
    struct Case { SharedFonts::Slot slot; const char* style; };
    const Case cases[] = {
        { SharedFonts::light, "Light" },           { SharedFonts::lightItalic, "Light Italic" },
        { SharedFonts::regular, "Regular" },       { SharedFonts::italic, "Italic" },
        { SharedFonts::semiBold, "Semibold" },     { SharedFonts::semiBoldItalic, "Semibold Italic" },
        { SharedFonts::bold, "Bold" },             { SharedFonts::boldItalic, "Bold Italic" },
        { SharedFonts::boldSecond, "Bold" },       { SharedFonts::boldItalicSecond, "Bold Italic" },
    };

    for (const auto& c : cases)
    {
        const auto typeface = SharedFonts::getTypeface (c.slot);
        // Ends the test at a missing face, since the next checks dereference it.
        ASSERT_NE (typeface, nullptr) << c.slot;
        EXPECT_EQ (typeface->getName(), "Open Sans") << c.slot;
        EXPECT_EQ (typeface->getStyle(), c.style) << c.slot;

        // Name and style alone do not show that a face can draw; a glyph with contours does.
        juce::Path outline;
        typeface->getOutlineForGlyph ('g', outline);
        EXPECT_FALSE (outline.isEmpty()) << c.slot;
    }

    // Both slots are made from the same file, yet they must hold two separate typeface objects.
    EXPECT_NE (SharedFonts::getTypeface (SharedFonts::bold), SharedFonts::getTypeface (SharedFonts::boldSecond));
}

TEST_F (SharedFontsTest, AccessorsBuildFontsOnTheirFaceWithLimitedHeights)
{
    const auto regular = SharedFonts::getRegular (14.0f);
    const auto semiBold = SharedFonts::getSemiBold (14.0f);
    const auto bold = SharedFonts::getBold (14.0f);

    // Typeface pointers compare by identity, so the font has to carry the very object held in the
    // slot.
    EXPECT_EQ (regular.getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::regular));
    EXPECT_EQ (semiBold.getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::semiBold));
    EXPECT_EQ (bold.getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::bold));
    EXPECT_NE (regular.getTypefacePtr(), semiBold.getTypefacePtr());
    // The family name is the same for both weights, so it cannot be used to tell them apart.
    EXPECT_EQ (regular.getTypefaceName(), semiBold.getTypefaceName());
    EXPECT_FLOAT_EQ (semiBold.getHeight(), 14.0f);

    // Heights are held between 0.1 and 10000: 0 and -5 both give 0.1, 20000 gives 10000, and 22.5
    // passes unchanged.
    EXPECT_FLOAT_EQ (SharedFonts::getRegular (0.0f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (SharedFonts::getRegular (-5.0f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (SharedFonts::getBold (20000.0f).getHeight(), 10000.0f);
    EXPECT_FLOAT_EQ (SharedFonts::getSemiBold (22.5f).getHeight(), 22.5f);
}

TEST_F (SharedFontsTest, ReleasedInstanceIsBuiltAgainAndEarlierFontsStayUsable)
{
    auto* first = SharedFonts::getInstance();
    EXPECT_EQ (SharedFonts::getInstance(), first);

    // The font and the pointer below hold counted references, which keep the typeface alive once
    // the shared instance is gone.
    const auto earlier = SharedFonts::getBold (20.0f);
    const auto earlierTypeface = earlier.getTypefacePtr();

    SharedFonts::releaseInstance();
    EXPECT_FALSE (SharedFonts::hasInstance());
    SharedFonts::releaseInstance();   // a second release is harmless

    EXPECT_EQ (earlier.getTypefacePtr(), earlierTypeface);
    EXPECT_EQ (earlierTypeface->getName(), "Open Sans");
    // Measuring text needs glyph widths, so this really uses the old face after the release.
    EXPECT_GT (earlier.getStringWidthFloat ("Freq"), 10.0f);

    const auto later = SharedFonts::getBold (20.0f);
    EXPECT_TRUE (SharedFonts::hasInstance());
    // The old typeface is still referenced here, so its address cannot have been reused and a
    // different pointer means a new object.
    EXPECT_NE (later.getTypefacePtr(), earlierTypeface);
    EXPECT_EQ (later.getTypefacePtr()->getStyle(), "Bold");
}

TEST_F (SharedFontsTest, RequestsDuringCreationOnTheCreatingThreadAreTolerated)
{
    reentrant = {};
    SharedFonts::typefaceFactory = reentrantFactory;

    ASSERT_NE (SharedFonts::getInstance(), nullptr);

    ASSERT_TRUE (reentrant.made);
    // A request made during the build gets null, while the font request still yields a font of the
    // height asked for.
    EXPECT_EQ (reentrant.instance, nullptr);
    EXPECT_FLOAT_EQ (reentrant.fontHeight, 12.0f);
    EXPECT_TRUE (reentrant.typefaceWasNull);
    EXPECT_EQ (SharedFonts::getRegular (12.0f).getTypefacePtr()->getName(), "Open Sans");
}

TEST_F (SharedFontsTest, LastProcessorToGoReleasesTheFonts)
{
    auto first = std::make_unique<testsupport::TestProduct>();
    auto second = std::make_unique<testsupport::TestProduct>();

    const auto* shared = SharedFonts::getInstance();
    ASSERT_NE (shared, nullptr);

    first.reset();
    // Asked before getInstance(), which would build a new instance and so hide a release.
    EXPECT_TRUE (SharedFonts::hasInstance());
    EXPECT_EQ (SharedFonts::getInstance(), shared);

    second.reset();
    EXPECT_FALSE (SharedFonts::hasInstance());

    // A new instance opening its editor later builds them again.
    auto third = std::make_unique<testsupport::TestProduct>();
    EXPECT_EQ (SharedFonts::getRegular (14.0f).getTypefacePtr()->getName(), "Open Sans");
    third.reset();
    EXPECT_FALSE (SharedFonts::hasInstance());
}

TEST_F (SharedFontsTest, PlainFontsResolveToOpenSansRegularThroughTheDefaultLook)
{
    LookAndFeelOverlay look;
    juce::ScalableLookAndFeel::makeDefaultLook (&look);

    const auto drawnTypeface = [] (const juce::String& text)
    {
        RecordingRenderer renderer (200, 40);
        juce::Graphics g (renderer);
        // Asks for another family and for bold, so Open Sans Regular in the result can only come
        // from the default look.
        g.setFont (juce::Font ("DejaVu Serif", 14.0f, juce::Font::bold));
        g.drawSingleLineText (text, 5, 20);
        const auto glyphs = renderer.glyphs();
        return glyphs.empty() ? juce::Typeface::Ptr() : glyphs.front().font.getTypefacePtr();
    };

    EXPECT_EQ (drawnTypeface ("Mix"), SharedFonts::getTypeface (SharedFonts::regular));

    // After the release the cached typeface is forgotten and the new one serves. (JUCE also
    // caches whole glyph arrangements by font name and height, so the text differs here.)
    SharedFonts::releaseInstance();
    const auto afterRelease = drawnTypeface ("Slope");
    EXPECT_EQ (afterRelease, SharedFonts::getTypeface (SharedFonts::regular));
    EXPECT_EQ (afterRelease->getName(), "Open Sans");
    EXPECT_EQ (juce::Font().getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::regular));
}
