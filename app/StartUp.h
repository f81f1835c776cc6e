// What the controller's start-up wires between the library and the application before
// the main form is created.
#pragma once

// The library's user messages (the geometry queryer's message sink) go to the
// application's message box (the platform's message hook).
void RouteLibraryMessages();
