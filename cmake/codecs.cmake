# libogg, libvorbis (with vorbisfile) and libtheora, cross-built statically by
# scripts/common.sh into CODEC_PREFIX.
set(CODEC_PREFIX "" CACHE PATH "Install prefix of the cross-built Ogg, Vorbis and Theora libraries")
if(NOT EXISTS "${CODEC_PREFIX}/include/ogg/ogg.h")
  message(FATAL_ERROR "CODEC_PREFIX does not hold the codec libraries; build them with scripts/test or scripts/run")
endif()

function(vesk_codec_library name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION "${CODEC_PREFIX}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${CODEC_PREFIX}/include")
endfunction()

vesk_codec_library(codec_ogg libogg.a)
vesk_codec_library(codec_vorbis libvorbis.a)
vesk_codec_library(codec_vorbisfile libvorbisfile.a)
vesk_codec_library(codec_theoradec libtheoradec.a)
set_target_properties(codec_vorbis PROPERTIES INTERFACE_LINK_LIBRARIES codec_ogg)
set_target_properties(codec_vorbisfile PROPERTIES INTERFACE_LINK_LIBRARIES codec_vorbis)
set_target_properties(codec_theoradec PROPERTIES INTERFACE_LINK_LIBRARIES codec_ogg)
