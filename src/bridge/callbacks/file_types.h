// File types and creators for file-name extensions: ".dvx" is the application's own database, ".txt",
// ".htm" and their kind are text, and so on. The object code asks when it meets a file from the host's
// file system that carries no type of its own.
#pragma once

namespace bridge {

// Eight characters, a 4-character type then a 4-character creator (eight blanks: unknown), each ended
// by a NUL; static, so the object code can read it.
using TypeCreator = char[9];

// The 1-based index of the entry of `list` (texts ended by an empty one) equal to `text`, 0 for none.
int FindExtensionIndex(const char* text, const char* const* list);

// The type and creator for the extension of a length-prefixed file name: what follows its last ".",
// compared without regard to the case of A-Z. Eight blanks for a name without "." or an unknown
// extension; an extension too long for any entry is unknown at once.
const char* TypeCreatorForExtension(const unsigned char* name);

}  // namespace bridge
