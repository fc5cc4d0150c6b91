// The Appearance calls for theme backgrounds: a brush stands for a colour of the stand-in's own simple
// theme (light gray dialogs, white documents and lists), set as a port's background colour.
#pragma once
#include "macshim/windows/Windows.h"

typedef SInt16 ThemeBrush;

enum : ThemeBrush {
  kThemeBrushWhite = -6,
  kThemeBrushBlack = -5,
  kThemeBrushSecondaryHighlightColor = -4,
  kThemeBrushPrimaryHighlightColor = -3,
  kThemeBrushDialogBackgroundActive = 1,
  kThemeBrushDialogBackgroundInactive = 2,
  kThemeBrushAlertBackgroundActive = 3,
  kThemeBrushAlertBackgroundInactive = 4,
  kThemeBrushModelessDialogBackgroundActive = 5,
  kThemeBrushModelessDialogBackgroundInactive = 6,
  kThemeBrushUtilityWindowBackgroundActive = 7,
  kThemeBrushUtilityWindowBackgroundInactive = 8,
  kThemeBrushListViewSortColumnBackground = 9,
  kThemeBrushListViewBackground = 10,
  kThemeBrushIconLabelBackground = 11,
  kThemeBrushListViewSeparator = 12,
  kThemeBrushChasingArrows = 13,
  kThemeBrushDragHilite = 14,
  kThemeBrushDocumentWindowBackground = 15,
  kThemeBrushFinderWindowBackground = 16,
};

enum : OSStatus { appearanceBadBrushIndexErr = -30560 };

// The current port's background colour becomes the brush's. Depth and colour device do not matter here.
OSStatus SetThemeBackground(ThemeBrush inBrush, SInt16 inDepth, Boolean inIsColorDevice);
// The window's background (what exposed content is erased with, and its port's background colour);
// inUpdate erases the visible content and adds the whole content to the update region.
OSStatus SetThemeWindowBackground(WindowRef inWindow, ThemeBrush inBrush, Boolean inUpdate);

namespace macshim {
// The brush's colour; false for a brush the theme does not know.
bool ThemeBrushColor(ThemeBrush brush, RGBColor* color);
}  // namespace macshim
