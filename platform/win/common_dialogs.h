// The common file dialogs (open and save), their explorer-style hooks and child templates, and the
// dialog-item calls that hooks use.
//
// The dialog itself is the file chooser that the Toolbox stand-in installs (file_chooser.h): this layer
// turns the request into the chooser's terms, keeps the dialog's windows (the dialog, and the child
// dialog made from the caller's template, with a window for each of its controls, so that a hook works
// on them as on any dialog), calls the hook and answers its messages. Paths are the host's own paths.
//
// The request is the 76-byte record of the 32-bit interface. A child template is given as data: with
// OFN_ENABLETEMPLATEHANDLE, hInstance points to a DialogTemplateData (the stand-in has no resource
// compiler). The hook gets WM_INITDIALOG (lParam: the request), WM_COMMAND for the child's controls
// (BN_CLICKED after an automatic box has changed its state) and WM_NOTIFY with an OFNOTIFYA for
// CDN_INITDONE, CDN_SELCHANGE, CDN_FILEOK (after the overwrite prompt was answered yes) and
// CDN_TYPECHANGE; a nonzero answer to CDN_FILEOK keeps the dialog open. Messages posted to the dialog
// (PostMessageA) are delivered after the hook returns.
#pragma once
#include "guest/GuestPtr.h"
#include "win/win_types.h"

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

#pragma pack(push, 2)
struct OPENFILENAMEA {
  DWORD lStructSize;  // 76
  GuestPtr<HWND__> hwndOwner;
  GuestPtr<HINSTANCE__> hInstance;  // with OFN_ENABLETEMPLATEHANDLE: the child template's data
  GuestPtr<const char> lpstrFilter;
  GuestPtr<char> lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // one-based; 0 takes the first
  GuestPtr<char> lpstrFile;
  DWORD nMaxFile;
  GuestPtr<char> lpstrFileTitle;
  DWORD nMaxFileTitle;
  GuestPtr<const char> lpstrInitialDir;
  GuestPtr<const char> lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  GuestPtr<const char> lpstrDefExt;
  DWORD lCustData;
  GuestProc<UINT_PTR(HWND, UINT, WPARAM, LPARAM)> lpfnHook;
  GuestPtr<const char> lpTemplateName;
};
#pragma pack(pop)
static_assert(sizeof(OPENFILENAMEA) == 76 && offsetof(OPENFILENAMEA, Flags) == 52);
static_assert(offsetof(OPENFILENAMEA, lpstrDefExt) == 60 && offsetof(OPENFILENAMEA, lpTemplateName) == 72);
typedef OPENFILENAMEA* LPOPENFILENAMEA;

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
struct OFNOTIFYA {
  NMHDR hdr;
  OPENFILENAMEA* lpOFN;
  LPSTR pszFile;
};

// A child template as data: its size and font, and its controls ("BUTTON", "EDIT", "STATIC"), with
// places and sizes in dialog units.
struct DialogItemTemplateData {
  WORD id;
  const char* className;
  const char* text;
  DWORD style;
  short x, y, cx, cy;
};
struct DialogTemplateData {
  short cx, cy;
  const char* font;
  WORD pointSize;
  const DialogItemTemplateData* items;
  int count;
};

enum : DWORD {
  OFN_READONLY = 0x1,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_NOCHANGEDIR = 0x8,
  OFN_ENABLEHOOK = 0x20,
  OFN_ENABLETEMPLATE = 0x40,
  OFN_ENABLETEMPLATEHANDLE = 0x80,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_EXPLORER = 0x80000,
  OFN_ENABLESIZING = 0x800000,
};
enum : UINT { WM_NOTIFY = 0x004E, WM_INITDIALOG = 0x0110, WM_GETTEXT = 0x000D };
enum : UINT { CDM_FIRST = WM_USER + 100, CDM_GETSPEC = CDM_FIRST };
enum : UINT {
  CDN_INITDONE = UINT(-601),
  CDN_SELCHANGE = UINT(-602),
  CDN_FOLDERCHANGE = UINT(-603),
  CDN_FILEOK = UINT(-606),
  CDN_TYPECHANGE = UINT(-607),
};
enum : DWORD {
  CDERR_STRUCTSIZE = 0x0001,
  CDERR_INITIALIZATION = 0x0002,
  CDERR_NOTEMPLATE = 0x0003,
  CDERR_NOHOOK = 0x000B,
  FNERR_INVALIDFILENAME = 0x3002,
  FNERR_BUFFERTOOSMALL = 0x3003,
};
enum : DWORD {
  BS_PUSHBUTTON = 0x0,
  BS_CHECKBOX = 0x2,
  BS_AUTOCHECKBOX = 0x3,
  BS_3STATE = 0x5,
  BS_AUTO3STATE = 0x6,
  BS_TYPEMASK = 0xF,
  ES_AUTOHSCROLL = 0x80,
  SS_LEFT = 0x0,
};
enum : UINT { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
enum : UINT { BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1 };
enum : WORD { BN_CLICKED = 0, EN_CHANGE = 0x0300 };

// TRUE with the choice in lpstrFile (nFileOffset, nFileExtension and nFilterIndex set); FALSE on cancel
// (CommDlgExtendedError 0) or failure (its code).
BOOL GetOpenFileNameA(LPOPENFILENAMEA request);
BOOL GetSaveFileNameA(LPOPENFILENAMEA request);
DWORD CommDlgExtendedError();

// Dialog items: a dialog's child window with the id.
HWND GetDlgItem(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
