#pragma once

#include "kestrune/core/ProductDescription.h"
#include "kestrune/editor/AsyncUrl.h"
#include "kestrune/editor/UpdateCheck.h"
#include "kestrune/editor/WindowOverlay.h"
#include "kestrune/lookandfeel/LfTextEditor.h"
#include "kestrune/lookandfeel/LookAndFeelOverlayCheckbox.h"
#include "kestrune/lookandfeel/LookAndFeelOverlaySymbol.h"

#include <juce_audio_processors/juce_audio_processors.h>

class KestruneEditor;
class StateController;

namespace LocalData
{
    struct Folders;
    struct ImportReport;
}

/** A picture of a two-button mouse naming which button drags continuously and which steps:
    toggle on puts "Continuous" on the left button, toggle off puts "Stepped" there. It draws no
    tick box. */
class MouseToggleButton  : public juce::ToggleButton
{
public:
    MouseToggleButton() = default;

    void resized() override {}
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    /** The outline of the mouse; nothing is drawn of it while it is empty. */
    juce::Path mouseShape;

private:
    JUCE_DECLARE_NON_COPYABLE (MouseToggleButton)
};

/** A small blue circle with an exclamation mark that flags the "Updates" tab while an update is
    known. */
class MenuMarker  : public juce::Component
{
public:
    MenuMarker() = default;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE (MenuMarker)
};

//==============================================================================
/** The editor's settings window, shown in a dialog window: a column of tabs on the left and one
    page at a time on the right ("Sliders", "Graphics", "Processing", "Local Data", "Updates",
    "Help", "About"; the "AAX Config" page exists but has no tab that can be reached).

    Most controls only report a change to the editor ("changeSettings_<what>"), which reads the
    control's state and applies it; the AAX flags are written at once, the links go to the
    browser or mail program, and the "Local Data" page works on the per-user data folder. The
    opener (the editor) fills in the controls' states after construction without notification.

    The tab selected last in any settings window of the process is where the next one opens. */
class SettingsOverlay  : public WindowOverlay,
                         public juce::Slider::Listener,
                         public juce::TextEditor::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Timer,
                         public AsyncUrl::Listener,
                         public UpdateStatusView
{
public:
    /** The product's description gives the line name of the warnings and the web pages. */
    SettingsOverlay (const juce::String& name, juce::AudioProcessor::WrapperType wrapperType,
                     const ProductDescription& product, StateController* stateController, KestruneEditor* editor);
    ~SettingsOverlay() override;

    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void timerCallback() override {}

    /** Both compare the stored version again and show the marker when an update is known. */
    void urlTextReceived (AsyncUrl*, const juce::String&) override;
    void urlFailed (AsyncUrl*, const juce::String&) override;

    void resized() override;
    void setScale (float newScale) override;
    void buttonClicked (juce::Button*) override;

    /** Shows page index (0..7) and remembers it for the next settings window. */
    void selectTab (int index);

    /** Rebuilds the update status text: an error, the state of the last check or its age. */
    void updateStatusText (const juce::String& error) override;

    //==============================================================================
    // The "Local Data" page. The results are told in message boxes.

    /** Asks for a target file and writes the package of the data folder there. */
    void exportLocalData();

    /** Asks for a package and replaces the data folder with its content. */
    void importLocalData();

    /** The message of the box that tells an import's outcome: where the previous data is
        kept after a success, and the true cause of a failure. */
    static juce::String makeImportMessage (const LocalData::ImportReport& report, const LocalData::Folders& folders);

    /** Deletes the data folder after two confirmations. */
    void deleteLocalData();

    /** Opens the data folder in the file manager; nothing when it does not exist. */
    void showLocalDataFolder();

    /** Makes sure the data folder exists and can be written: creates it, tries a test file,
        repairs permissions and, when the folder belongs to another account, its owner. Runs at
        the end of construction. */
    void checkDataFolder();

    //==============================================================================
    /** The texts the opener fills in. */
    static juce::String makeProcessingText (int latencySamples, double sampleRate);
    static juce::String makeAboutText (juce::AudioProcessor::WrapperType wrapperType, const juce::String& version);

    /** The age part of the status after a check that found no update, e milliseconds ago. */
    static juce::String makeAgeText (int64_t elapsedMs);

    /** "mailto:" + address + "?subject=" + subject with every byte outside letters, digits and
        "_-.~" escaped as %XX. */
    static juce::String makeSupportMailAddress (const juce::String& address, const juce::String& productTitle);

    static juce::String getTabTitle (int index);
    static constexpr int numTabs = 8;
    enum Tab { slidersTab, graphicsTab, processingTab, aaxTab, localDataTab, updatesTab, helpTab, aboutTab };

    /** The tab selected last in this process (0 at first). */
    static int lastSettingsTab;

    KestruneEditor* getEditor() const noexcept              { return editor; }
    juce::AudioProcessor::WrapperType getWrapperType() const noexcept { return wrapperType; }

    //==============================================================================
    KestruneEditor* editor = nullptr;
    const ProductDescription product;
    StateController* stateController = nullptr;
    juce::AudioProcessor::WrapperType wrapperType;
    int latencySamples = 0;
    double sampleRate = 44100.0;

    LfTextEditor textEditorLook;
    LookAndFeelOverlayCheckbox checkboxLook;
    LookAndFeelOverlaySymbol iconLook;

    // "Sliders"
    juce::Label continuousDragLabel;
    juce::ToggleButton velocityModeButton, linearModeButton;
    juce::Label dragSensitivityLabel;
    juce::Slider dragSensitivitySlider;
    juce::Label mouseConfigLabel;
    juce::ToggleButton invertButtonsToggle;
    MouseToggleButton mouseToggle;

    // "Graphics"
    juce::Label uiScaleLabel;
    juce::ToggleButton scale100Button, scale125Button, scale150Button;
    juce::Label frameRateLabel;
    juce::Slider frameRateSlider;

    // "Processing"
    juce::Label processingLabel;
    juce::TextEditor processingInfo;
    juce::ToggleButton highestQualityToggle;

    // "AAX Config"
    juce::Label aaxLabel;
    juce::TextEditor aaxIntro, aaxStepModeInfo;
    juce::ToggleButton aaxStepModeToggle;
    juce::TextEditor aaxPluginIdInfo;
    juce::ToggleButton aaxPluginIdToggle;

    // "Local Data"
    juce::Label localDataLabel;
    juce::TextEditor localDataInfo;
    juce::Label exportLabel;
    juce::TextEditor exportInfo;
    juce::TextButton exportButton;
    juce::Label importLabel;
    juce::TextEditor importInfo;
    juce::TextButton importButton, deleteDataButton, showDataFolderButton;

    // "Updates"
    juce::Label updatesLabel;
    juce::TextEditor updateStatus;
    juce::TextButton checkNowButton, downloadButton;
    juce::Label autoLookupLabel;
    juce::ToggleButton checkDailyToggle;

    // "Help"
    juce::Label helpLabel;
    juce::TextButton manualButton, videoButton, bugReportButton, supportButton;

    // "About"
    juce::Label aboutTitle;
    juce::ShapeButton logoButton { "logo", juce::Colour (0xff000000), juce::Colour (0xff000000), juce::Colour (0xff000000) };
    juce::TextEditor aboutText;
    juce::TextButton websiteButton, facebookButton, twitterButton;

    juce::ToggleButton tabButtons[numTabs];
    juce::Component tabPages[numTabs];
    juce::Component contentArea;
    MenuMarker updateMarker;

private:
    void showMarkerWhenUpdateKnown();
    void setAaxFlag (const char* key, bool on, const juce::String& what, const juce::String& advice);
    void openAddress (const juce::String& address);
    void textPanels (const std::function<void (juce::TextEditor&)>& use);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsOverlay)
};
