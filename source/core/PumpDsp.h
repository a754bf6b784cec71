#pragma once

// The engine's per-sample and per-block arithmetic, as plain functions that tests can drive
// without a host, one header per topic.
#include "PumpDspClock.h"
#include "PumpDspDelay.h"
#include "PumpDspGains.h"
#include "PumpDspKick.h"
#include "PumpDspMix.h"
