/*
 * Loads a VST 2 plug-in with dlopen and drives one instance of it. Calls to the plug-in go through
 * dispatch() or the function pointers in its effect record; its calls back arrive in the static
 * hostCallback(), which finds the Instance and passes them to handle(). There each is logged,
 * offered to the optional hook and, if declined, given a default answer. A usual run is open(),
 * prepare(), processing and close(). Without an effect the methods do nothing or return zero or
 * empty values.
 */
#include "VstHost.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dlfcn.h>

namespace vsthost
{

namespace
{
    // The entry calls back before it returns the effect record: the instance being built is
    // found through this, the others through the effect's user pointer map.
    thread_local Instance* instanceUnderConstruction = nullptr;

    // Guards the map, which callbacks may read on one thread while another creates or closes an
    // instance.
    std::mutex instancesLock;
    std::map<AEffect*, Instance*> instances;

    // Both sides of a name comparison pass through here, so "Low Cut", "lowcut" and " LOW cut" are
    // all the same name.
    std::string normaliseName (const std::string& text)
    {
        std::string result;
        for (char c : text)
            if (! std::isspace ((unsigned char) c))
                result += (char) std::tolower ((unsigned char) c);
        return result;
    }

    std::string readString (Instance& instance, int opcode, int index, size_t size)
    {
        // The extra byte, zeroed again after the call, ends the text even if the plug-in filled
        // all of size. If it writes nothing, the result is empty.
        std::vector<char> buffer (size + 1, 0);
        instance.dispatch (opcode, index, 0, buffer.data(), 0.0f);
        buffer.back() = 0;
        return std::string (buffer.data());
    }
}

//==============================================================================
Library::Library (const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here with a message instead of at some later call;
    // RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those of other libraries.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* message = dlerror();
        error = message != nullptr ? message : "dlopen failed";
        return;
    }

    // When the entry is missing the handle stays open, and the destructor closes it.
    entry = reinterpret_cast<Entry> (dlsym (handle, "VSTPluginMain"));
    if (entry == nullptr)
        error = "VSTPluginMain not found";
}

// The library must outlive the instances made from it, because closing them still runs the
// plug-in's code.
Library::~Library()
{
    if (handle != nullptr)
        dlclose (handle);
}

//==============================================================================
Instance::Instance (Library& library, HostOptions hostOptions)
    : options (std::move (hostOptions))
{
    if (! library.isLoaded())
        return;

    // Set only around the entry call. It is thread_local, so two instances can be built on
    // different threads without receiving each other's callbacks.
    instanceUnderConstruction = this;
    effect = library.getEntry() (&Instance::hostCallback);
    instanceUnderConstruction = nullptr;

    if (effect != nullptr)
    {
        // From here on the callbacks are routed by effect pointer, whichever thread they come
        // from.
        const std::lock_guard<std::mutex> lock (instancesLock);
        instances[effect] = this;
    }
}

Instance::~Instance()
{
    close();
}

intptr_t Instance::hostCallback (AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    Instance* instance = nullptr;

    if (effect != nullptr)
    {
        // The lock is released before handle() runs, so a hook may create or close instances
        // without a deadlock.
        const std::lock_guard<std::mutex> lock (instancesLock);
        if (auto found = instances.find (effect); found != instances.end())
            instance = found->second;
    }

    // Covers a null effect as well as one that is not in the map yet, as both can occur while the
    // entry is still running.
    if (instance == nullptr)
        instance = instanceUnderConstruction;

    // No instance can be found, but the version query still gets an answer, since plug-ins may
    // give up on a host that returns 0.
    if (instance == nullptr)
        return opcode == audioMasterVersion ? 2400 : 0;

    return instance->handle (opcode, index, value, ptr, opt);
}

intptr_t Instance::handle (int opcode, int index, intptr_t value, void* ptr, float opt)
{
    {
        // Logged before the hook sees it, so the list also holds the events a hook answers. The
        // lock ends with this block, which lets a hook call getEvents() or clearEvents().
        const std::lock_guard<std::mutex> lock (eventsLock);
        events.push_back ({ opcode, index, value, opt });
    }

    if (options.hook)
    {
        intptr_t result = 0;
        // A hook that returns true has the last word, even when its result is 0.
        if (options.hook (opcode, index, value, ptr, opt, result))
            return result;
    }

    switch (opcode)
    {
        case audioMasterVersion:                return options.version;
        case audioMasterCurrentId:              return 0;
        // The callback returns an integer, so a fractional rate is cut off: 44100.5 is reported as
        // 44100.
        case audioMasterGetSampleRate:          return (intptr_t) sampleRate;
        case audioMasterGetBlockSize:           return blockSize;
        case audioMasterGetCurrentProcessLevel: return options.offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
        case audioMasterGetVendorVersion:       return options.vendorVersion;

        case audioMasterGetVendorString:
            if (ptr != nullptr)
                std::strncpy (static_cast<char*> (ptr), options.vendorString.c_str(), kVstMaxVendorStrLen - 1);
            return ptr != nullptr ? 1 : 0;

        case audioMasterGetProductString:
            if (ptr != nullptr)
                std::strncpy (static_cast<char*> (ptr), options.productString.c_str(), kVstMaxProductStrLen - 1);
            return ptr != nullptr ? 1 : 0;

        case audioMasterGetTime:
            // 0 stands for a null time record: this host has no transport position to offer unless
            // a hook supplies one.
            return 0;

        case audioMasterCanDo:
            // Resizing is the one ability claimed, and only while a handler is installed, so the
            // answer agrees with what audioMasterSizeWindow will do.
            return ptr != nullptr && editorResizeHandler != nullptr
                       && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0 ? 1 : 0;

        case audioMasterSizeWindow:
            // The plug-in sends the width in index and the height in value.
            return editorResizeHandler != nullptr && editorResizeHandler (index, (int) value) ? 1 : 0;

        default:
            return 0;
    }
}

intptr_t Instance::dispatch (int opcode, int index, intptr_t value, void* ptr, float opt)
{
    if (effect == nullptr)
        return 0;

    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

void Instance::open()                           { dispatch (effOpen); }
// The member is set before the dispatch, so a plug-in that asks for the rate during the call
// already gets the new one. setBlockSize() does the same.
void Instance::setSampleRate (double rate)      { sampleRate = rate; dispatch (effSetSampleRate, 0, 0, nullptr, (float) rate); }
void Instance::setBlockSize (int size)          { blockSize = size; dispatch (effSetBlockSize, 0, size); }
void Instance::resume()                         { dispatch (effMainsChanged, 0, 1); resumed = true; }
void Instance::suspend()                        { dispatch (effMainsChanged, 0, 0); resumed = false; }

void Instance::setProcessPrecision (bool useDouble)
{
    // The process calls come through here for every block, so an unchanged precision must cost
    // nothing.
    if (useDouble == doublePrecision)
        return;

    // The precision may change only while the plug-in is suspended. suspend() clears resumed,
    // hence the copy; an instance that was not running is not started.
    const bool wasResumed = resumed;
    if (wasResumed)
        suspend();

    dispatch (effSetProcessPrecision, 0, useDouble ? kVstProcessPrecision64 : kVstProcessPrecision32);
    doublePrecision = useDouble;

    if (wasResumed)
        resume();
}
void Instance::idle()                           { dispatch (effEditIdle); }

bool Instance::getEditorSize (int& width, int& height)
{
    ERect* rect = nullptr;
    // The plug-in points rect at a record of its own, which must not be freed here.
    dispatch (effEditGetRect, 0, 0, &rect);
    if (rect == nullptr)
        return false;

    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    // An empty rectangle counts as a failure, although width and height have been overwritten by
    // then.
    return width > 0 && height > 0;
}

bool Instance::openEditor (unsigned long parentWindow)
{
    // The window's number itself travels as the pointer value. The stored result tells close()
    // whether an editor has to be closed first.
    editorOpen = dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (parentWindow)) != 0;
    return editorOpen;
}

void Instance::closeEditor()
{
    dispatch (effEditClose);
    editorOpen = false;
}

void Instance::setEditorResizeHandler (std::function<bool (int, int)> handler)
{
    // Install it before the plug-in asks whether the host can resize, as the answer depends on it.
    // An empty handler turns resizing off again.
    editorResizeHandler = std::move (handler);
}

// Rate and block size come before resume(), since a plug-in usually allocates its buffers for them
// when it is switched on.
void Instance::prepare (double rate, int size)
{
    setSampleRate (rate);
    setBlockSize (size);
    resume();
}

void Instance::close()
{
    // Makes a second call harmless, such as the destructor's after an explicit close().
    if (effect == nullptr)
        return;

    AEffect* closing = effect;
    if (editorOpen)
        closeEditor();
    // The instance stays in the map during effClose, so callbacks made while closing still reach
    // it. The plug-in frees its effect record here; afterwards the pointer serves only as the key
    // to erase.
    closing->dispatcher (closing, effClose, 0, 0, nullptr, 0.0f);

    const std::lock_guard<std::mutex> lock (instancesLock);
    instances.erase (closing);
    effect = nullptr;
}

void Instance::process (float** inputs, float** outputs, int samples)
{
    setProcessPrecision (false);
    if (effect != nullptr)
        effect->processReplacing (effect, inputs, outputs, samples);
}

void Instance::processDouble (double** inputs, double** outputs, int samples)
{
    setProcessPrecision (true);
    // Without a double entry the output buffers keep their contents; the vector version below has
    // filled them with zeros, so its result is silence.
    if (effect != nullptr && effect->processDoubleReplacing != nullptr)
        effect->processDoubleReplacing (effect, inputs, outputs, samples);
}

void Instance::process (std::vector<std::vector<float>>& inOut)
{
    if (effect == nullptr || inOut.empty())
        return;

    // The first channel sets the length, so the others must be at least as long.
    const int samples = (int) inOut[0].size();
    std::vector<std::vector<float>> outputs ((size_t) std::max (effect->numOutputs, 1), std::vector<float> ((size_t) samples, 0.0f));
    std::vector<float*> in, out;
    std::vector<std::vector<float>> silence;

    for (int c = 0; c < effect->numInputs; ++c)
    {
        if (c < (int) inOut.size())
            in.push_back (inOut[(size_t) c].data());
        else
        {
            // Inputs the caller has no channel for get silence. Their pointers stay valid when
            // this outer vector grows, as the inner vectors are moved and keep their storage.
            silence.emplace_back ((size_t) samples, 0.0f);
            in.push_back (silence.back().data());
        }
    }

    for (auto& channel : outputs)
        out.push_back (channel.data());

    process (in.data(), out.data(), samples);

    // Outputs beyond the caller's channels are dropped, and channels beyond the outputs keep their
    // input. With one channel and a stereo plug-in, the left output comes back and the right is
    // lost.
    for (size_t c = 0; c < inOut.size() && c < outputs.size(); ++c)
        inOut[c] = outputs[c];
}

// Follows the float version step by step, so a change to the channel handling belongs in both.
void Instance::processDouble (std::vector<std::vector<double>>& inOut)
{
    if (effect == nullptr || inOut.empty())
        return;

    const int samples = (int) inOut[0].size();
    std::vector<std::vector<double>> outputs ((size_t) std::max (effect->numOutputs, 1), std::vector<double> ((size_t) samples, 0.0));
    std::vector<double*> in, out;
    std::vector<std::vector<double>> silence;

    for (int c = 0; c < effect->numInputs; ++c)
    {
        if (c < (int) inOut.size())
            in.push_back (inOut[(size_t) c].data());
        else
        {
            silence.emplace_back ((size_t) samples, 0.0);
            in.push_back (silence.back().data());
        }
    }

    for (auto& channel : outputs)
        out.push_back (channel.data());

    processDouble (in.data(), out.data(), samples);

    for (size_t c = 0; c < inOut.size() && c < outputs.size(); ++c)
        inOut[c] = outputs[c];
}

//==============================================================================
float Instance::getParameter (int index)
{
    return effect != nullptr ? effect->getParameter (effect, index) : 0.0f;
}

void Instance::setParameter (int index, float value)
{
    if (effect != nullptr)
        effect->setParameter (effect, index, value);
}

// JUCE writes up to 24 characters into these; a generous buffer keeps the host safe.
std::string Instance::getParameterName (int index)      { return readString (*this, effGetParamName, index, 256); }
std::string Instance::getParameterLabel (int index)     { return readString (*this, effGetParamLabel, index, 256); }
std::string Instance::getParameterDisplay (int index)   { return readString (*this, effGetParamDisplay, index, 256); }

bool Instance::setParameterFromText (int index, const std::string& text)
{
    // The dispatcher takes a writable pointer, so the plug-in gets a terminated copy and not the
    // caller's string.
    std::vector<char> buffer (text.begin(), text.end());
    buffer.push_back (0);
    return dispatch (effString2Parameter, index, 0, buffer.data()) != 0;
}

std::vector<int> Instance::findParameters (const std::string& nameOrPrefix)
{
    const auto wanted = normaliseName (nameOrPrefix);
    std::vector<int> prefixMatches;

    for (int i = 0; i < numParameters(); ++i)
    {
        const auto name = normaliseName (getParameterName (i));
        // An exact match ends the search and discards the prefix matches: "Gain" finds Gain even
        // when "Gain 2" comes earlier, while "ga" returns both.
        if (name == wanted)
            return { i };
        if (name.rfind (wanted, 0) == 0)
            prefixMatches.push_back (i);
    }

    return prefixMatches;
}

int Instance::findParameter (const std::string& nameOrPrefix)
{
    const auto matches = findParameters (nameOrPrefix);
    // No match and several matches both give -1; findParameters() tells them apart.
    return matches.size() == 1 ? matches.front() : -1;
}

std::string Instance::getEffectName()       { return readString (*this, effGetEffectName, 0, 256); }
std::string Instance::getVendorString()     { return readString (*this, effGetVendorString, 0, 256); }
std::string Instance::getProductString()    { return readString (*this, effGetProductString, 0, 256); }
int Instance::getVendorVersion()            { return (int) dispatch (effGetVendorVersion); }

int Instance::getProgram()                  { return (int) dispatch (effGetProgram); }
void Instance::setProgram (int program)     { dispatch (effSetProgram, 0, program); }
std::string Instance::getProgramName()      { return readString (*this, effGetProgramName, 0, 256); }

std::string Instance::getProgramNameIndexed (int program)
{
    return readString (*this, effGetProgramNameIndexed, program, 256);
}

void Instance::setProgramName (const std::string& name)
{
    std::vector<char> buffer (name.begin(), name.end());
    buffer.push_back (0);
    dispatch (effSetProgramName, 0, 0, buffer.data());
}

std::vector<uint8_t> Instance::getChunk (bool isPreset)
{
    void* data = nullptr;
    // The plug-in stores the address of its own block in data and returns the size. An index of 1
    // asks for the current program, 0 for the whole bank.
    const intptr_t size = dispatch (effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data);
    // Copied at once, since the block remains the plug-in's and may change or vanish with a later
    // call.
    return std::vector<uint8_t> (bytes, bytes + size);
}

void Instance::setChunk (const std::vector<uint8_t>& data, bool isPreset)
{
    // Lives until the dispatch returns, so the plug-in has to take what it needs during the call.
    std::vector<uint8_t> copy (data);
    dispatch (effSetChunk, isPreset ? 1 : 0, (intptr_t) copy.size(), copy.empty() ? nullptr : copy.data());
}

std::vector<HostEvent> Instance::getEvents()
{
    // Hands out a snapshot, since callbacks on other threads may extend the list at any time.
    const std::lock_guard<std::mutex> lock (eventsLock);
    return events;
}

void Instance::clearEvents()
{
    const std::lock_guard<std::mutex> lock (eventsLock);
    events.clear();
}

int Instance::countEvents (int opcode)
{
    const std::lock_guard<std::mutex> lock (eventsLock);
    // Counts since construction or the last clearEvents(), including events that a hook answered.
    return (int) std::count_if (events.begin(), events.end(), [opcode] (const HostEvent& e) { return e.opcode == opcode; });
}

} // namespace vsthost
