# Files linked into vorlumen_core. Each resource is listed once here.
vrl_embed(vorlumen_core vrl_res_roboto_regular_ttf ${CMAKE_SOURCE_DIR}/resources/fonts/Roboto-Regular.ttf)
vrl_embed(vorlumen_core vrl_res_print_direction_marker_png ${CMAKE_SOURCE_DIR}/resources/print_direction_marker.png)
vrl_embed(vorlumen_core vrl_res_srgb_icc ${CMAKE_SOURCE_DIR}/resources/icc/sRGB.icc)
