/*
 * Starts ten libraries over one after another, from runtime down to win. A new library needs both
 * its include and a call here, placed before the layers it uses.
 */
#include "support/layers.h"

#include "assembler/layer_reset.h"
#include "bridge/layer_reset.h"
#include "display/layer_reset.h"
#include "host/layer_reset.h"
#include "macshim/LayerReset.h"
#include "runtime/layer_reset.h"
#include "services/layer_reset.h"
#include "textengine/layer_reset.h"
#include "vm/layer_reset.h"
#include "win/layer_reset.h"

namespace test {

void ResetLayers() {
  runtime::ResetLayer();
  bridge::ResetLayer();
  assembler::ResetLayer();
  textengine::ResetLayer();
  host::ResetLayer();
  services::ResetLayer();
  vm::ResetLayer();
  display::ResetLayer();
  macshim::ResetLayer();
  win::ResetLayer();
}

}  // namespace test
