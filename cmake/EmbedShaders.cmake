# pelmo_embed_shaders(OUT_CPP DIR): writes OUT_CPP defining renderer_shader_sources(), the GLSL
# files of DIR (*.vert, *.frag, *.glsl) as raw strings, so the program carries its shaders.
# CMake re-runs when a shader changes.
function(pelmo_embed_shaders out_cpp dir)
  file(GLOB shader_files CONFIGURE_DEPENDS ${dir}/*.vert ${dir}/*.frag ${dir}/*.glsl)
  list(SORT shader_files)
  set(body "// Generated from resources/shaders by cmake/EmbedShaders.cmake: do not edit.\n")
  string(APPEND body "#include \"playback/renderer/renderer_shaders.h\"\n\nnamespace {\n")
  string(APPEND body "const pelmo::GpuShaderSource kSources[] = {\n")
  foreach(f IN LISTS shader_files)
    get_filename_component(name ${f} NAME)
    file(READ ${f} text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
    string(APPEND body "    {\"${name}\", R\"pelmo_glsl(${text})pelmo_glsl\"},\n")
  endforeach()
  string(APPEND body "};\n}  // namespace\n\n")
  string(APPEND body "std::span<const pelmo::GpuShaderSource> renderer_shader_sources() { return kSources; }\n")
  file(CONFIGURE OUTPUT ${out_cpp} CONTENT "${body}" @ONLY)
endfunction()
