# Generates the OpenGL 3.3 core loader with Debian's glad generator at build time.
# Nothing is downloaded and the generated files are never committed.
find_program(GLAD_EXECUTABLE glad REQUIRED)
set(ZVEN_GLAD_DIR ${CMAKE_BINARY_DIR}/glad)
add_custom_command(
  OUTPUT ${ZVEN_GLAD_DIR}/src/gl.c ${ZVEN_GLAD_DIR}/include/glad/gl.h
  COMMAND ${GLAD_EXECUTABLE} --api gl:core=3.3 --reproducible --out-path ${ZVEN_GLAD_DIR} c > /dev/null
  COMMENT "Generating the OpenGL 3.3 core loader"
  VERBATIM)
add_library(zven_gl STATIC ${ZVEN_GLAD_DIR}/src/gl.c)
target_include_directories(zven_gl SYSTEM PUBLIC ${ZVEN_GLAD_DIR}/include)
target_link_libraries(zven_gl PUBLIC ${CMAKE_DL_LIBS})
