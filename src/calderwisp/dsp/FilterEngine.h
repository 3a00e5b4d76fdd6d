#pragma once

#include "calderwisp/dsp/FilterPath.h"

/** The product's signal processing: a stereo path whose two lanes run together and a mono
    path, exactly one of them active, chosen by the channel layout of the input bus. */
class FilterEngine
{
public:
    FilterEngine() = default;

    /** Prepares both paths for a rate (stereo first). */
    void prepare (double rate);

    /** Clears both paths' signal state and their analysers' running state. */
    void reset();

    /** Makes both analysers' rings and starts their workers (when an editor first opens); safe
        beside the audio thread, never called on it. */
    bool startAnalysers()
    {
        const bool stereo = stereoPath.startAnalyser();
        return monoPath.startAnalyser() && stereo;
    }

    bool isStereoActive() const noexcept            { return stereoActive; }
    void setStereoActive (bool stereo) noexcept     { stereoActive = stereo; }

    /** Latency of the active path, in samples. */
    int getLatency() const noexcept;

    /** Rate the active path was prepared for. */
    double getRate() const noexcept;

    /** A rate the paths can be prepared for: a non-finite or non-positive rate gives fallback
        (44100 when fallback is not usable either), others are limited to 1 kHz .. 768 kHz. */
    static double usableRate (double requested, double fallback) noexcept;

    /** Runs f on the active path (a FilterPath<S_Sample>& or a FilterPath<double>&). */
    template <typename Function>
    void withActivePath (Function&& f)
    {
        if (stereoActive)
            f (stereoPath);
        else
            f (monoPath);
    }

    template <typename Function>
    void withEachPath (Function&& f)
    {
        f (stereoPath);
        f (monoPath);
    }

    FilterPath<S_Sample>& getStereoPath() noexcept  { return stereoPath; }
    FilterPath<double>& getMonoPath() noexcept      { return monoPath; }

private:
    bool stereoActive = true;
    FilterPath<S_Sample> stereoPath;
    FilterPath<double> monoPath;

    FilterEngine (const FilterEngine&) = delete;
    FilterEngine& operator= (const FilterEngine&) = delete;
};
