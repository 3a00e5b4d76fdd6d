// The product editor's frame tick: the replies to the last frame's requests, the controls
// following the parameters, the display range and read-outs, the analyser and filter curves
// handed to the plot layers, and the requests for the next frame.

#include "calderwisp/editor/XovCalderwispAudioProcessorEditor.h"

#include "calderwisp/editor/DisplayCurves.h"
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"

#include <xmmintrin.h>

#include <cmath>

using namespace juce;

namespace
{
    using P = XovCalderwispAudioProcessor;

    constexpr unsigned flushDenormalsBits = 0x8040;   // flush-to-zero and denormals-are-zero
    // Fill value for a curve that has no data yet.
    constexpr double noCurveDb = -200.0;

    /** Resizes a curve to the bin count; a curve that had another size starts at the floor. */
    void keepCurveSize (std::vector<double>& curve, size_t bins)
    {
        // A curve of the right size keeps its last values, so a frame without new data does not
        // blank it.
        if (curve.size() != bins)
            curve.assign (bins, noCurveDb);
    }
}

//==============================================================================
std::vector<int> XovCalderwispAudioProcessorEditor::requestedDataIds (bool analyserOn, bool dynamicOn)
{
    // Lists what the editor wants for a later frame. The spectrum and the gate gain are asked for
    // only while something on screen uses them.
    std::vector<int> ids { P::monoActiveData, P::hostBypassData };
    if (analyserOn)
        ids.push_back (P::inputSpectrumData);
    ids.push_back (P::bypassAllData);
    ids.push_back (P::filterDescriptionData);
    if (dynamicOn)
        ids.push_back (P::gateGainData);
    return ids;
}

// Interpolates on a logarithmic axis: halfway between 20 and 20000 Hz is about 632 Hz, not 10010.
// The ends are returned as they are, which avoids rounding through log and exp and clamps
// positions outside 0 to 1. The lower frequency must be above 0.
float XovCalderwispAudioProcessorEditor::readoutFrequency (float t, float lowest, float highest) noexcept
{
    if (t <= 0.0f)
        return lowest;
    if (t >= 1.0f)
        return highest;
    return std::exp (std::log (lowest) + t * (std::log (highest) - std::log (lowest)));
}

// The linear counterpart, for decibels: a quarter of the way from -60 to 20 dB is -40 dB.
// Positions beyond the ends are clamped in the same way.
float XovCalderwispAudioProcessorEditor::readoutLevel (float t, float lowest, float highest) noexcept
{
    if (t <= 0.0f)
        return lowest;
    if (t >= 1.0f)
        return highest;
    return lowest + t * (highest - lowest);
}

// Scales the gain by the mix, so the ring shows what reaches the output: gain 0.8 at 50 percent
// gives 0.4, and products above 1 stop at a full ring.
float XovCalderwispAudioProcessorEditor::gateRingLevel (double gain, double mixPercent) noexcept
{
    const float level = (float) gain * (float) (mixPercent / 100.0);
    return level > 0.0f ? jmin (1.0f, level) : 0.0f;   // NaN and negative give 0
}

//==============================================================================
void XovCalderwispAudioProcessorEditor::timerTick()
{
    // This thread also runs host code, so the floating point mode is saved here and put back at
    // the end. An early return added in between would leave the changed mode behind.
    const auto previousMode = _mm_getcsr();
    _mm_setcsr (previousMode | flushDenormalsBits);

    // Full screen follows the main display and is entered again after the host was away.
    {
        auto& desktop = Desktop::getInstance();
        const auto* main = desktop.getDisplays().getPrimaryDisplay();

        // Catches a change of the display's size or position while in full screen. No primary
        // display may be reported, hence the null check.
        if (fullscreen && main != nullptr && getBounds() != main->totalArea)
            setBounds (main->totalArea);

        // An AUv3 usually runs in an extension process of its own, where the foreground test says
        // nothing about the host, so it counts as being in front.
        const bool foreground = Process::isForegroundProcess()
                                || processor.wrapperType == AudioProcessor::wrapperType_AudioUnitv3;
        if (fullscreenReentryPending && foreground)
        {
            // Cleared before leaving and entering again, so one return to the foreground causes
            // one re-entry.
            fullscreenReentryPending = false;
            exitFullscreen();
            enterFullscreen();
        }

        // Only notes that the host went away; a later tick that finds it in front does the
        // re-entry above.
        if (fullscreen && ! foreground)
            fullscreenReentryPending = true;
    }

    runFrameSteps();
    KestruneEditor::timerTick();

    _mm_setcsr (previousMode);
}

void XovCalderwispAudioProcessorEditor::showingChanged (bool shown)
{
    KestruneEditor::showingChanged (shown);

    if (shown)
    {
        display.getPlot().openGLContext.triggerRepaint();
        repaint();
    }
}

// Polls the stored settings each frame and compares them with the plot, so a menu toggle takes
// effect on the next tick and an unchanged setting causes no repaint.
void XovCalderwispAudioProcessorEditor::applyDisplaySettings()
{
    auto& plot = display.getPlot();

    const bool fast = readFlagSetting ("animations", "fast");
    if (fast != plot.getFastAnimations())
        plot.setFastAnimations (fast);

    const bool highContrast = readFlagSetting ("highcontrast", "active");
    if (highContrast != plot.getHighContrast())
    {
        plot.setHighContrast (highContrast);
        // Normal contrast raises the background's brightness by a fifth; high contrast leaves the
        // darker base colour as it is.
        plot.setBackgroundColour (Colour (0xff232527).withMultipliedBrightness (highContrast ? 1.0f : 1.2f));
        plot.openGLContext.triggerRepaint();
    }
}

// The order matters: replies are read before anything asks hasChanged, the parameters are mirrored
// before the curves use them, and the requests go out last, once it is known whether the analyser
// and the dynamic mode are on.
void XovCalderwispAudioProcessorEditor::runFrameSteps()
{
    auto& plot = display.getPlot();
    const auto param = [this] (int index) -> Parameter& { return processor.getParameterAt (index); };

    applyDisplaySettings();
    processor.readReplies();

    // The three flags keep their last value in frames that bring no reply.
    if (processor.hasChanged (P::hostBypassData))
        hostBypassed = (bool) processor.getCachedValue (P::hostBypassData);
    if (processor.hasChanged (P::bypassAllData))
        bypassAllActive = (bool) processor.getCachedValue (P::bypassAllData);
    if (processor.hasChanged (P::monoActiveData))
        monoPathActive = (bool) processor.getCachedValue (P::monoActiveData);

    // The range a little beyond the Nyquist frequency; a rate the host has not given yet (or a
    // very low one) still gives an ascending axis.
    const double sampleRate = processor.getSampleRate();
    // 44100 Hz gives 22050. A rate that is zero, negative or not finite gives 0 instead of passing
    // a bad value on to the ruler and the plot.
    const float nyquist = sampleRate > 0.0 && std::isfinite (sampleRate) ? (float) sampleRate * 0.5f : 0.0f;
    display.setRange (display.getMinLevel(), display.getMaxLevel(), display.getMinFrequency(),
                      DisplayCurves::upperFrequency (sampleRate));
    if (display.horizontalRuler.nyquistFrequency != nyquist)
    {
        display.horizontalRuler.nyquistFrequency = nyquist;
        display.horizontalRuler.repaint();
    }
    if (plot.getNyquistFrequency() != nyquist)
    {
        // Runs after the new frequency is set and only when it differs, so the layer buffers are
        // not rebuilt in each frame.
        plot.setNyquistFrequency (nyquist);
        plot.rebuildLayerBuffers();
    }
    display.setNyquistFrequency (nyquist);

    // Full screen can also change through the menu or Escape, so the button is made to follow. No
    // notification is sent, as this is not a click.
    fullscreenButton.setToggleState (fullscreen, dontSendNotification);

    const auto mouse = getMouseXYRelative();
    // Leaves out the bottom strip, where the knobs lie. Both the mouse and the display bounds are
    // in editor coordinates here.
    const auto overArea = display.getBounds().withHeight (jmax (0, display.getHeight() - R (140.0f, scale)));
    const bool mouseOverDisplay = overArea.contains (mouse);

    // Comes after setRange, because the read-outs use the display's limits, and before the curves,
    // which use the analyser's tilt and visibility.
    mirrorParameters();
    updateReadouts (mouseOverDisplay);

    // The gate's activity on the mix knob's ring.
    const bool dynamic = param (P::dynamicIndex).getBoolValue();
    if (dynamic && processor.hasChanged (P::gateGainData))
    {
        // Only a new reply moves the ring, and the paths are rebuilt only if the level differs.
        // With the dynamic mode off, a late reply is ignored and the ring is emptied.
        const float level = gateRingLevel ((double) processor.getCachedValue (P::gateGainData),
                                           param (P::mixIndex).getRoundedValue());
        if (mixSlider.ringStart != 0.0f || mixSlider.ringEnd != level)
        {
            mixSlider.ringStart = 0.0f;
            mixSlider.ringEnd = level;
            mixSlider.updateMeterPaths();
        }
    }
    else if (! dynamic && (mixSlider.ringStart != 0.0f || mixSlider.ringEnd != 0.0f))
    {
        mixSlider.ringStart = 0.0f;
        mixSlider.ringEnd = 0.0f;
        mixSlider.updateMeterPaths();
    }

    // Analyser bins for the sample rate and the smoothing choice.
    const bool smoothingChanged = param (P::analyserSmoothingIndex).clearDirty (Parameter::dirtyEditor);
    if (lastSampleRate != sampleRate || smoothingChanged)
    {
        lastSampleRate = sampleRate;
        analyserCurve.rebuild (sampleRate, (double) frameRate, param (P::analyserSmoothingIndex).getIntValue());
    }

    // A new spectrum is taken after a possible rebuild, so that it meets the current bins.
    if (processor.hasChanged (P::inputSpectrumData))
        analyserCurve.takeSpectrum (processor.getCachedValue (P::inputSpectrumData));

    const size_t bins = analyserCurve.binFrequencies.size();
    const bool analyserOn = param (P::analyserInIndex).getBoolValue() || param (P::analyserOutIndex).getBoolValue();
    bool update = false;

    if (analyserOn)
    {
        // Smoothing goes on while the display is frozen; only the hand-over to the layers is held
        // back.
        analyserCurve.smoothForDisplay (analyserDb);
        update = ! displayFrozen;
    }
    else
    {
        // With the analyser off, the curve is still kept at the bin count. Otherwise the size
        // check below would fail and the filter curve could not be updated either.
        keepCurveSize (analyserDb, bins);
    }

    if (processor.hasChanged (P::filterDescriptionData))
    {
        const auto description = DisplayCurves::FilterCurveDescription::fromVar (processor.getCachedValue (P::filterDescriptionData));
        DisplayCurves::computeFilterCurveDb (description, analyserCurve.binFrequencies, filterCurveDb);
        update = ! displayFrozen;
    }
    else
    {
        // If a rebuild changed the bin count, the old filter curve no longer fits and stays at the
        // floor until the next description arrives.
        keepCurveSize (filterCurveDb, bins);
    }

    // All layers receive raw pointers with one common length, so both curves must match the bin
    // count exactly.
    if (update && bins > 0 && analyserDb.size() == bins && filterCurveDb.size() == bins)
    {
        const auto* x = analyserCurve.binFrequencies.data();
        const int n = (int) bins;
        display.getLayer (0).setData (x, filterCurveDb.data(), n);
        display.getLayer (1).setData (x, analyserDb.data(), n);
        display.getLayer (1).setVisible (display.analyserInShown);

        auto& output = display.outputSpectrum;
        output.clear();
        // The output spectrum is computed, not measured: adding decibels applies the filter's
        // gain, so a bin at -30 dB under a -12 dB filter is drawn at -42 dB.
        for (size_t i = 0; i < bins; ++i)
            output.push_back (analyserDb[i] + filterCurveDb[i]);
        display.getLayer (2).setData (x, output.data(), n);
    }

    // The answers are picked up by readReplies in a later tick.
    for (int id : requestedDataIds (analyserOn, dynamic))
        processor.requestData (id);
}

void XovCalderwispAudioProcessorEditor::mirrorParameters()
{
    // Asking also clears the editor's dirty flag, so each index may be tested once per frame; a
    // second test would miss the change. The smoothing parameter is left out because runFrameSteps
    // consumes its flag.
    const auto changed = [this] (int index) { return processor.getParameterAt (index).clearDirty (Parameter::dirtyEditor); };
    const auto value = [this] (int index) { return processor.getParameterAt (index).getBoolValue(); };
    // Sent without notification; otherwise the update would count as a click and buttonClicked
    // would write the value back to the parameter.
    const auto showToggle = [&] (Button& b, int index) { b.setToggleState (value (index), dontSendNotification); };

    if (changed (P::freqIndex))
        freqSlider.showParameterValue();
    if (changed (P::bypassIndex))
        showToggle (bypassButton, P::bypassIndex);
    if (changed (P::bypassAllIndex))
        showToggle (bypassAllButton, P::bypassAllIndex);

    if (changed (P::analyserInIndex))
    {
        showToggle (analyserInButton, P::analyserInIndex);
        // The flag and the layer change together, because runFrameSteps sets the layer's
        // visibility from this flag again with each new curve.
        display.analyserInShown = value (P::analyserInIndex);
        display.getLayer (1).setVisible (display.analyserInShown);
        display.updateLayerStyles();
    }

    if (changed (P::analyserOutIndex))
    {
        showToggle (analyserOutButton, P::analyserOutIndex);
        display.analyserOutShown = value (P::analyserOutIndex);
        display.getLayer (2).setVisible (display.analyserOutShown);
        display.updateLayerStyles();
    }

    if (changed (P::mixIndex))
        mixSlider.showParameterValue();
    if (changed (P::slopeIndex))
        slopeSlider.showParameterValue();
    if (changed (P::dynamicIndex))
        showToggle (dynamicButton, P::dynamicIndex);
    if (changed (P::nyquistZeroIndex))
        showToggle (nyquistZeroButton, P::nyquistZeroIndex);

    if (changed (P::analyserTiltIndex))
    {
        const bool on = value (P::analyserTiltIndex);
        const double tilt = on ? 3.01 : 0.0;
        // The weighting is recomputed only when a setting really differs, since a dirty flag can
        // also come from writing the same value again.
        if (analyserCurve.weightingType != 0 || analyserCurve.tiltDb != tilt || analyserCurve.referenceFrequency != 1000.0)
        {
            analyserCurve.weightingType = 0;
            analyserCurve.tiltDb = tilt;
            analyserCurve.referenceFrequency = 1000.0;
            analyserCurve.weightingEnabled = on;
            // Switching off needs no new weighting. The next switch to on finds tiltDb at 0 rather
            // than 3.01 and so computes it again.
            if (on)
                analyserCurve.updateWeighting();
        }
    }
}

void XovCalderwispAudioProcessorEditor::updateReadouts (bool mouseOverDisplay)
{
    const auto mouse = getMouseXYRelative() - display.getPosition();
    // The values show only while the plot is held and the mouse is above the knob strip; dragging
    // down over the knobs hides them.
    const bool shown = display.getPlot().isPlotPressed() && mouseOverDisplay;
    const float H = (float) display.getHeight();

    const float frequency = readoutFrequency ((float) mouse.x / (float) jmax (1, getWidth()),
                                              display.getMinFrequency(), display.getMaxFrequency());
    // Screen y grows downwards, so it is flipped: y = 100 in a display 400 high is 0.75 of the way
    // up. The checks here and above avoid a division by 0 before the first layout.
    const float level = readoutLevel (H > 0.0f ? (H - (float) mouse.y) / H : 0.0f,
                                      display.getMinLevel(), display.getMaxLevel());

    const auto follow = [shown] (Ruler& ruler, float value)
    {
        if (ruler.readoutValue == value && ruler.readoutVisible == shown)
            return;

        const bool wasShown = ruler.readoutVisible;
        ruler.readoutValue = value;
        ruler.readoutVisible = shown;
        // Hiding also needs a repaint, to wipe the old value, hence the earlier state saved before
        // it is overwritten. While hidden, a moving mouse updates the value without any repaint.
        if (shown || wasShown)
            ruler.repaint();
    };

    follow (display.horizontalRuler, frequency);
    follow (display.verticalRuler, level);
}
