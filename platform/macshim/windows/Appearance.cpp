// Theme backgrounds: the stand-in's own brush colours, set as port backgrounds.
#include "macshim/windows/Appearance.h"

#include "macshim/windows/WindowsInternal.h"

namespace macshim {
namespace {
struct BrushColor {
  ThemeBrush brush;
  UInt32 pixel;
};
// Searched from the top by brush, so the order carries no meaning; a brush without a row is
// reported as unknown.
constexpr BrushColor kBrushes[] = {
    {kThemeBrushWhite, 0xFFFFFF},
    {kThemeBrushBlack, 0x000000},
    {kThemeBrushSecondaryHighlightColor, 0xD4D4D4},
    {kThemeBrushPrimaryHighlightColor, 0xB4CCEC},
    {kThemeBrushDialogBackgroundActive, 0xE8E8E8},
    {kThemeBrushDialogBackgroundInactive, 0xF0F0F0},
    {kThemeBrushAlertBackgroundActive, 0xE8E8E8},
    {kThemeBrushAlertBackgroundInactive, 0xF0F0F0},
    {kThemeBrushModelessDialogBackgroundActive, 0xE8E8E8},
    {kThemeBrushModelessDialogBackgroundInactive, 0xF0F0F0},
    {kThemeBrushUtilityWindowBackgroundActive, 0xEEEEEE},
    {kThemeBrushUtilityWindowBackgroundInactive, 0xF4F4F4},
    {kThemeBrushListViewSortColumnBackground, 0xF0F0F0},
    {kThemeBrushListViewBackground, 0xFFFFFF},
    {kThemeBrushIconLabelBackground, 0xCCCCCC},
    {kThemeBrushListViewSeparator, 0xDDDDDD},
    {kThemeBrushChasingArrows, 0x000000},
    {kThemeBrushDragHilite, 0xB4CCEC},
    {kThemeBrushDocumentWindowBackground, 0xFFFFFF},
    {kThemeBrushFinderWindowBackground, 0xFFFFFF},
};
}  // namespace

// On an unknown brush the colour is left unwritten, so callers must test the result before using
// it. A null colour just asks whether the brush is known.
bool ThemeBrushColor(ThemeBrush brush, RGBColor* color) {
  for (const BrushColor& entry : kBrushes)
    if (entry.brush == brush) {
      if (color) *color = qd::ColorOf(entry.pixel);
      return true;
    }
  return false;
}

}  // namespace macshim

using namespace macshim;
using namespace macshim::wm;

// Works on whichever port is current; the depth and colour-device arguments are ignored.
OSStatus SetThemeBackground(ThemeBrush inBrush, SInt16, Boolean) {
  RGBColor color;
  if (!ThemeBrushColor(inBrush, &color)) return appearanceBadBrushIndexErr;
  RGBBackColor(&color);
  return noErr;
}

OSStatus SetThemeWindowBackground(WindowRef inWindow, ThemeBrush inBrush, Boolean inUpdate) {
  WindowState* state = Find(inWindow);
  if (!state) return errInvalidWindowPtr;
  RGBColor color;
  // Both the window and the brush are checked before anything is stored, so an error leaves the
  // window as it was.
  if (!ThemeBrushColor(inBrush, &color)) return appearanceBadBrushIndexErr;
  state->background = color;
  // RGBBackColor acts on the current port, so the window's port is made current for that one call
  // and the caller's port put back.
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  MacSetPort(inWindow);
  RGBBackColor(&color);
  MacSetPort(saved);
  // A hidden window only takes the new colour. For a visible one, erasing is limited to the part
  // of the content inside the shown region, while the whole content rectangle is handed to the
  // update.
  if (inUpdate && state->record->visible) {
    const BandRegion content = BandRegion::FromRect(ContentRect(*state));
    EraseContent(*state, qd::Combine(state->shown, content, qd::SetOp::Sect));
    AddToUpdate(*state, content);
  }
  return noErr;
}
