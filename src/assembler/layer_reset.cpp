/*
 * Hands the whole layer's reset to ResetAssembler and keeps no state itself.
 */
#include "assembler/layer_reset.h"

#include "assembler/assembler.h"

namespace assembler {
void ResetLayer() { ResetAssembler(); }
}  // namespace assembler
