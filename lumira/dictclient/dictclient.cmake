# The dictionary client's generated pieces: the proxy of clsDictionary and the adaptor of the
# events object the client exports for the server to call.
set(DICTCLIENT_GENERATED)
lumira_dbus_proxy(DICTCLIENT_GENERATED ${CMAKE_SOURCE_DIR}/common/dbus/clsDictionary.xml
  ClsDictionaryProxy ipc_clsdictionary_proxy)
lumira_dbus_adaptor(DICTCLIENT_GENERATED ${CMAKE_SOURCE_DIR}/common/dbus/clsDictionaryEvents.xml
  dictclient/DictionaryEvents.h DictionaryEvents ClsDictionaryEventsAdaptor
  clsdictionaryevents_adaptor)
target_sources(lumiralib PRIVATE ${DICTCLIENT_GENERATED})
target_include_directories(lumiralib PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
