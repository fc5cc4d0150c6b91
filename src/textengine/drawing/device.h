// The graphics device through which the engine draws (StylerDevice), the machine layer's start-up and
// shutdown that fill the globals' defaults and make the engine's two offscreen ports, the standard port
// proc that brackets every drawing operation, and the measuring-port bracket.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

void sxInitDevice(StylerGlobals* globals, int32_t port, int32_t machine_ref, StylerDevice* device);
void sxInitCurrentPortDevice(StylerGlobals* globals, StylerDevice* device);
// Disposes the device's saved clips, its port stack and its regions, and zeroes each handle it freed,
// so closing the same record twice frees nothing the second time.
void sxCloseDevice(StylerGlobals* globals, StylerDevice* device);
int32_t sxGetDeviceResolution(const StylerDevice* device);

// Hook slot 28: verb 0 opens a drawing bracket on device, verb 1 closes the innermost one.
void sxStandardPortProc(StylerDocument* doc, int16_t verb, StylerDevice* device, const RGBColor* color);
enum : int16_t { kOpenBracket = 0, kCloseBracket = 1 };

void sxMachineInit(StylerGlobals* globals);
void sxMachineShutdown(StylerGlobals* globals);

// A nestable bracket that makes the measuring port current.
void sxUseMeasurePort(StylerDocument* doc);
void sxEndMeasurePort(StylerDocument* doc);

int16_t sxIsDefaultBackColor(const StylerGlobals* globals, const RGBColor* color);

void sxMachinePrintBegin(StylerDocument* doc, StylerDevice* target, int32_t unused, Rectangle* page);
void sxMachinePrintEnd(StylerDocument* doc, StylerDevice* target);

// The globals' 'sxdf' resource is copied over the defaults only up to this offset: the defaults, the
// control and special characters and the invisibles font; never over procedures, refs or handles.
constexpr int32_t kDefaultsResourceEnd = 120;

// Engine-wide state of this layer, cleared by the engine's layer reset.
void ResetDeviceLayer();

}  // namespace textengine
