#pragma once

// A small VST 2 host: loads a plug-in .so with dlopen, resolves VSTPluginMain and plays the
// host's side through its own host callback. Used by the integration tests and the command-line
// renderer; it links nothing of the plug-in.

#include "HostOptions.h"

#include <pluginterfaces/fst/fst.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vsthost
{

/** The loaded plug-in library. */
class Library
{
public:
    explicit Library (const std::string& path);
    ~Library();

    Library (const Library&) = delete;
    Library& operator= (const Library&) = delete;

    bool isLoaded() const noexcept      { return entry != nullptr; }
    const std::string& getError() const { return error; }

    using Entry = AEffect* (*) (audioMasterCallback);
    Entry getEntry() const noexcept     { return entry; }

private:
    void* handle = nullptr;
    Entry entry = nullptr;
    std::string error;
};

/** One host-side record of a call from the plug-in. */
struct HostEvent
{
    int opcode = 0;
    int index = 0;
    intptr_t value = 0;
    float opt = 0.0f;
};

/** One plug-in instance as a host drives it. */
class Instance
{
public:
    Instance (Library& library, HostOptions options = {});
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    /** Null when the entry refused to make an instance. */
    AEffect* getEffect() const noexcept     { return effect; }
    bool isValid() const noexcept           { return effect != nullptr; }

    intptr_t dispatch (int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

    void open();
    void setSampleRate (double rate);
    void setBlockSize (int size);
    void resume();                          // effMainsChanged 1
    void suspend();                         // effMainsChanged 0
    void prepare (double rate, int blockSize);  // sample rate, block size, resume
    void idle();                            // effEditIdle: pumps the plug-in's message loop

    /** effEditGetRect: the editor's size in pixels; false when the plug-in gives no editor. */
    bool getEditorSize (int& width, int& height);

    /** effEditOpen into a native parent window (an X11 Window id on Linux); true when the
        plug-in put an editor into it. */
    bool openEditor (unsigned long parentWindow);
    void closeEditor();                     // effEditClose
    bool isEditorOpen() const noexcept      { return editorOpen; }

    /** Answers audioMasterSizeWindow (and "sizeWindow" in audioMasterCanDo) while set; the
        plug-in asks from the thread that drives its editor. */
    void setEditorResizeHandler (std::function<bool (int width, int height)> handler);

    /** Switches between single and double precision as a host does: suspended, then resumed. */
    void setProcessPrecision (bool useDouble);
    void close();                           // effClose; the effect is gone afterwards

    void process (float** inputs, float** outputs, int samples);
    void processDouble (double** inputs, double** outputs, int samples);

    /** Convenience: processes interleaved-free channel vectors in place of raw pointers. */
    void process (std::vector<std::vector<float>>& inOut);
    void processDouble (std::vector<std::vector<double>>& inOut);

    int numParameters() const               { return effect != nullptr ? effect->numParams : 0; }
    int numPrograms() const                 { return effect != nullptr ? effect->numPrograms : 0; }
    float getParameter (int index);
    void setParameter (int index, float value);
    std::string getParameterName (int index);
    std::string getParameterLabel (int index);
    std::string getParameterDisplay (int index);
    bool setParameterFromText (int index, const std::string& text);  // effString2Parameter
    /** The parameter a name stands for, case and blanks ignored: the one of that name, else
        the one whose name starts with it; -1 when none or several do. */
    int findParameter (const std::string& nameOrPrefix);
    /** Every parameter a name may stand for: the one of that name alone, else all whose names
        start with it. */
    std::vector<int> findParameters (const std::string& nameOrPrefix);

    std::string getEffectName();
    std::string getVendorString();
    std::string getProductString();
    int getVendorVersion();

    int getProgram();
    void setProgram (int program);
    std::string getProgramName();
    std::string getProgramNameIndexed (int program);
    void setProgramName (const std::string& name);

    std::vector<uint8_t> getChunk (bool isPreset = false);
    void setChunk (const std::vector<uint8_t>& data, bool isPreset = false);

    /** Everything the plug-in told the host since the last clear. */
    std::vector<HostEvent> getEvents();
    void clearEvents();
    int countEvents (int opcode);

    HostOptions options;
    double sampleRate = 44100.0;
    int blockSize = 512;

private:
    static intptr_t hostCallback (AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt);
    intptr_t handle (int opcode, int index, intptr_t value, void* ptr, float opt);

    AEffect* effect = nullptr;
    bool resumed = false;
    bool doublePrecision = false;
    bool editorOpen = false;
    std::function<bool (int, int)> editorResizeHandler;
    std::mutex eventsLock;
    std::vector<HostEvent> events;
    char timeInfo[512] {};
};

} // namespace vsthost
