// Start-up and shutdown of the RastLib modules, in a fixed order: each module creates its
// global manager and fills its tables on start-up, and frees them on shutdown in reverse
// order. Called by InitializeCrossLibrary; safe to call more than once (counted).
#pragma once

void InitializeRastLib();
void FinalizeRastLib();
