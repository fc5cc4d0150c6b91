/*
 * Sets up and tears down the engine's drawing devices, and swaps QuickDraw port state around
 * drawing and measuring. Start-up fills the globals' defaults, lets a resource override part of
 * them, then makes two offscreen ports, a scratch block and an empty shape; shutdown gives these
 * back and also cleans up after a failed start. The port proc pushes the port's state on the
 * device's port stack at an open and pops it at the close, so brackets must close in the reverse
 * of their opening order. The measuring bracket keeps no stack: it counts its nesting and
 * remembers the outermost port.
 */
#include "textengine/drawing/device.h"

#include <cstring>

#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/resources/Resources.h"
#include "textengine/core/failure.h"
#include "textengine/drawing/default_styles.h"
#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

// One count serves the whole engine, not one document, so brackets of different documents nest in
// each other too.
int32_t gMeasureNesting = 0;  // sxUseMeasurePort brackets open

constexpr int16_t kControlChars[14] = {13, 10, 9, 31, 8, 12, 14, 28, 29, 30, 31, 127, 27, 0};
constexpr uint8_t kSpecialChars[16] = {45, 46, 166, 185, 19, 176, 173, 173, 46, 39, 34, 212, 213, 210, 211, 201};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr ResType kDefaultsResource = FourCharCode("sxdf");
constexpr int16_t kDefaultsResourceID = 128;

MemoryGlobals* Mem(StylerGlobals* g) { return g->mem_globals.get(); }
CGrafPtr AsCPort(GrafPtr port) { return reinterpret_cast<CGrafPtr>(port); }

// The array view holds as long as StylerDevice declares its six RgnField members one after another
// from vis_rgn; a field put between them would be taken for a region.
RgnField* DeviceRegions(StylerDevice* device) { return &device->vis_rgn; }  // six fields in a row
constexpr int kDeviceRegionCount = 6;

// Makes each of the device's regions that is still missing; false when one could not be made.
bool MakeMissingRegions(StylerGlobals* g, StylerDevice* device) {
  RgnField* regions = DeviceRegions(device);
  for (int i = 0; i < kDeviceRegionCount; i++)
    if (!regions[i]) regions[i] = NewRgn();
  // The regions are checked inside a failure frame of their own, so a nil one ends in the false
  // answer here and not in the caller's handler. Those already made stay in the device, and a
  // second call fills just the gaps.
  NativeFailureFrame frame;
  if (SX_PROTECT(Mem(g), frame)) {
    for (int i = 0; i < kDeviceRegionCount; i++) sxFailNIL(Mem(g), regions[i].get());
    sxSuccess(Mem(g));
    return true;
  }
  return false;
}

// Copies at most the defaults part of a 'sxdf' resource over the globals.
void ApplyDefaultsResource(StylerGlobals* g) {
  Handle defaults = GetResource(kDefaultsResource, kDefaultsResourceID);
  if (!defaults) return;
  int32_t size = int32_t(GetHandleSize(defaults));
  constexpr int32_t kFirst = offsetof(StylerGlobals, unread_4);
  // A shorter resource replaces just the leading fields, and the rest keep what FillDefaults gave
  // them; that is why FillDefaults has to run first.
  if (size > kDefaultsResourceEnd - kFirst) size = kDefaultsResourceEnd - kFirst;
  if (size > 0) std::memcpy(reinterpret_cast<uint8_t*>(g) + kFirst, defaults->get(), size_t(size));
  ReleaseResource(defaults);
}

void FillDefaults(StylerGlobals* g) {
  g->unread_4 = 48000;
  g->max_block_size = 4096;
  g->min_exclusion_width = 16;
  g->default_tab_space = 24;
  std::memcpy(g->control_chars, kControlChars, sizeof kControlChars);
  for (int i = 0; i < 16; i++) {
    // Each entry is a Pascal string of length 1, so it can go straight to DrawString, as the draw
    // proc does with the hyphen.
    g->special_chars[i][0] = 1;
    g->special_chars[i][1] = kSpecialChars[i];
  }
  sxInitDefaultFont(g, &g->default_font);
  sxInitDefaultStyle(g, &g->default_style);
  sxInitDefaultPar(g, &g->default_par);
  g->page_color = kWhite;
  g->default_page_color = kWhite;
}

// An offscreen port on the largest device that covers the whole coordinate space.
GrafPtr MakeOffscreenPort(StylerGlobals* g) {
  const Rect huge_area{-32000, -32000, 32000, 32000};
  // The new port is made while the largest device is current. The caller's device goes back before
  // the nil check, because sxFailNIL may leave the function.
  GDHandle saved = GetGDevice();
  SetGDevice(GetMaxDevice(&huge_area));
  CGrafPtr port = CreateNewPort();
  SetGDevice(saved);
  sxFailNIL(Mem(g), port);
  return reinterpret_cast<GrafPtr>(port);
}

void DisposeRefField(RefField& ref) {
  if (ref) DisposeMemory(ref.get());
  ref = nullptr;
}

}  // namespace

void sxInitDevice(StylerGlobals* g, int32_t port, int32_t machine_ref, StylerDevice* device) {
  // Clearing drops whatever handles the record held, so a device that has been in use must go
  // through sxCloseDevice before it is set up again.
  std::memset(device, 0, sizeof *device);
  device->port = GuestPtr<GrafPort>::FromBits(uint32_t(port));
  device->machine_ref = uint32_t(port);  // the field takes the port, whatever was passed
  MemoryRef stack = sxAllocateNewRef(Mem(g), sizeof(PortState), 0, 4, 0);
  SetMemoryPurge(stack, 255, 0);
  device->port_stack = stack;
  device->bk_color = g->page_color;
  device->bk_spare = g->page_color_spare;
  // A failed first try is followed by a memory purge and one more try, which makes just the
  // regions still missing. A second failure is raised to the caller.
  if (!MakeMissingRegions(g, device)) {
    MemoryPurge(Mem(g), 1024, nullptr);
    if (!MakeMissingRegions(g, device)) sxFailure(Mem(g), kErrOutOfMemory, nullptr);
  }
  device->resolution = kDefaultResolution;
}

void sxInitCurrentPortDevice(StylerGlobals* g, StylerDevice* device) {
  GuestPtr<GrafPort> current;
  GetPort(&current);
  sxInitDevice(g, int32_t(current.bits()), 0, device);
}

void sxCloseDevice(StylerGlobals* g, StylerDevice* device) {
  if (device->port_stack) {
    MemoryRef stack = device->port_stack.get();
    int32_t n = GetMemorySize(stack);
    PortState* states = static_cast<PortState*>(UseMemory(stack));
    // Brackets that are still open each own a clip region, which would be lost with the stack. The
    // port itself is not disposed here; it belongs to whoever made it.
    for (int32_t i = 0; i < n; i++)
      if (states[i].clip) DisposeRgn(states[i].clip.get());
    UnuseMemory(stack);
    DisposeRefField(device->port_stack);
  }
  RgnField* regions = DeviceRegions(device);
  for (int i = 0; i < kDeviceRegionCount; i++) {
    if (regions[i]) DisposeRgn(regions[i].get());
    regions[i] = nullptr;
  }
}

int32_t sxGetDeviceResolution(const StylerDevice* device) { return device->resolution; }

int16_t sxIsDefaultBackColor(const StylerGlobals* g, const RGBColor* color) {
  const RGBColor& d = g->default_page_color;
  return color->red == d.red && color->green == d.green && color->blue == d.blue;
}

void sxStandardPortProc(StylerDocument* doc, int16_t verb, StylerDevice* device, const RGBColor* color) {
  StylerGlobals* g = doc->globals.get();
  MemoryRef stack = device->port_stack.get();
  if (!stack) return;
  if (verb == kOpenBracket) {
    PortState* state = static_cast<PortState*>(AppendMemory(stack, 1, 0));
    std::memset(state, 0, sizeof *state);
    // The outer device is kept in the record, so nested brackets on different devices unwind one
    // by one.
    state->previous_device = g->current_device;
    g->current_device = device;
    GetPort(&state->saved_port);
    GrafPtr port = device->port.get();
    MacSetPort(port);
    // When no region can be made, the clip is stored as null and the close then leaves the port's
    // clip as it finds it.
    RgnHandle clip = NewRgn();
    if (clip) GetClip(clip);
    state->clip = clip;
    Rect bounds{};
    GetPortBounds(AsCPort(port), &bounds);
    state->port_origin = Point{bounds.top, bounds.left};
    GetPenState(&state->pen);
    state->text_font = GetPortTextFont(AsCPort(port));
    state->text_face = GetPortTextFace(AsCPort(port));
    state->text_point_size = GetPortTextSize(AsCPort(port));
    state->text_mode = GetPortTextMode(AsCPort(port));
    GetPortForeColor(AsCPort(port), &state->fore_color);
    GetPortBackColor(AsCPort(port), &state->back_color);
    UnuseMemory(stack);
    // A document with its own page colour sets a background at each open, the passed colour before
    // its own. Other documents change it just for a passed colour that differs from the default
    // page colour.
    if (doc->doc_info.info_flags & kInfoOwnsPageColor)
      RGBBackColor(color ? color : &doc->page_color);
    else if (color && !sxIsDefaultBackColor(g, color))
      RGBBackColor(color);
    return;
  }
  if (verb != kCloseBracket) return;
  int32_t n = GetMemorySize(stack);
  if (n <= 0) return;  // an unbalanced close: nothing is open
  PortState state;
  GetMemoryRecord(stack, n - 1, &state);
  g->current_device = state.previous_device;
  MacSetPort(device->port.get());
  // The origin goes back before the clip, since the saved clip is in the coordinates of the saved
  // origin. SetClip copies the region, so the saved one can be disposed right after.
  SetOrigin(state.port_origin.h, state.port_origin.v);
  if (state.clip) {
    SetClip(state.clip.get());
    DisposeRgn(state.clip.get());
  }
  SetPenState(&state.pen);
  TextMode(state.text_mode);
  TextFont(state.text_font);
  TextFace(state.text_face);
  TextSize(state.text_point_size);
  RGBForeColor(&state.fore_color);
  RGBBackColor(&state.back_color);
  // The caller's port comes back last because the calls above act on the current port, which has
  // to be the device's until then.
  if (state.saved_port) MacSetPort(state.saved_port.get());
  SetMemorySize(stack, n - 1);
}

void sxMachineInit(StylerGlobals* g) {
  FillDefaults(g);
  ApplyDefaultsResource(g);
  g->owns_ports = 1;
  // A failure inside the frame continues below it: shutdown gives back what was made so far, and
  // the error is raised again for the caller.
  NativeFailureFrame frame;
  if (SX_PROTECT(Mem(g), frame)) {
    GuestPtr<GrafPort> remembered;
    GetPort(&remembered);
    g->default_device.port = MakeOffscreenPort(g);
    g->measure_port = MakeOffscreenPort(g);
    MacSetPort(remembered.get());
    MemoryRef scratch = sxAllocateNewRef(Mem(g), 1, 24000, 6000, 0);
    g->scratch_ref = scratch;
    SetMemoryPurge(scratch, 160, 1);
    // The port's bits are read as an argument before sxInitDevice clears the very record that
    // holds them, so the port survives the clearing.
    sxInitDevice(g, int32_t(g->default_device.port.bits()), 0, &g->default_device);
    // The empty shape is made inside the frame too, so a failure there also gives back the ports.
    g->offscreen_state = 0;
    g->empty_shape = sxRectToShape(Mem(g), nullptr);
    sxSuccess(Mem(g));
    return;
  }
  sxMachineShutdown(g);
  sxFailure(Mem(g), kErrOutOfMemory, nullptr);
}

void sxMachineShutdown(StylerGlobals* g) {
  GrafPtr device_port = g->default_device.port.get();
  GrafPtr measure = g->measure_port.get();
  if (device_port) DisposePort(AsCPort(device_port));
  // If both fields hold the same port it is disposed once.
  if (measure && measure != device_port) DisposePort(AsCPort(measure));
  g->default_device.port = nullptr;
  g->measure_port = nullptr;
  DisposeRefField(g->scratch_ref);
  sxCloseDevice(g, &g->default_device);
  DisposeRefField(g->empty_shape);
  DisposeRefField(g->spare_ref_1622);
  DisposeRefField(g->spare_ref_1638);
  gMeasureNesting = 0;
}

void sxUseMeasurePort(StylerDocument* doc) {
  StylerGlobals* g = doc->globals.get();
  // The outermost begin saves the caller's port in the default device; inner ones leave it alone,
  // or they would save the measuring port over it.
  if (gMeasureNesting++ == 0) GetPort(&g->default_device.saved_port);
  MacSetPort(g->measure_port.get());
}

void sxEndMeasurePort(StylerDocument* doc) {
  StylerGlobals* g = doc->globals.get();
  // A surplus end does nothing, so the count cannot fall below zero.
  if (gMeasureNesting <= 0) return;
  if (--gMeasureNesting == 0) {
    MacSetPort(g->default_device.saved_port.get());
    g->default_device.saved_port = nullptr;
  }
}

void sxMachinePrintBegin(StylerDocument* doc, StylerDevice* target, int32_t, Rectangle*) {
  // A resolution the target already has is kept; 0 means it has none and takes the document's.
  if (target->resolution == 0) target->resolution = doc->resolution;
}

void sxMachinePrintEnd(StylerDocument*, StylerDevice*) {}

void ResetDeviceLayer() { gMeasureNesting = 0; }

}  // namespace textengine
