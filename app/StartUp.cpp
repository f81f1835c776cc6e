/*
 * Gives the queryer singleton a sink that forwards each text to ShowMessage.
 */
#include "StartUp.h"

#include "FmxApplication.h"
#include "M2dQueryer.h"

void RouteLibraryMessages() {
  TM2dQueryer::Instance()->SetMessageSink([](const std::string& aText) { ShowMessage(aText); });
}
