# Peer-to-peer D-Bus plumbing shared by the main program and the servers: the launcher and
# connector of the parent side, the listener of the server side, and the client wrappers.

# Generates a proxy class for the interface in `xml` (client side) and appends its sources to `var`.
function(lumira_dbus_proxy var xml className basename)
  set_source_files_properties(${xml} PROPERTIES CLASSNAME ${className} NO_NAMESPACE ON)
  qt_add_dbus_interface(${var} ${xml} ${basename})
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# Generates an adaptor class for the interface in `xml` (server side) that forwards every call to
# `parentClass`, declared in `include`, and appends its sources to `var`.
function(lumira_dbus_adaptor var xml include parentClass className basename)
  qt_add_dbus_adaptor(${var} ${xml} ${include} ${parentClass} ${basename} ${className})
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

set(LMIPC_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LMIPC_GENERATED)
lumira_dbus_proxy(LMIPC_GENERATED ${LMIPC_DIR}/ServerHost.xml ServerHostProxy ipc_serverhost_proxy)
lumira_dbus_adaptor(LMIPC_GENERATED ${LMIPC_DIR}/ServerHost.xml ipc/PeerSession.h ipc::PeerSession
  ServerHostAdaptor ipc_serverhost_adaptor)
lumira_dbus_proxy(LMIPC_GENERATED ${CMAKE_CURRENT_SOURCE_DIR}/dbus/clsLMHelp.xml ClsLMHelpProxy
  ipc_clslmhelp_proxy)

file(GLOB LMIPC_SOURCES CONFIGURE_DEPENDS ${LMIPC_DIR}/*.cpp)
add_library(lmipc STATIC ${LMIPC_SOURCES} ${LMIPC_GENERATED})
target_include_directories(lmipc PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(lmipc PUBLIC Qt6::DBus lmui)
