// The scripts of the demo data, as text: the engine's start-up library and the bloom pulse that a
// scripted component runs.
#pragma once

// "_engine:qzcommon.lua": coroutine contexts by id, coroutines started in the current context and
// resumed by its per-frame update, installed through the host's five reference setters.
const char* DemoCommonScript();
// Starts a coroutine that changes the bloom amount a little every frame.
const char* DemoBloomPulseScript();
