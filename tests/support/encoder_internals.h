// The encoder's own header of the operations its instruction families share,
// for the tests of those operations (IsConstant, NormaliseIndexText). Product
// code outside the encoder never includes it.
#pragma once

#include "encoder/encoder_state.h"
