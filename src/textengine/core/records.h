// The engine's fixed record layouts. The object code allocates, reads and passes most of these records
// from its own memory, and the document file saves several of them whole, so every size and offset is
// pinned here, byte for byte, little-endian, with 2-byte packing. Operations on them live in the folders
// that own them; the layouts sit at the bottom so that every layer can read the fields it needs.
//
// Procedure slots (hooks, style and paragraph procedures, file handler procedures) hold 4-byte values
// that the object code copies in and out unchanged; the engine calls a slot only through
// hooks.h, which runs only procedures it knows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "macshim/MacTypes.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/core/geometry.h"
#include "textengine/core/memory.h"

namespace textengine {

typedef MemoryRef Shape;
typedef MemoryRef StylerRef;
struct StylerGlobals;
struct StylerDocument;

// A MemoryRef (or Shape, or StylerRef) kept in a record: its 4-byte guest address.
typedef GuestHandle RefField;

// A procedure slot: the 4-byte value of a native procedure the engine knows, or whatever the object code
// stored there (kept, never jumped to).
struct __attribute__((packed)) ProcSlot {
  uint32_t raw;
};
static_assert(sizeof(ProcSlot) == 4);

#pragma pack(push, 2)

// ---- styles ----

struct FontInfo {
  uint8_t name[64];      // length-prefixed, or zero-terminated with kFontNameIsCString
  uint8_t alt_name[64];  // second name
  uint16_t font_flags;
  int16_t stored_130;
  int16_t family_id;
  int16_t alt_family_id;
  int16_t script;        // script code in the low 12 bits; 0x4000 non-Roman, 0x8000 right to left
  int16_t stored_138;
  int32_t font_type;     // 1 by default
  int32_t language;
  int32_t stored_148[9];
};
static_assert(sizeof(FontInfo) == 184 && offsetof(FontInfo, font_flags) == 128 && offsetof(FontInfo, family_id) == 132 &&
              offsetof(FontInfo, script) == 136 && offsetof(FontInfo, font_type) == 140 &&
              offsetof(FontInfo, language) == 144);

constexpr uint16_t kFontNameIsCString = 0x0001;
constexpr uint16_t kFontDefaultSubstituted = 0x0002;
constexpr uint16_t kFontNameResolved = 0x0004;
constexpr uint16_t kFontFamilyGiven = 0x0008;
constexpr uint16_t kFontAltNameInUse = 0x0020;
constexpr uint16_t kFontAltNameIsCString = 0x0040;
constexpr uint16_t kFontNotSaved = 0x0080;

// The 15 style procedures, in slot order.
enum StyleProcSlot : int {
  kStyleInitProc, kStyleInstallProc, kStyleMeasureProc, kStyleMergeProc, kStyleCharTypeProc, kStyleDrawProc,
  kStyleDuplicateProc, kStyleDisposeProc, kStyleChangeProc, kStyleSaveProc, kStyleCopyNotifyProc,
  kStyleDeleteNotifyProc, kStyleInsertCheckProc, kStyleClickProc, kStyleActivateProc, kStyleProcCount
};
struct StyleProcs {
  ProcSlot slot[kStyleProcCount];
};
static_assert(sizeof(StyleProcs) == 60);

// Style slots (StyleInfo::styles), on when nonzero.
enum StyleSlot : int {
  kBold, kItalic, kUnderline, kOutline, kShadow, kCondense, kExtend, kDoubleUnderline, kWordUnderline,
  kDottedUnderline, kHidden, kStrikeout, kSuperscript, kSubscript, kAllCaps = 15, kAllLower, kSmallCaps,
  kOverline, kBoxed, kSizeScaleA, kSheetOverlay, kSizeScaleB = 23, kInverted, kStyleSlotCount = 32
};

struct StyleInfo {
  int16_t font_index;  // -1 = record 0
  int16_t styles[kStyleSlotCount];
  int16_t char_bytes;  // bytes per character minus 1
  int16_t stored_68;
  int16_t ascent;
  int16_t descent;
  int16_t leading;
  int16_t relative_super_sub;
  int16_t stored_78[4];
  uint16_t fg_color[4];
  uint16_t bg_color[4];
  uint32_t class_bits;
  int32_t style_sheet_id;
  int32_t small_caps_index;
  uint32_t face_bits;
  int32_t not_stored_118;
  int32_t sheet_taken_122;
  int32_t point_size;  // Fixed 16.16; 0 means 12 points
  int32_t stored_130;
  int32_t italic_extra;
  int32_t top_extra;
  int32_t bottom_extra;
  int32_t space_extra;  // Fixed 16.16
  int32_t char_extra;   // Fixed 16.16
  int32_t user_data;
  int32_t user_data2;
  int32_t stored_162[3];
  int32_t embed_stored_174[3];
  ProcSlot embed_proc;
  int32_t embed_proc_refcon;
  int32_t embed_refcon;
  int32_t embed_serial;
  RefField embed_ref;
  int32_t stored_206;
  StyleProcs procs;
  uint32_t style_flags;
  int32_t use_count;
};
static_assert(sizeof(StyleInfo) == 278 && offsetof(StyleInfo, char_bytes) == 66 && offsetof(StyleInfo, ascent) == 70 &&
              offsetof(StyleInfo, relative_super_sub) == 76 && offsetof(StyleInfo, fg_color) == 86 &&
              offsetof(StyleInfo, bg_color) == 94 && offsetof(StyleInfo, class_bits) == 102 &&
              offsetof(StyleInfo, style_sheet_id) == 106 && offsetof(StyleInfo, small_caps_index) == 110 &&
              offsetof(StyleInfo, face_bits) == 114 && offsetof(StyleInfo, point_size) == 126 &&
              offsetof(StyleInfo, italic_extra) == 134 && offsetof(StyleInfo, top_extra) == 138 &&
              offsetof(StyleInfo, space_extra) == 146 && offsetof(StyleInfo, char_extra) == 150 &&
              offsetof(StyleInfo, user_data) == 154 && offsetof(StyleInfo, embed_proc) == 186 &&
              offsetof(StyleInfo, embed_proc_refcon) == 190 && offsetof(StyleInfo, embed_refcon) == 194 &&
              offsetof(StyleInfo, embed_serial) == 198 && offsetof(StyleInfo, embed_ref) == 202 &&
              offsetof(StyleInfo, procs) == 210 && offsetof(StyleInfo, style_flags) == 270 &&
              offsetof(StyleInfo, use_count) == 274);
// Two styles are the same style when these first bytes are equal.
constexpr size_t kStyleCompareBytes = offsetof(StyleInfo, style_flags);

// StyleInfo::class_bits
enum : uint32_t {
  kClassNeverHighlighted = 0x00000001,
  kClassNoLineBreak = 0x00000002,
  kClassMarkSelectPoints = 0x00000004,
  kClassMovesWhole = 0x00000008,
  kClassMergeReplaced = 0x00000010,
  kClassHidden = 0x00000020,
  kClassKeepsMouseSelection = 0x00000040,
  kClassInvisible = 0x00000100,
  kClassWantsNotify = 0x00000200,
  kClassScriptNonRoman = 0x00000400,
  kClassWantsActivate = 0x00000800,
  kClassScriptDoubleByte = 0x00001000,
  kClassNoCaseChange = 0x00002000,
  kClassScriptRightToLeft = 0x00004000,
  kClassNotSaved = 0x00080000,
  kClassNotDrawn = kClassHidden | kClassInvisible,
};

struct TabStop {
  int32_t tab_type;  // kind in the low 12 bits: 1 left, 2 centre, 3 right, 4 decimal; 0 none
  int32_t leader;    // leader character in the low byte
  int32_t tab_position;
  int32_t tab_refcon;
};
static_assert(sizeof(TabStop) == 16);

enum ParProcSlot : int {
  kParDrawProc, kParTabProc, kParTabLeaderProc, kParDuplicateProc, kParDisposeProc, kParChangeProc, kParProcCount
};
struct ParProcs {
  ProcSlot slot[kParProcCount];
};
static_assert(sizeof(ParProcs) == 24);

constexpr int kMaxTabs = 32;
struct ParInfo {
  int16_t justification;
  int16_t stored_2;
  int16_t par_flags;
  int16_t stored_6[4];
  int16_t num_tabs;
  TabStop tabs[kMaxTabs];
  int32_t par_sheet_id;
  int32_t def_tab_space;
  int32_t left_indent;
  int32_t right_indent;
  int32_t first_indent;
  int32_t line_spacing;  // Fixed 16.16; 0 = single
  int32_t extra_leading;
  int32_t fixed_height;
  int32_t min_height;
  int32_t space_before;
  int32_t space_after;
  int32_t inset_left;
  int32_t inset_right;
  int32_t user_data2;
  int32_t user_data;
  uint8_t stored_588[48];
  ParProcs procs;
  uint32_t par_record_flags;
  int32_t use_count;
};
static_assert(sizeof(ParInfo) == 668 && offsetof(ParInfo, num_tabs) == 14 && offsetof(ParInfo, tabs) == 16 &&
              offsetof(ParInfo, par_sheet_id) == 528 && offsetof(ParInfo, def_tab_space) == 532 &&
              offsetof(ParInfo, left_indent) == 536 && offsetof(ParInfo, line_spacing) == 548 &&
              offsetof(ParInfo, space_before) == 564 && offsetof(ParInfo, inset_right) == 576 &&
              offsetof(ParInfo, user_data) == 584 && offsetof(ParInfo, procs) == 636 &&
              offsetof(ParInfo, par_record_flags) == 660 && offsetof(ParInfo, use_count) == 664);
constexpr size_t kParCompareBytes = offsetof(ParInfo, par_record_flags);

struct StyleRun {
  int32_t offset;
  uint16_t index;
};
static_assert(sizeof(StyleRun) == 6);

struct SelectPair {
  int32_t begin;
  int32_t end;
};
static_assert(sizeof(SelectPair) == 8);

struct StyleWalk {
  int32_t offset;
  GuestPtr<StyleInfo> cur_style;
  GuestPtr<ParInfo> cur_par;
  GuestPtr<FontInfo> cur_font;
  GuestPtr<StyleRun> next_style_run;
  GuestPtr<StyleRun> next_par_run;
  GuestPtr<StyleRun> cur_style_run;
  GuestPtr<StyleRun> cur_par_run;
  GuestPtr<StyleInfo> style_base;
  GuestPtr<ParInfo> par_base;
  GuestPtr<FontInfo> font_base;
  int32_t cur_font_index;  // -3 = none yet
  int32_t text_size;
  StyleInfo work_style;
};
static_assert(sizeof(StyleWalk) == 330 && offsetof(StyleWalk, font_base) == 40 && offsetof(StyleWalk, work_style) == 52);

// ---- selection ----

struct SelectPoint {
  int32_t offset;
  int32_t unit_begin;
  int32_t unit_end;
  int32_t point_v;
  int32_t point_h;
  uint16_t line_index;
  uint16_t select_flags;
  int32_t line_offset;
  int32_t caret_h;
  int32_t alt_caret_h;
};
static_assert(sizeof(SelectPoint) == 36 && offsetof(SelectPoint, line_offset) == 24);

// select_flags of a SelectPoint.
constexpr uint16_t SELECT_STALE = 0x0001;           // the cached location is out of date
constexpr uint16_t SELECT_LINE_END = 0x0002;        // an offset at a line break ends the line before
constexpr uint16_t SELECT_COLUMN = 0x0004;          // a column (rectangular) range
constexpr uint16_t SELECT_COLUMN_EXTEND = 0x0008;   // with SELECT_COLUMN, made with the modifier 0x80
constexpr uint16_t SELECT_BY_UNITS = 0x0010;        // the range grows by whole units
constexpr uint16_t SELECT_IN_CLASS_STYLE = 0x0020;  // the point lies in a class style (class-info 0x0004)

// Selection modifiers (sxSetSelection, sxExtendSelection, mouse tracking).
constexpr int16_t EXTEND_SELECTION = 0x01;
constexpr int16_t WORD_SELECT = 0x02;
constexpr int16_t PARAGRAPH_SELECT = 0x04;
constexpr int16_t LINE_SELECT = 0x08;
constexpr int16_t COLUMN_SELECT = 0x10;
constexpr int16_t ADD_SELECTION = 0x20;
constexpr int16_t STYLE_CLASS_SELECT = 0x40;
constexpr int16_t CONTROL_WORD_SELECT = 0x80;
constexpr int16_t kHitWholeChars = 0x100;  // mouse tracking hit-tests by whole characters

// ---- layout ----

struct LineStart {
  uint16_t offset;  // relative to the block's begin
  int16_t piece_extra;
  int16_t baseline;
  uint16_t line_flags;
  int32_t container;
  Rectangle bounds;
};
static_assert(sizeof(LineStart) == 28 && offsetof(LineStart, container) == 8 && offsetof(LineStart, bounds) == 12);

struct Textblock {
  int32_t begin;
  int32_t end;
  Rectangle bounds;
  RefField text;
  RefField lines;
  uint16_t block_flags;
  uint16_t unused_34;
  int16_t num_lines;
  int16_t num_pars;
  int32_t first_line_num;
  int32_t first_par_num;
  LineStart last_line;
  RefField extra_ref;
  int32_t saved_long;
};
static_assert(sizeof(Textblock) == 84 && offsetof(Textblock, text) == 24 && offsetof(Textblock, block_flags) == 32 &&
              offsetof(Textblock, num_lines) == 36 && offsetof(Textblock, first_line_num) == 40 &&
              offsetof(Textblock, last_line) == 48 && offsetof(Textblock, extra_ref) == 76 &&
              offsetof(Textblock, saved_long) == 80);

// ---- files ----

struct FileHandler {
  int16_t key;
  int16_t handler_flags;  // 3 when made
  ProcSlot read_handler;
  ProcSlot write_handler;
  ProcSlot read_proc;
  ProcSlot write_proc;
};
static_assert(sizeof(FileHandler) == 20);

// ---- drawing ----

// Device flags: which of the device's regions take part in clipping.
constexpr int32_t kDevicePageRegion = 1;
constexpr int32_t kDeviceExcludeRegion = 2;
constexpr int32_t kDeviceRepeatingPages = 4;

// A region handle kept in a record.
typedef GuestPtr<GuestPtr<Region>> RgnField;

struct StylerDevice {
  GuestPtr<GrafPort> port;
  uint32_t reserved_4;
  RgnField vis_rgn;      // the visible area
  RgnField page_rgn;     // the page area
  RgnField exclude_rgn;  // the exclusion area
  RgnField clip_rgn;     // built for one drawing operation
  RgnField scroll_rgn;   // uncovered by bit scrolling and not yet redrawn
  RgnField scratch_rgn;
  uint8_t reserved_32[8];
  RGBColor bk_color;
  uint16_t bk_spare;
  LongPoint origin;        // added to document coordinates when drawing
  LongPoint built_scroll;  // the scroll the regions were last built for
  uint8_t built_scroll_extra[8];
  uint8_t reserved_72[12];
  uint32_t machine_ref;
  int32_t flags;
  GuestPtr<GrafPort> saved_port;  // default device only: the port saved while measuring
  uint8_t reserved_96[8];
  RefField port_stack;  // PortState records
  uint8_t reserved_108[8];
  int32_t resolution;   // high 16 bits vertical, low 16 bits horizontal, dots per inch
  uint8_t reserved_120[24];
};
static_assert(sizeof(StylerDevice) == 144 && offsetof(StylerDevice, vis_rgn) == 8 &&
              offsetof(StylerDevice, scratch_rgn) == 28 && offsetof(StylerDevice, bk_color) == 40 &&
              offsetof(StylerDevice, origin) == 48 && offsetof(StylerDevice, built_scroll) == 56 &&
              offsetof(StylerDevice, machine_ref) == 84 && offsetof(StylerDevice, flags) == 88 &&
              offsetof(StylerDevice, saved_port) == 92 && offsetof(StylerDevice, port_stack) == 104 &&
              offsetof(StylerDevice, resolution) == 116);
constexpr int32_t kDefaultResolution = 0x00480048;  // 72 by 72 dots per inch

// One open drawing bracket of a device (the device's port_stack).
struct PortState {
  GuestPtr<GrafPort> saved_port;
  GuestPtr<StylerDevice> previous_device;
  RgnField clip;
  Point port_origin;
  PenState pen;
  int16_t text_mode;
  int16_t text_font;
  uint8_t text_face;
  uint8_t unused_37;
  int16_t text_point_size;
  RGBColor fore_color;
  RGBColor back_color;
  uint8_t reserved_54[18];
};
static_assert(sizeof(PortState) == 72);

// ---- the document procedures ----

enum HookSlot : int {
  kLineHook, kLineProc, kJustifyProc, kLineBoundsProc, kPieceLimitProc, kLineBreakProc, kHiliteShapeProc,
  kHiliteDrawProc, kTextblockProc, kBreakBlockProc, kCursorProc, kIdleProc, kPointProc, kFontInitProc,
  kInvisiblesProc, kScrollProc, kScrollNotifyProc, kScrollDrawNotifyProc, kDrawPageProc, kOffscreenProc,
  kWaitProc, kUndoProc, kParBoundaryProc, kContainerProc, kSmartQuoteProc, kPaginateProc, kOffsetsShiftedProc,
  kDragNotifyProc, kPortProc, kPageMarginsProc, kCharInfoFilterProc, kUnusedHook31, kInsertQueryProc,
  kHookCount
};
struct StylerHooks {
  ProcSlot slot[kHookCount];
};
static_assert(sizeof(StylerHooks) == 132);

// ---- document information ----

struct DocInfo {
  int32_t info_flags;
  int32_t kept_4;
  int16_t exclusion_inset;
  int16_t scroll_inset;
  int16_t kept_12;
  int16_t visible_pages;
  int32_t page_extra;
  int16_t paginate_limit_a;
  int16_t paginate_limit_b;
  LongPoint repeat_gap;
  Rectangle kept_32[3];
  int32_t max_line_chars;
  uint8_t kept_84[128];
  RefField info_refs[6];
  int32_t kept_236;
  RefField info_ref_7;
  int32_t kept_244[7];
  int32_t kept_272[8];
  uint32_t host_hook_handle;
};
static_assert(sizeof(DocInfo) == 308 && offsetof(DocInfo, exclusion_inset) == 8 && offsetof(DocInfo, visible_pages) == 14 &&
              offsetof(DocInfo, paginate_limit_a) == 20 && offsetof(DocInfo, repeat_gap) == 24 &&
              offsetof(DocInfo, max_line_chars) == 80 && offsetof(DocInfo, info_refs) == 212 &&
              offsetof(DocInfo, info_ref_7) == 240 && offsetof(DocInfo, host_hook_handle) == 304);

// info_flags
constexpr int32_t kInfoRepeatDown = 0x0001;
constexpr int32_t kInfoRepeatAcross = 0x0002;
constexpr int32_t kInfoRepeating = 0x0003;
constexpr int32_t kInfoOverflowRequest = 0x0004;
constexpr int32_t kInfoLinePastBottom = 0x0010;
constexpr int32_t kInfoPagesNeverClip = 0x0040;
constexpr int32_t kInfoCaretRelative = 0x0400;
constexpr int32_t kInfoOwnsPageColor = 0x10000000;

// ---- the engine's globals ----

struct StylerGlobals {
  GuestPtr<MemoryGlobals> mem_globals;
  int32_t unread_4;  // 48000
  int32_t max_block_size;
  int32_t min_exclusion_width;
  int32_t default_tab_space;
  int16_t control_chars[14];
  uint8_t special_chars[16][4];  // length-prefixed one-character strings
  int16_t invisibles_font;       // font family of the invisible-character symbols, 0 = the system's
  uint8_t unused_114[6];
  ProcSlot embed_callback;
  FontInfo default_font;
  StyleInfo default_style;
  ParInfo default_par;
  RGBColor page_color;
  uint16_t page_color_spare;
  RGBColor default_page_color;
  uint16_t default_page_color_spare;
  StylerHooks standard_hooks;
  ProcSlot embed_read_hook;
  RefField file_handlers;
  RefField empty_shape;
  GuestPtr<StylerDevice> current_device;
  StylerDevice default_device;
  Rectangle offscreen_target;
  Rectangle offscreen_bounds;
  RefField scratch_ref;
  int16_t offscreen_state;  // -1 band requested, 0 idle, 1 band drawn offscreen
  int16_t owns_ports;
  uint8_t unused_1602[4];
  GuestPtr<GrafPort> measure_port;
  uint8_t unused_1610[12];
  RefField spare_ref_1622;
  uint8_t unused_1626[4];
  ProcSlot notify_proc;
  uint8_t unused_1634[4];
  RefField spare_ref_1638;
};
static_assert(sizeof(StylerGlobals) == 1642);
static_assert(offsetof(StylerGlobals, max_block_size) == 8 && offsetof(StylerGlobals, control_chars) == 20 &&
              offsetof(StylerGlobals, special_chars) == 48 && offsetof(StylerGlobals, invisibles_font) == 112 &&
              offsetof(StylerGlobals, embed_callback) == 120 && offsetof(StylerGlobals, default_font) == 124 &&
              offsetof(StylerGlobals, default_style) == 308 && offsetof(StylerGlobals, default_par) == 586 &&
              offsetof(StylerGlobals, page_color) == 1254 && offsetof(StylerGlobals, default_page_color) == 1262 &&
              offsetof(StylerGlobals, standard_hooks) == 1270 && offsetof(StylerGlobals, embed_read_hook) == 1402 &&
              offsetof(StylerGlobals, file_handlers) == 1406 && offsetof(StylerGlobals, empty_shape) == 1410 &&
              offsetof(StylerGlobals, current_device) == 1414 && offsetof(StylerGlobals, default_device) == 1418 &&
              offsetof(StylerGlobals, offscreen_target) == 1562 && offsetof(StylerGlobals, offscreen_bounds) == 1578 &&
              offsetof(StylerGlobals, scratch_ref) == 1594 && offsetof(StylerGlobals, offscreen_state) == 1598 &&
              offsetof(StylerGlobals, owns_ports) == 1600 && offsetof(StylerGlobals, measure_port) == 1606 &&
              offsetof(StylerGlobals, spare_ref_1622) == 1622 && offsetof(StylerGlobals, notify_proc) == 1630 &&
              offsetof(StylerGlobals, spare_ref_1638) == 1638);

// Control characters, by their index in control_chars.
enum ControlChar : int {
  kParBreakChar, kLineBreakChar, kTabChar, kSoftHyphenChar, kBackspaceChar, kPageBreakChar, kContainerBreakChar,
  kLeftArrowChar, kRightArrowChar, kUpArrowChar, kDownArrowChar, kForwardDeleteChar, kEscapeChar
};

// ---- the document ----

// Character-location cache entry: positions and types of one block.
struct CharLocCache {
  RefField positions;  // 4-byte records
  RefField types;      // 2-byte records
  int32_t begin;       // -1 = empty
  int32_t end;
};
static_assert(sizeof(CharLocCache) == 16);

constexpr int kSubRefCount = 16;
constexpr int kExtraTabsSubRef = 11;
constexpr int kExtraStructuresSubRef = 14;
constexpr int kCaseBufferSubRef = 15;

struct StylerDocument {
  GuestPtr<StylerGlobals> globals;
  int32_t version;  // 0x00010012
  int32_t layout_state;
  int32_t author;
  int32_t attributes;
  int32_t attributes2;
  int32_t owner_kind;
  RefField owner_ref;
  int32_t text_size;
  SelectPair saved_pair_a;
  SelectPair saved_pair_b;
  int32_t tab_base;
  LongPoint logical_scroll;
  LongPoint previous_scroll;
  LongPoint scroll_pos;
  LongPoint caret_memory;
  LongPoint caret_rel;
  Rectangle doc_bounds;
  int32_t saved_long_a;
  int32_t saved_long_b;
  int32_t saved_long_c;
  ScaleFactor scale;
  RGBColor page_color;
  uint16_t page_color_spare;
  int32_t resolution;
  int32_t scale_as_set;
  int16_t scroll_unit_h;
  int16_t scroll_unit_v;
  int16_t scroll_append_h;
  int16_t scroll_append_v;
  int16_t last_value_h;
  int16_t last_value_v;
  int16_t last_max_h;
  int16_t last_max_v;
  int16_t insert_style;
  uint16_t num_selections;
  int16_t pending_key_mode;
  int32_t align_mask_h;
  int32_t align_mask_v;
  int32_t paint_state[4];
  StylerDevice device;
  ScaleFactor view_scale;
  int32_t draw_nesting[2];
  RefField own_ref;
  RefField select_list;
  RefField vis_area;
  RefField exclude_area;
  RefField page_area;
  RefField hilite_shape;
  RefField hilite_shape_2;
  int32_t paginate_break;
  LongPoint vis_top_left;
  RefField textblocks;
  RefField textblocks_at_creation;
  RefField styles;
  RefField pars;
  RefField fonts;
  RefField style_runs;
  RefField par_runs;
  StylerHooks hooks;
  CharLocCache char_loc_cache[2];
  int32_t edit_bytes;
  int32_t paginate_long;
  RefField merge_copy;
  int32_t change_ctr;
  int32_t memory_id;
  RefField key_buffer;
  RefField pair_list;
  RefField exclusion_refcons;
  DocInfo doc_info;
  RefField container_refcons;
  int32_t insert_override;
  int32_t direction;  // -1 right to left, 1 left to right
  int32_t lock_id;
  int32_t embed_counter;
  int32_t saved_long_d;
  int32_t saved_long_e;
  RefField sub_refs[kSubRefCount];
  // Fields the drawing, caret and pagination code keep beside the saved ones.
  Rectangle text_extent;
  int32_t caret_tick;
  int32_t overflow_size;
  int32_t text_top;
  int32_t reserved_1054;  // paginate_break is the one forced-break field
  uint8_t reserved_1058[6];
};
static_assert(offsetof(StylerDocument, device) == 198 && offsetof(StylerDocument, hooks) == 430 &&
              offsetof(StylerDocument, doc_info) == 626 && offsetof(StylerDocument, sub_refs) == 962 &&
              offsetof(StylerDocument, text_extent) == 1026);
static_assert(sizeof(StylerDocument) == 1064);

constexpr int32_t kDocumentVersion = 0x00010012;

// attributes
constexpr int32_t kAttrRelayOnChange = 0x00000001;
constexpr int32_t kAttrReadOnly = 0x00000008;  // no typing, no caret
// Word selections leave their trailing blanks out, so style ranges are taken as they stand.
constexpr int32_t kAttrWordsWithoutBlanks = 0x00001000;
constexpr int32_t kAttrNoScrollOffset = 0x00000010;
constexpr int32_t kAttrCountLines = 0x00000020;
constexpr int32_t kAttrHideHidden = 0x00000040;
constexpr int32_t kAttrNoClipIntersect = 0x00000200;
constexpr int32_t kAttrScaledDrawing = 0x00080000;
constexpr int32_t kAttrOffscreenDrawing = 0x00100000;
constexpr int32_t kAttrPrinting = 0x00200000;  // also: no region upkeep, no clipping
constexpr int32_t kAttrSharedDevice = 0x00800000;
constexpr int32_t kAttrPaginationChanged = 0x02000000;
constexpr int32_t kAttrRebuildRegions = 0x04000000;
constexpr int32_t kAttrReading = 0x20000000;
constexpr int32_t kAttrChanged = int32_t(0x80000000u);
// attributes2: the text blocks are not normalised after edits and unused style records are not purged.
constexpr int32_t kAttr2NoTidyUp = 0x00001000;

#pragma pack(pop)
}  // namespace textengine
