# kestrava_embed_description(TARGET RESOURCE DESCRIPTION BASE_DIR [FILES...])
#
# Compiles the text DESCRIPTION of a window into its stored description RESOURCE (e.g. TFORM1)
# in the build tree and makes TARGET, a static library that carries it as the Qt resource
# :/kestrava/descriptions/RESOURCE (kEmbeddedDescriptions in components/streaming/Resources.h).
# Programs and libraries link TARGET like any other library. The resource is stored
# uncompressed, so that it and TResData's bytes are read where they lie, and as a big resource,
# so that megabytes of data are not compiled as C++ source.
#
# File names in the description are taken from BASE_DIR. The step reruns when the description,
# the compiler, one of FILES or any file the description names changes (the depfile lists them,
# missing ones too, so a file that appears later also reruns it).
function(kestrava_embed_description target resource description base_dir)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_description)
  set(stream ${folder}/${resource})
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(
    OUTPUT ${stream}
    COMMAND kestrava-description --base-dir ${base_dir} --depfile ${stream}.d
            ${description} ${stream}
    DEPENDS kestrava-description ${description} ${ARGN}
    DEPFILE ${stream}.d
    COMMENT "Compiling ${description} into ${resource}"
    VERBATIM)
  set(qrc ${folder}/${target}.qrc)
  file(CONFIGURE OUTPUT ${qrc} CONTENT [[<RCC>
  <qresource prefix="/kestrava/descriptions">
    <file alias="@resource@">@stream@</file>
  </qresource>
</RCC>
]] @ONLY)
  qt6_add_big_resources(objects ${qrc} OPTIONS --no-compress)
  add_custom_target(${target}_objects DEPENDS ${objects})
  # The resource's object goes straight onto the link line of every program that links TARGET,
  # however indirectly, so its registration is never dropped as unreferenced.
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_objects)
  target_link_libraries(${target} INTERFACE ${objects} kestrava_streaming)
endfunction()
