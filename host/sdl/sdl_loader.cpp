#include "host/sdl/sdl_loader.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace host::sdl {

namespace {

void* library = nullptr;

void* symbol(const char* name) {
    if (!library && !load_sdl().empty()) {
        std::fprintf(stderr, "gloobix: SDL is not there (%s)\n", dlerror());
        std::abort();
    }
    void* f = dlsym(library, name);
    if (!f) {
        std::fprintf(stderr, "gloobix: SDL has no %s\n", name);
        std::abort();
    }
    return f;
}

}  // namespace

// Does nothing once the library is loaded, so it may be called before every use. It only opens the
// library; SDL_Init or SDL_InitSubSystem still has to be called.
std::string load_sdl() {
    if (library) return "";
    // RTLD_NOW resolves what the library needs at once, so that a broken installation shows here
    // as an error text and not in the middle of a run. RTLD_LOCAL keeps the library's names out of
    // the lookups of libraries loaded later.
    library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror() clears its message when read, so it is called once and the result kept for
        // both the test and the text.
        const char* err = dlerror();
        // The one package a player needs to be told about.
        return std::string("cannot load SDL (") + (err ? err : "libSDL2-2.0.so.0 not found") +
               "): install the Debian package libsdl2-2.0-0";
    }
    return "";
}

}  // namespace host::sdl

// Each stand-in has the exact declaration of SDL's header, so that a
// mismatch does not compile.
// NOLINTBEGIN(bugprone-macro-parentheses): `params` is a parameter list, not an expression.
#define GLOOBIX_SDL(ret, name, params, args)                                              \
    extern "C" ret SDLCALL name params {                                                  \
        using Fn = ret(SDLCALL*) params;                                                  \
        static const Fn fn = reinterpret_cast<Fn>(host::sdl::symbol(#name)); /* NOLINT */ \
        return fn args;                                                                   \
    }

// Each line becomes one whole function. Here the name is also turned into the string
// "SDL_CloseAudioDevice" for symbol(), `params` serves both the definition and the pointer type,
// and `args` is the call's own list in the same order. The static inside is set on the first call
// only, so later calls cost one indirect call. `return fn(dev)` is valid even here, because a void
// function may return a void expression. A new line needs its arguments in the header's order: two
// swapped ones of the same type would still compile.
GLOOBIX_SDL(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
GLOOBIX_SDL(int, SDL_ConvertPixels,
            (int width, int height, Uint32 src_format, const void* src, int src_pitch, Uint32 dst_format, void* dst,
             int dst_pitch),
            (width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch))
GLOOBIX_SDL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
            (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
            (pixels, width, height, depth, pitch, format))
GLOOBIX_SDL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
            (title, x, y, w, h, flags))
GLOOBIX_SDL(void, SDL_DestroyWindow, (SDL_Window * window), (window))
GLOOBIX_SDL(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
GLOOBIX_SDL(void, SDL_GameControllerClose, (SDL_GameController * gamecontroller), (gamecontroller))
GLOOBIX_SDL(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController * gamecontroller), (gamecontroller))
GLOOBIX_SDL(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
GLOOBIX_SDL(const char*, SDL_GetCurrentVideoDriver, (void), ())
GLOOBIX_SDL(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
GLOOBIX_SDL(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
GLOOBIX_SDL(const char*, SDL_GetError, (void), ())
GLOOBIX_SDL(Uint32, SDL_GetQueuedAudioSize, (SDL_AudioDeviceID dev), (dev))
GLOOBIX_SDL(const char*, SDL_GetScancodeName, (SDL_Scancode scancode), (scancode))
GLOOBIX_SDL(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
GLOOBIX_SDL(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
GLOOBIX_SDL(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
GLOOBIX_SDL(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
GLOOBIX_SDL(int, SDL_Init, (Uint32 flags), (flags))
GLOOBIX_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags))
GLOOBIX_SDL(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))
GLOOBIX_SDL(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick))
GLOOBIX_SDL(int, SDL_LockSurface, (SDL_Surface * surface), (surface))
GLOOBIX_SDL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
            (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
             int allowed_changes),
            (device, iscapture, desired, obtained, allowed_changes))
GLOOBIX_SDL(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
GLOOBIX_SDL(int, SDL_PollEvent, (SDL_Event * event), (event))
GLOOBIX_SDL(int, SDL_PeepEvents, (SDL_Event * events, int numevents, SDL_eventaction action, Uint32 min, Uint32 max),
            (events, numevents, action, min, max))
GLOOBIX_SDL(int, SDL_QueueAudio, (SDL_AudioDeviceID dev, const void* data, Uint32 len), (dev, data, len))
GLOOBIX_SDL(void, SDL_Quit, (void), ())
GLOOBIX_SDL(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
GLOOBIX_SDL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
GLOOBIX_SDL(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
GLOOBIX_SDL(void, SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered), (window, bordered))
GLOOBIX_SDL(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
GLOOBIX_SDL(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))
GLOOBIX_SDL(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h), (window, min_w, min_h))
GLOOBIX_SDL(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
GLOOBIX_SDL(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
GLOOBIX_SDL(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
GLOOBIX_SDL(void, SDL_ShowWindow, (SDL_Window * window), (window))
GLOOBIX_SDL(void, SDL_PumpEvents, (void), ())
GLOOBIX_SDL(void, SDL_free, (void* mem), (mem))
GLOOBIX_SDL(void, SDL_Delay, (Uint32 ms), (ms))
GLOOBIX_SDL(int, SDL_GetWindowBordersSize, (SDL_Window * window, int* top, int* left, int* bottom, int* right),
            (window, top, left, bottom, right))
GLOOBIX_SDL(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))
GLOOBIX_SDL(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
GLOOBIX_SDL(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int numrects),
            (window, rects, numrects))
GLOOBIX_SDL(char*, SDL_getenv, (const char* name), (name))
// For tests of game pads.
GLOOBIX_SDL(int, SDL_JoystickAttachVirtualEx, (const SDL_VirtualJoystickDesc* desc), (desc))
GLOOBIX_SDL(int, SDL_JoystickDetachVirtual, (int device_index), (device_index))
GLOOBIX_SDL(int, SDL_JoystickSetVirtualButton, (SDL_Joystick * joystick, int button, Uint8 value),
            (joystick, button, value))
GLOOBIX_SDL(int, SDL_JoystickSetVirtualAxis, (SDL_Joystick * joystick, int axis, Sint16 value), (joystick, axis, value))
GLOOBIX_SDL(SDL_Joystick*, SDL_JoystickOpen, (int device_index), (device_index))
GLOOBIX_SDL(void, SDL_JoystickClose, (SDL_Joystick * joystick), (joystick))
GLOOBIX_SDL(int, SDL_NumJoysticks, (void), ())
// NOLINTEND(bugprone-macro-parentheses)
