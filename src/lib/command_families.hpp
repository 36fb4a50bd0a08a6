#pragma once
// One registration function per command family; each is defined in its family's own source
// file, src/lib/<family>_commands.cpp, and adds that family's rows to the table (see
// lib/command_table.hpp for the shape). command_table() calls every one of them once.
#include "lib/command_table.hpp"

namespace vrl::lib {

// ping, get_app_info, check_quality (src/lib/app_commands.cpp).
void register_app_commands(CommandTable& t);
// load_image, the thumbnail and preview commands, export_canvas, cancel_export,
// export_triptych, export_multi_panel, batch_process, prepare_canvas, prepare_assembly_view,
// calculate_panel_arrangement (src/lib/print_job_commands.cpp).
void register_print_job_commands(CommandTable& t);
// sync_menu_check, set_menu_language, take_pending_open_files, check_for_updates (shell).
void register_shell_commands(CommandTable& t);
// Settings, recent files, presets, collage templates, logos, calibration profiles (stores).
void register_store_commands(CommandTable& t);
// export_collage, prepare_collage_preview, export_calibration_pattern (collage and calibration).
void register_collage_commands(CommandTable& t);

}  // namespace vrl::lib
