# The printing client's generated piece: the adaptor of the events object the client exports for
# the server's callback to call. Calls to the server keep the event loop running (the server may
# call back before it answers), so they go through ServerProcess::call rather than a proxy.
set(PRINTCLIENT_GENERATED)
lumira_dbus_adaptor(PRINTCLIENT_GENERATED
  ${CMAKE_SOURCE_DIR}/common/dbus/clsLMPrintCallbackEvents.xml printclient/LMPrintEvents.h
  LMPrintEvents ClsLMPrintCallbackEventsAdaptor clslmprintcallbackevents_adaptor)
target_sources(lumiralib PRIVATE ${PRINTCLIENT_GENERATED})
