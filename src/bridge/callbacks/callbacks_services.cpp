// The callback that shapes its body's answer before it reaches the result slot.
#include "bridge/callbacks/callback_table.h"
#include "services/system_information.h"

// The drive letter is a byte; the object code reads it sign-extended to 16 bits.
void callbacks::GetCDROMLetter() {
  callbacks::frames::GetCDROMLetter::Return(int16_t(int8_t(CALLBACK_BODY(::FindCDROMDriveLetter)())));
}
