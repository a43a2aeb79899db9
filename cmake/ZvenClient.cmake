# The client: every source of the client subsystems goes into one static library, so tests link
# exactly what the executable runs; main.cpp alone makes the executable.
find_package(glfw3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# The packet layer (datagram kinds, AES, the gate for server messages, the client message writers)
# is a library of its own: the game server and the test bots speak the same wire format without
# linking any window, GL or sound code.
set(packet_sources
  ${PROJECT_SOURCE_DIR}/src/net/packet.cpp
  ${PROJECT_SOURCE_DIR}/src/net/wire_reader.cpp
  ${PROJECT_SOURCE_DIR}/src/net/wire_writer.cpp)
add_library(zven_packet STATIC ${packet_sources})
target_include_directories(zven_packet PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zven_packet PUBLIC zven_bridge OpenSSL::Crypto)
zven_warnings(zven_packet)

file(GLOB client_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/ui/*.cpp
  ${PROJECT_SOURCE_DIR}/src/net/*.cpp
  ${PROJECT_SOURCE_DIR}/src/render/*.cpp
  ${PROJECT_SOURCE_DIR}/src/audio/*.cpp)
list(REMOVE_ITEM client_sources ${packet_sources})
add_library(zven_client STATIC ${client_sources})
target_include_directories(zven_client PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zven_client PUBLIC zven_packet zven_world zven_worldgen zven_bridge zven_gl glfw
  OpenSSL::Crypto PkgConfig::OPENAL PkgConfig::SNDFILE Threads::Threads)
zven_warnings(zven_client)

add_executable(zVenClient ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_link_libraries(zVenClient PRIVATE zven_client)
zven_warnings(zVenClient)
