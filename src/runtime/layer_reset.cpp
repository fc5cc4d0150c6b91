#include "runtime/layer_reset.h"

#include "runtime/text/delimited_text.h"
#include "runtime/formula/formula_lexer.h"
#include "runtime/library_table.h"
#include "runtime/lines/line_procedures.h"
#include "runtime/lists/node_tree.h"
#include "runtime/object_code_calls.h"
#include "runtime/windows/progress_cursor.h"
#include "runtime/lists/string_lists.h"
#include "runtime/text/text_import.h"

namespace runtime {
// The placeholders' one-time traces, the progress cursor's frame and step counter, the resource
// cache's last type and id, the text scanner and importer, lib 82's key counter, the keyword index, the
// STR# 2000 handle, and the machine's own calls back in the seam.
void ResetLayer() {
  ResetPlaceholderTraces();
  ResetProgress();
  ResetStringLists();
  ResetDelimitedText();
  ResetTextImport();
  ResetLineProcedures();
  ResetFormulaLexer();
  ResetNodeTree();
  UseMachineCalls();
}
}  // namespace runtime
