#pragma once

#include "kestrune/core/KestruneAudioProcessor.h"
#include "support/kestrune/TestProduct.h"

#include <functional>
#include <vector>

namespace testsupport
{
    /** A product with the test product's parameters, or any number of plain ones, that records
        which parameters reach its parameterChanged, and can react to them. */
    class RecordingProcessor : public KestruneAudioProcessor
    {
    public:
        explicit RecordingProcessor (std::unique_ptr<ParamManager> manager = TestProduct::createParamManager())
            : KestruneAudioProcessor (std::move (manager),
                                      BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                                      TestProduct::describe())
        {
        }

        static std::unique_ptr<ParamManager> plainParameters (int count)
        {
            auto manager = std::make_unique<ParamManager> (count, 1, 0);
            for (int i = 0; i < count; ++i)
                manager->params.add (std::make_unique<Parameter> ("p" + juce::String (i), "", "", 2, "", 0.0, 1.0, 0.0, 0));
            return manager;
        }

        void parameterChanged (int index) override
        {
            changed.push_back (index);
            if (reaction)
                reaction (index);
        }

        void setDispatchCounter (int value) { dispatchCounter = value; }
        int getDispatchCounter() const      { return dispatchCounter; }

        void markAllDirty()
        {
            for (int i = 0; i < getParams().size(); ++i)
                getParams()[i]->markDirty (Parameter::dirtyDsp);
        }

        /** Forgets what construction marked: applying the starting preset marks every parameter
            for every consumer. */
        void clearAllDirty()
        {
            for (int i = 0; i < getParams().size(); ++i)
                getParams()[i]->clearDirty (Parameter::allConsumers);
        }

        std::vector<int> changed;
        std::function<void (int)> reaction;
    };
}
