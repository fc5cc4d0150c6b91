// A small resource compiler: resource descriptions in text to a resource-file image.
//
//   # a comment runs to the end of the line
//   resource 'STR#' 2000 "Names" purgeable { strings { "first" "second" } }
//
// A resource is its type (four characters in single quotes), its id, an optional name, optional
// attributes (sysheap purgeable locked protected preload) and a body in braces. The body is a list of
// items, each appending bytes; numbers are written in host byte order, as the program reads them:
//
//   int8 N   int16 N   int32 N       N decimal, 0x hexadecimal, negative, or 'ABCD'
//   type 'ABCD'                      a four-character code (int32)
//   pstring "text"                   length byte and text (at most 255 bytes)
//   cstring "text"   text "text"     text with a closing NUL / text alone
//   hex "00 1f a0"                   raw bytes (blanks ignored)
//   file "path"                      a file's bytes (path relative to the source's folder)
//   rect TOP LEFT BOTTOM RIGHT       four int16;   point V H: two int16
//   align N                          zero bytes up to a multiple of N
//   strings { "a" "b" ... }          string list: int16 count, then each as a pstring
//   alert T L B R ditl ID stages N   alert template
//   dialog T L B R proc N visible 0|1 goaway 0|1 refcon N ditl ID title "text"
//                                    dialog template (the title padded to an even length)
//   items { ITEM ... }               dialog item list; ITEM is a kind, a rectangle, an optional
//                                    `disabled`, then "text" (button checkbox radio statictext edittext)
//                                    or an id (control icon picture) or nothing (user)
//   menu ID "title" { item "text" [key 'K'] [mark N] [style N] [icon N] ... }
//                                    menu: id, 0 width and height, MDEF 0, all enabled, title, items
//
// Strings are UTF-8 in the source and Mac Roman in the file; \" \\ \n \r \t and \xHH escapes work.
#pragma once
#include <string>

namespace macshim {

// Compiles `source` into a file image. On failure returns false and sets `error` to
// "line N: what went wrong". `folder` is where `file` items are looked up.
bool CompileResources(const std::string& source, const std::string& folder, std::string* image,
                      std::string* error);

}  // namespace macshim
