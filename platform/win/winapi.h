// Everything the Windows stand-in offers, for code that uses several of its parts.
#pragma once
#include "win/debug_output.h"
#include "win/event_wait.h"
#include "win/kernel.h"
#include "win/message_box.h"
#include "win/profile.h"
#include "win/resources.h"
#include "win/win_types.h"
#include "win/window_manager.h"
